// TGlobalOptions: the user's options of the whole suite, read from and written to the registry
// at every access, so all objects in all processes see the same values.
#pragma once

#include "settings/NQRegSetUnit.h"
#include "typelib/tnpSettings_server.h"

#include <string>

// Registry value names of the options key.
namespace tnpOptionNames {
inline constexpr const char* kItemInfoPop = "Item Info PoP";
inline constexpr const char* kBartPEActive = "BartPE Active";
inline constexpr const char* kProxyPassword = "AutoUpd Proxy Password";
}  // namespace tnpOptionNames

class TGlobalOptions : public platform::com::Object<tnpSettings::IGlobalOptionsImpl> {
 public:
  // Opens the suite's named mutex (once per process), reads cfg\system.cfg, opens the options
  // key and writes the default configuration when the plugin folder option is empty. Throws
  // when that first write fails.
  TGlobalOptions();

  std::string get_WizardDir() override;
  void put_WizardDir(const std::string& Value) override;
  std::string get_PluginDir() override;
  void put_PluginDir(const std::string& Value) override;
  std::string get_BackupDir() override;
  void put_BackupDir(const std::string& Value) override;
  std::string get_EasyPluginTemplateDir() override;
  void put_EasyPluginTemplateDir(const std::string& Value) override;
  std::string get_LogfileDir() override;
  void put_LogfileDir(const std::string& Value) override;
  bool get_AllowDebugMessages() override;
  void put_AllowDebugMessages(bool Value) override;
  bool get_AllowMessages() override;
  void put_AllowMessages(bool Value) override;
  bool get_AllowWarningMessages() override;
  void put_AllowWarningMessages(bool Value) override;
  bool get_SafeMode() override;
  void put_SafeMode(bool Value) override;
  bool get_RecordModeConfirm() override;
  void put_RecordModeConfirm(bool Value) override;
  bool get_CachePlugins() override;
  void put_CachePlugins(bool Value) override;
  bool get_CacheWizards() override;
  void put_CacheWizards(bool Value) override;
  std::string get_EditPluginCommand() override;
  void put_EditPluginCommand(const std::string& Value) override;
  std::int32_t get_LogfileLevel() override;
  void put_LogfileLevel(std::int32_t Value) override;
  bool get_DisplayOnlyOSMatchingItems() override;
  void put_DisplayOnlyOSMatchingItems(bool Value) override;
  std::string get_DefaultUIFontName() override;
  void put_DefaultUIFontName(const std::string& Value) override;
  std::int32_t get_DefaultUIFontSize() override;
  void put_DefaultUIFontSize(std::int32_t Value) override;
  void ResetConfiguration() override;
  bool get_DisplayWarningMessagePlugins() override;
  void put_DisplayWarningMessagePlugins(bool Value) override;
  std::string get_BasePath() override;
  bool get_DisplayTipOfDay() override;
  void put_DisplayTipOfDay(bool Value) override;
  std::int32_t get_TipOfDayNumber() override;
  void put_TipOfDayNumber(std::int32_t Value) override;
  void ItemInfoPush(const std::string& FileName) override;
  std::string ItemInfoPop() override;
  std::string get_RecordModeDir() override;
  void put_RecordModeDir(const std::string& Value) override;
  std::string get_RegistryBasePath() override;
  std::string get_UILanguageCode() override;
  void put_UILanguageCode(const std::string& Value) override;
  bool get_SimpleTreeViewNavigation() override;
  void put_SimpleTreeViewNavigation(bool Value) override;
  bool get_AutoUpd_AutoSelectUpdatedItems() override;
  void put_AutoUpd_AutoSelectUpdatedItems(bool Value) override;
  bool get_AutoUpd_AutoSelectNewItems() override;
  void put_AutoUpd_AutoSelectNewItems(bool Value) override;
  bool get_AutoUpd_ShowPlugins() override;
  void put_AutoUpd_ShowPlugins(bool Value) override;
  bool get_AutoUpd_ShowWizards() override;
  void put_AutoUpd_ShowWizards(bool Value) override;
  bool get_AutoUpd_ShowCurrentItems() override;
  void put_AutoUpd_ShowCurrentItems(bool Value) override;
  bool get_AutoUpd_BasicView() override;
  void put_AutoUpd_BasicView(bool Value) override;
  std::string get_AutoUpd_UserSite1() override;
  void put_AutoUpd_UserSite1(const std::string& Value) override;
  std::string get_AutoUpd_UserSite2() override;
  void put_AutoUpd_UserSite2(const std::string& Value) override;
  bool get_AutoUpd_UseProxy() override;
  void put_AutoUpd_UseProxy(bool Value) override;
  std::string get_AutoUpd_ProxyServer() override;
  void put_AutoUpd_ProxyServer(const std::string& Value) override;
  std::int32_t get_AutoUpd_ProxyPort() override;
  void put_AutoUpd_ProxyPort(std::int32_t Value) override;
  std::string get_AutoUpd_ProxyUsername() override;
  void put_AutoUpd_ProxyUsername(const std::string& Value) override;
  std::string get_AutoUpd_ProxyPassword() override;
  void put_AutoUpd_ProxyPassword(const std::string& Value) override;
  bool get_RegLoadUserWarning() override;
  void put_RegLoadUserWarning(bool Value) override;
  bool get_RegLoadMachineWarning() override;
  void put_RegLoadMachineWarning(bool Value) override;
  bool get_BartPE_Active() override;
 private:
  [[nodiscard]] std::string text(const char* name, const std::string& default_value) const;
  [[nodiscard]] bool flag(const char* name, bool default_value) const;
  [[nodiscard]] std::int32_t number(const char* name, std::int32_t default_value) const;
  void put_text(const char* name, const std::string& value);
  void put_flag(const char* name, bool value);
  void put_number(const char* name, std::int32_t value);
  // Folders are stored with their trailing backslash.
  void put_folder(const char* name, const std::string& value);
  [[nodiscard]] std::string installed_font() const;

  std::string base_path_;
  std::string company_, product_, version_;
  std::string registry_base_path_;
  std::string font1_, font2_, font3_;
  std::string default_editor_;
  NQRegSet options_;
};
