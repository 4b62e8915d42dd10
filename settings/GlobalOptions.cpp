#include "settings/GlobalOptions.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/bus.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "settings/UserDataProtection.h"

#include <mutex>
#include <optional>

namespace {

namespace names {
constexpr const char* kWizardDir = "Wizard Directory";
constexpr const char* kPluginDir = "Plugin Directory";
constexpr const char* kBackupDir = "Backup Directory";
constexpr const char* kEasyPluginTemplateDir = "EzPlugsTemplate Directory";
constexpr const char* kLogfileDir = "Logfile Directory";
constexpr const char* kDebugMessages = "Debug Messages";
constexpr const char* kWarningMessages = "Warning Messages";
constexpr const char* kSafeMode = "Safe Mode";
constexpr const char* kRecModeConfirm = "RecMode Confirm";
constexpr const char* kCachePlugins = "Cache Plugins";
constexpr const char* kCacheWizards = "Cache Wizards";
constexpr const char* kEditPluginCmd = "Edit Plugin Cmd";
constexpr const char* kLogfileLevel = "Logfile Level";
constexpr const char* kDisplayOnlyOSMatch = "Display Only OS Match Plugins";
constexpr const char* kFontName = "Default UI Font Name";
constexpr const char* kFontSize = "Default UI Font Size";
constexpr const char* kDisplaySysCritical = "Display Sys Critical Plugins";
constexpr const char* kTODDisplay = "TOD Display";
constexpr const char* kTODNumber = "TOD Number";
constexpr const char* kRecModeDir = "RecMode Directory";
constexpr const char* kLanguage = "Language";
constexpr const char* kSimpleTreeView = "Simple TreeView Navigation";
constexpr const char* kAutoSelectUpd = "AutoUpd Auto Select Upd";
constexpr const char* kAutoSelectNew = "AutoUpd Auto Select New";
constexpr const char* kShowPlugins = "AutoUpd Show Plugins";
constexpr const char* kShowWizards = "AutoUpd Show Wizards";
constexpr const char* kShowCurrent = "AutoUpd Show Current Items";
constexpr const char* kBasicView = "AutoUpd Basic View";
constexpr const char* kUserSite1 = "AutoUpd User Site 1";
constexpr const char* kUserSite2 = "AutoUpd User Site 2";
constexpr const char* kUseProxy = "AutoUpd Use Proxy";
constexpr const char* kProxyServer = "AutoUpd Proxy Server";
constexpr const char* kProxyPort = "AutoUpd Proxy Port";
constexpr const char* kProxyUsername = "AutoUpd Proxy Username";
constexpr const char* kRegLoadUser = "RegLoad User Warning";
constexpr const char* kRegLoadMachine = "RegLoad Machine Warning";
}  // namespace names

// The suite's named mutex stays open for the life of the process; it is opened by the first
// options object only, since every further open would add a handle that is never closed.
void open_suite_mutex() {
  static std::once_flag once;
  static std::optional<platform::NamedMutex> mutex;
  std::call_once(once, [] {
    const std::string name = tnpGetSystemCfgProp(scpSystemMutexName);
    if (name.empty()) return;
    mutex = platform::NamedMutex::open(name);
    if (!mutex) platform::debug_output("[tnTNX] Unable to open the mutex " + name + " - ");
  });
}

std::string with_backslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

TGlobalOptions::TGlobalOptions()
    : base_path_(tnpGetBasePath()),
      company_(tnpGetSystemCfgProp(scpRegSoftCompany)),
      product_(tnpGetSystemCfgProp(scpRegSoftProduct)),
      version_(tnpGetSystemCfgProp(scpRegSoftVersion)),
      registry_base_path_(tnpGetSystemCfgProp(scpRegSoftCheck)),
      font1_(tnpGetSystemCfgProp(scpDefaultConfigFont1)),
      font2_(tnpGetSystemCfgProp(scpDefaultConfigFont2)),
      font3_(tnpGetSystemCfgProp(scpDefaultConfigFont3)),
      default_editor_(tnpGetSystemCfgProp(scpDefaultConfigExternalEditor)),
      options_(company_, product_, version_, "") {
  open_suite_mutex();
  if (get_PluginDir().empty()) ResetConfiguration();
}

std::string TGlobalOptions::text(const char* name, const std::string& default_value) const {
  return options_.ReadString(name, default_value);
}
bool TGlobalOptions::flag(const char* name, bool default_value) const { return options_.ReadBool(name, default_value); }
std::int32_t TGlobalOptions::number(const char* name, std::int32_t default_value) const {
  return options_.ReadInteger(name, default_value);
}
void TGlobalOptions::put_text(const char* name, const std::string& value) { options_.WriteString(name, value); }
void TGlobalOptions::put_flag(const char* name, bool value) { options_.WriteBool(name, value); }
void TGlobalOptions::put_number(const char* name, std::int32_t value) { options_.WriteInteger(name, value); }
void TGlobalOptions::put_folder(const char* name, const std::string& value) {
  options_.WriteString(name, with_backslash(value));
}

std::string TGlobalOptions::get_WizardDir() { return text(names::kWizardDir, ""); }
void TGlobalOptions::put_WizardDir(const std::string& Value) { put_folder(names::kWizardDir, Value); }
std::string TGlobalOptions::get_PluginDir() { return text(names::kPluginDir, ""); }
void TGlobalOptions::put_PluginDir(const std::string& Value) { put_folder(names::kPluginDir, Value); }
std::string TGlobalOptions::get_BackupDir() { return text(names::kBackupDir, ""); }
void TGlobalOptions::put_BackupDir(const std::string& Value) { put_folder(names::kBackupDir, Value); }
std::string TGlobalOptions::get_EasyPluginTemplateDir() { return text(names::kEasyPluginTemplateDir, ""); }
void TGlobalOptions::put_EasyPluginTemplateDir(const std::string& Value) {
  put_folder(names::kEasyPluginTemplateDir, Value);
}
std::string TGlobalOptions::get_LogfileDir() { return text(names::kLogfileDir, ""); }
void TGlobalOptions::put_LogfileDir(const std::string& Value) { put_folder(names::kLogfileDir, Value); }
bool TGlobalOptions::get_AllowDebugMessages() { return flag(names::kDebugMessages, false); }
void TGlobalOptions::put_AllowDebugMessages(bool Value) { put_flag(names::kDebugMessages, Value); }
// Messages are always allowed; the option is kept for the interface only.
bool TGlobalOptions::get_AllowMessages() { return true; }
void TGlobalOptions::put_AllowMessages(bool) {}
bool TGlobalOptions::get_AllowWarningMessages() { return flag(names::kWarningMessages, true); }
void TGlobalOptions::put_AllowWarningMessages(bool Value) { put_flag(names::kWarningMessages, Value); }
bool TGlobalOptions::get_SafeMode() { return flag(names::kSafeMode, false); }
void TGlobalOptions::put_SafeMode(bool Value) { put_flag(names::kSafeMode, Value); }
bool TGlobalOptions::get_RecordModeConfirm() { return flag(names::kRecModeConfirm, true); }
void TGlobalOptions::put_RecordModeConfirm(bool Value) { put_flag(names::kRecModeConfirm, Value); }
bool TGlobalOptions::get_CachePlugins() { return flag(names::kCachePlugins, true); }
void TGlobalOptions::put_CachePlugins(bool Value) { put_flag(names::kCachePlugins, Value); }
bool TGlobalOptions::get_CacheWizards() { return flag(names::kCacheWizards, true); }
void TGlobalOptions::put_CacheWizards(bool Value) { put_flag(names::kCacheWizards, Value); }
std::string TGlobalOptions::get_EditPluginCommand() { return text(names::kEditPluginCmd, default_editor_); }
void TGlobalOptions::put_EditPluginCommand(const std::string& Value) { put_text(names::kEditPluginCmd, Value); }
std::int32_t TGlobalOptions::get_LogfileLevel() { return number(names::kLogfileLevel, 1); }
void TGlobalOptions::put_LogfileLevel(std::int32_t Value) { put_number(names::kLogfileLevel, Value); }
bool TGlobalOptions::get_DisplayOnlyOSMatchingItems() { return flag(names::kDisplayOnlyOSMatch, true); }
void TGlobalOptions::put_DisplayOnlyOSMatchingItems(bool Value) { put_flag(names::kDisplayOnlyOSMatch, Value); }
std::string TGlobalOptions::get_DefaultUIFontName() { return text(names::kFontName, font1_); }
void TGlobalOptions::put_DefaultUIFontName(const std::string& Value) { put_text(names::kFontName, Value); }
std::int32_t TGlobalOptions::get_DefaultUIFontSize() { return number(names::kFontSize, 8); }
void TGlobalOptions::put_DefaultUIFontSize(std::int32_t Value) { put_number(names::kFontSize, Value); }
bool TGlobalOptions::get_DisplayWarningMessagePlugins() { return flag(names::kDisplaySysCritical, true); }
void TGlobalOptions::put_DisplayWarningMessagePlugins(bool Value) { put_flag(names::kDisplaySysCritical, Value); }
std::string TGlobalOptions::get_BasePath() { return base_path_; }
bool TGlobalOptions::get_DisplayTipOfDay() { return flag(names::kTODDisplay, true); }
void TGlobalOptions::put_DisplayTipOfDay(bool Value) { put_flag(names::kTODDisplay, Value); }
std::int32_t TGlobalOptions::get_TipOfDayNumber() { return number(names::kTODNumber, 0); }
void TGlobalOptions::put_TipOfDayNumber(std::int32_t Value) { put_number(names::kTODNumber, Value); }
std::string TGlobalOptions::get_RecordModeDir() { return text(names::kRecModeDir, ""); }
void TGlobalOptions::put_RecordModeDir(const std::string& Value) { put_folder(names::kRecModeDir, Value); }
std::string TGlobalOptions::get_RegistryBasePath() { return registry_base_path_; }
std::string TGlobalOptions::get_UILanguageCode() { return text(names::kLanguage, "EN"); }
void TGlobalOptions::put_UILanguageCode(const std::string& Value) { put_text(names::kLanguage, Value); }
bool TGlobalOptions::get_SimpleTreeViewNavigation() { return flag(names::kSimpleTreeView, true); }
void TGlobalOptions::put_SimpleTreeViewNavigation(bool Value) { put_flag(names::kSimpleTreeView, Value); }
bool TGlobalOptions::get_AutoUpd_AutoSelectUpdatedItems() { return flag(names::kAutoSelectUpd, true); }
void TGlobalOptions::put_AutoUpd_AutoSelectUpdatedItems(bool Value) { put_flag(names::kAutoSelectUpd, Value); }
bool TGlobalOptions::get_AutoUpd_AutoSelectNewItems() { return flag(names::kAutoSelectNew, true); }
void TGlobalOptions::put_AutoUpd_AutoSelectNewItems(bool Value) { put_flag(names::kAutoSelectNew, Value); }
bool TGlobalOptions::get_AutoUpd_ShowPlugins() { return flag(names::kShowPlugins, true); }
void TGlobalOptions::put_AutoUpd_ShowPlugins(bool Value) { put_flag(names::kShowPlugins, Value); }
bool TGlobalOptions::get_AutoUpd_ShowWizards() { return flag(names::kShowWizards, true); }
void TGlobalOptions::put_AutoUpd_ShowWizards(bool Value) { put_flag(names::kShowWizards, Value); }
bool TGlobalOptions::get_AutoUpd_ShowCurrentItems() { return flag(names::kShowCurrent, false); }
void TGlobalOptions::put_AutoUpd_ShowCurrentItems(bool Value) { put_flag(names::kShowCurrent, Value); }
bool TGlobalOptions::get_AutoUpd_BasicView() { return flag(names::kBasicView, true); }
void TGlobalOptions::put_AutoUpd_BasicView(bool Value) { put_flag(names::kBasicView, Value); }
std::string TGlobalOptions::get_AutoUpd_UserSite1() { return text(names::kUserSite1, ""); }
void TGlobalOptions::put_AutoUpd_UserSite1(const std::string& Value) { put_text(names::kUserSite1, Value); }
std::string TGlobalOptions::get_AutoUpd_UserSite2() { return text(names::kUserSite2, ""); }
void TGlobalOptions::put_AutoUpd_UserSite2(const std::string& Value) { put_text(names::kUserSite2, Value); }
bool TGlobalOptions::get_AutoUpd_UseProxy() { return flag(names::kUseProxy, false); }
void TGlobalOptions::put_AutoUpd_UseProxy(bool Value) { put_flag(names::kUseProxy, Value); }
std::string TGlobalOptions::get_AutoUpd_ProxyServer() { return text(names::kProxyServer, ""); }
void TGlobalOptions::put_AutoUpd_ProxyServer(const std::string& Value) { put_text(names::kProxyServer, Value); }
std::int32_t TGlobalOptions::get_AutoUpd_ProxyPort() { return number(names::kProxyPort, 0); }
void TGlobalOptions::put_AutoUpd_ProxyPort(std::int32_t Value) { put_number(names::kProxyPort, Value); }
std::string TGlobalOptions::get_AutoUpd_ProxyUsername() { return text(names::kProxyUsername, ""); }
void TGlobalOptions::put_AutoUpd_ProxyUsername(const std::string& Value) { put_text(names::kProxyUsername, Value); }
bool TGlobalOptions::get_RegLoadUserWarning() { return flag(names::kRegLoadUser, true); }
void TGlobalOptions::put_RegLoadUserWarning(bool Value) { put_flag(names::kRegLoadUser, Value); }
bool TGlobalOptions::get_RegLoadMachineWarning() { return flag(names::kRegLoadMachine, true); }
void TGlobalOptions::put_RegLoadMachineWarning(bool Value) { put_flag(names::kRegLoadMachine, Value); }

// The password is kept protected for the user; a text found there (an older installation) is
// answered as it stands until the next put replaces it.
std::string TGlobalOptions::get_AutoUpd_ProxyPassword() {
  const auto stored = options_.ReadRaw(tnpOptionNames::kProxyPassword);
  if (!stored) return {};
  if (stored->type == platform::kRegSz || stored->type == platform::kRegExpandSz) return stored->as_string();
  if (stored->type != platform::kRegBinary) return {};
  try {
    if (auto clear = user_data_protection::unprotect(stored->data)) return *clear;
    platform::debug_output("[tnTNX] The stored proxy password cannot be decrypted for this user - ");
  } catch (const std::exception& e) {
    platform::debug_output(std::string("[tnTNX] The stored proxy password cannot be read: ") + e.what() + " - ");
  }
  return {};
}

void TGlobalOptions::put_AutoUpd_ProxyPassword(const std::string& Value) {
  if (Value.empty()) {
    options_.WriteString(tnpOptionNames::kProxyPassword, "");
    return;
  }
  const std::vector<std::uint8_t> sealed = user_data_protection::protect(Value);
  options_.WriteBinary(tnpOptionNames::kProxyPassword, sealed);
}

void TGlobalOptions::ItemInfoPush(const std::string& FileName) { put_text(tnpOptionNames::kItemInfoPop, FileName); }

std::string TGlobalOptions::ItemInfoPop() {
  std::string name = text(tnpOptionNames::kItemInfoPop, "");
  put_text(tnpOptionNames::kItemInfoPop, "");
  return name;
}

// Read from HKEY_LOCAL_MACHINE without creating the key there: the suite only looks for it.
bool TGlobalOptions::get_BartPE_Active() {
  const NQRegSet machine(NQRegSet::ReadOnly{}, platform::HKEY_LOCAL_MACHINE, company_, product_, version_, "");
  return machine.ReadString(tnpOptionNames::kBartPEActive, "0") == "1";
}

std::string TGlobalOptions::installed_font() const {
  if (NQ_FontInstalled(font1_)) return font1_;
  if (NQ_FontInstalled(font2_)) return font2_;
  return font3_;
}

void TGlobalOptions::ResetConfiguration() {
  put_PluginDir(base_path_ + tnpGetSystemCfgProp(scpDefaultFolderPlugins));
  put_WizardDir(base_path_ + tnpGetSystemCfgProp(scpDefaultFolderWizards));
  put_BackupDir(base_path_ + tnpGetSystemCfgProp(scpDefaultFolderBackup));
  put_EasyPluginTemplateDir(base_path_ + tnpGetSystemCfgProp(scpDefaultFolderEzPlugins));
  put_LogfileDir(base_path_ + tnpGetSystemCfgProp(scpDefaultFolderLog));
  put_RecordModeDir(NQ_GetSpecialFolder(CSIDL_DESKTOPDIRECTORY));
  put_EditPluginCommand(default_editor_);
  put_DefaultUIFontName(installed_font());
  put_SafeMode(false);
  put_AllowDebugMessages(false);
  put_AllowWarningMessages(true);
  put_RecordModeConfirm(true);
  put_CachePlugins(true);
  put_CacheWizards(true);
  put_DisplayWarningMessagePlugins(true);
  put_DisplayOnlyOSMatchingItems(true);
  put_LogfileLevel(1);
  put_DefaultUIFontSize(8);
  put_DisplayTipOfDay(true);
  put_TipOfDayNumber(0);
  put_SimpleTreeViewNavigation(true);
  put_AutoUpd_AutoSelectUpdatedItems(true);
  put_AutoUpd_AutoSelectNewItems(true);
  put_AutoUpd_ShowPlugins(true);
  put_AutoUpd_ShowWizards(true);
  put_AutoUpd_ShowCurrentItems(false);
  put_AutoUpd_BasicView(true);
  put_AutoUpd_UserSite1("");
  put_AutoUpd_UserSite2("");
  put_AutoUpd_UseProxy(false);
  put_AutoUpd_ProxyServer("");
  put_AutoUpd_ProxyPort(0);
  put_AutoUpd_ProxyUsername("");
  put_AutoUpd_ProxyPassword("");
}
