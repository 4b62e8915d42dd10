// The one GlobalOptions stand-in of the tests: every option is a value in a table, preset by
// the test; an option the test did not set reads as its type's empty value.
#pragma once

#include "typelib/tnpSettings_server.h"
#include "platform/com/object.h"

#include <map>
#include <string>

namespace testsupport {

class FakeGlobalOptions : public platform::com::Object<tnpSettings::IGlobalOptionsImpl> {
 public:
  std::map<std::string, std::string> texts;
  std::map<std::string, std::int32_t> numbers;
  std::map<std::string, bool> flags;
  bool fail_base_path = false;
  int safe_mode_reads = 0;  // how often SafeMode was asked

  std::string get_WizardDir() override { return texts["WizardDir"]; }
  void put_WizardDir(const std::string& Value) override { texts["WizardDir"] = Value; }
  std::string get_PluginDir() override { return texts["PluginDir"]; }
  void put_PluginDir(const std::string& Value) override { texts["PluginDir"] = Value; }
  std::string get_BackupDir() override { return texts["BackupDir"]; }
  void put_BackupDir(const std::string& Value) override { texts["BackupDir"] = Value; }
  std::string get_EasyPluginTemplateDir() override { return texts["EasyPluginTemplateDir"]; }
  void put_EasyPluginTemplateDir(const std::string& Value) override { texts["EasyPluginTemplateDir"] = Value; }
  std::string get_LogfileDir() override { return texts["LogfileDir"]; }
  void put_LogfileDir(const std::string& Value) override { texts["LogfileDir"] = Value; }
  bool get_AllowDebugMessages() override { return flags["AllowDebugMessages"]; }
  void put_AllowDebugMessages(bool Value) override { flags["AllowDebugMessages"] = Value; }
  bool get_AllowMessages() override { return flags["AllowMessages"]; }
  void put_AllowMessages(bool Value) override { flags["AllowMessages"] = Value; }
  bool get_AllowWarningMessages() override { return flags["AllowWarningMessages"]; }
  void put_AllowWarningMessages(bool Value) override { flags["AllowWarningMessages"] = Value; }
  bool get_SafeMode() override {
    ++safe_mode_reads;
    return flags["SafeMode"];
  }
  void put_SafeMode(bool Value) override { flags["SafeMode"] = Value; }
  bool get_RecordModeConfirm() override { return flags["RecordModeConfirm"]; }
  void put_RecordModeConfirm(bool Value) override { flags["RecordModeConfirm"] = Value; }
  bool get_CachePlugins() override { return flags["CachePlugins"]; }
  void put_CachePlugins(bool Value) override { flags["CachePlugins"] = Value; }
  bool get_CacheWizards() override { return flags["CacheWizards"]; }
  void put_CacheWizards(bool Value) override { flags["CacheWizards"] = Value; }
  std::string get_EditPluginCommand() override { return texts["EditPluginCommand"]; }
  void put_EditPluginCommand(const std::string& Value) override { texts["EditPluginCommand"] = Value; }
  std::int32_t get_LogfileLevel() override { return numbers["LogfileLevel"]; }
  void put_LogfileLevel(std::int32_t Value) override { numbers["LogfileLevel"] = Value; }
  bool get_DisplayOnlyOSMatchingItems() override { return flags["DisplayOnlyOSMatchingItems"]; }
  void put_DisplayOnlyOSMatchingItems(bool Value) override { flags["DisplayOnlyOSMatchingItems"] = Value; }
  std::string get_DefaultUIFontName() override { return texts["DefaultUIFontName"]; }
  void put_DefaultUIFontName(const std::string& Value) override { texts["DefaultUIFontName"] = Value; }
  std::int32_t get_DefaultUIFontSize() override { return numbers["DefaultUIFontSize"]; }
  void put_DefaultUIFontSize(std::int32_t Value) override { numbers["DefaultUIFontSize"] = Value; }
  void ResetConfiguration() override { }
  bool get_DisplayWarningMessagePlugins() override { return flags["DisplayWarningMessagePlugins"]; }
  void put_DisplayWarningMessagePlugins(bool Value) override { flags["DisplayWarningMessagePlugins"] = Value; }
  std::string get_BasePath() override { return texts["BasePath"]; }
  bool get_DisplayTipOfDay() override { return flags["DisplayTipOfDay"]; }
  void put_DisplayTipOfDay(bool Value) override { flags["DisplayTipOfDay"] = Value; }
  std::int32_t get_TipOfDayNumber() override { return numbers["TipOfDayNumber"]; }
  void put_TipOfDayNumber(std::int32_t Value) override { numbers["TipOfDayNumber"] = Value; }
  void ItemInfoPush(const std::string& FileName) override { texts["ItemInfo"] = FileName; }
  std::string ItemInfoPop() override { return {}; }
  std::string get_RecordModeDir() override { return texts["RecordModeDir"]; }
  void put_RecordModeDir(const std::string& Value) override { texts["RecordModeDir"] = Value; }
  std::string get_RegistryBasePath() override {
    if (fail_base_path) throw std::runtime_error("no base path");
    return texts["RegistryBasePath"];
  }
  std::string get_UILanguageCode() override { return texts["UILanguageCode"]; }
  void put_UILanguageCode(const std::string& Value) override { texts["UILanguageCode"] = Value; }
  bool get_SimpleTreeViewNavigation() override { return flags["SimpleTreeViewNavigation"]; }
  void put_SimpleTreeViewNavigation(bool Value) override { flags["SimpleTreeViewNavigation"] = Value; }
  bool get_AutoUpd_AutoSelectUpdatedItems() override { return flags["AutoUpd_AutoSelectUpdatedItems"]; }
  void put_AutoUpd_AutoSelectUpdatedItems(bool Value) override { flags["AutoUpd_AutoSelectUpdatedItems"] = Value; }
  bool get_AutoUpd_AutoSelectNewItems() override { return flags["AutoUpd_AutoSelectNewItems"]; }
  void put_AutoUpd_AutoSelectNewItems(bool Value) override { flags["AutoUpd_AutoSelectNewItems"] = Value; }
  bool get_AutoUpd_ShowPlugins() override { return flags["AutoUpd_ShowPlugins"]; }
  void put_AutoUpd_ShowPlugins(bool Value) override { flags["AutoUpd_ShowPlugins"] = Value; }
  bool get_AutoUpd_ShowWizards() override { return flags["AutoUpd_ShowWizards"]; }
  void put_AutoUpd_ShowWizards(bool Value) override { flags["AutoUpd_ShowWizards"] = Value; }
  bool get_AutoUpd_ShowCurrentItems() override { return flags["AutoUpd_ShowCurrentItems"]; }
  void put_AutoUpd_ShowCurrentItems(bool Value) override { flags["AutoUpd_ShowCurrentItems"] = Value; }
  bool get_AutoUpd_BasicView() override { return flags["AutoUpd_BasicView"]; }
  void put_AutoUpd_BasicView(bool Value) override { flags["AutoUpd_BasicView"] = Value; }
  std::string get_AutoUpd_UserSite1() override { return texts["AutoUpd_UserSite1"]; }
  void put_AutoUpd_UserSite1(const std::string& Value) override { texts["AutoUpd_UserSite1"] = Value; }
  std::string get_AutoUpd_UserSite2() override { return texts["AutoUpd_UserSite2"]; }
  void put_AutoUpd_UserSite2(const std::string& Value) override { texts["AutoUpd_UserSite2"] = Value; }
  bool get_AutoUpd_UseProxy() override { return flags["AutoUpd_UseProxy"]; }
  void put_AutoUpd_UseProxy(bool Value) override { flags["AutoUpd_UseProxy"] = Value; }
  std::string get_AutoUpd_ProxyServer() override { return texts["AutoUpd_ProxyServer"]; }
  void put_AutoUpd_ProxyServer(const std::string& Value) override { texts["AutoUpd_ProxyServer"] = Value; }
  std::int32_t get_AutoUpd_ProxyPort() override { return numbers["AutoUpd_ProxyPort"]; }
  void put_AutoUpd_ProxyPort(std::int32_t Value) override { numbers["AutoUpd_ProxyPort"] = Value; }
  std::string get_AutoUpd_ProxyUsername() override { return texts["AutoUpd_ProxyUsername"]; }
  void put_AutoUpd_ProxyUsername(const std::string& Value) override { texts["AutoUpd_ProxyUsername"] = Value; }
  std::string get_AutoUpd_ProxyPassword() override { return texts["AutoUpd_ProxyPassword"]; }
  void put_AutoUpd_ProxyPassword(const std::string& Value) override { texts["AutoUpd_ProxyPassword"] = Value; }
  bool get_RegLoadUserWarning() override { return flags["RegLoadUserWarning"]; }
  void put_RegLoadUserWarning(bool Value) override { flags["RegLoadUserWarning"] = Value; }
  bool get_RegLoadMachineWarning() override { return flags["RegLoadMachineWarning"]; }
  void put_RegLoadMachineWarning(bool Value) override { flags["RegLoadMachineWarning"] = Value; }
  bool get_BartPE_Active() override { return flags["BartPE_Active"]; }
};

}  // namespace testsupport
