#include "common/tnpTools.h"

#include "common/NQTools.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/privileges.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr const char* kKeyNames[kSystemCfgPropertyCount] = {
    "Tools-Section",
    "Tools-FileName",
    "Tools-Translation",
    "Check",
    "Favorites-Section",
    "Favorites-FileName",
    "LogFile_Current",
    "LogFile_Archive",
    "Logfile_MAX_SIZE",
    "Files-Plugins_FileSpec",
    "Files-Plugins_Extension",
    "Files-Wizards_FileSpec",
    "Files-Wizards_Extension",
    "Lang-LangDefault",
    "Lang-LangFolder",
    "Lang-RegValueName",
    "System_Mutex_Name",
    "System_AppName1",
    "System_AppName2",
    "System_Version",
    "System_Copyright",
    "System_Company",
    "Reg_Software_Company",
    "Reg_Software_Product",
    "Reg_Software_Version",
    "Reg_Software_Check",
    "DefaultFolder-PluginDir",
    "DefaultFolder-EzPluginDir",
    "DefaultFolder-WizardDir",
    "DefaultFolder-BackupDir",
    "DefaultFolder-LogfileDir",
    "SysFile_BPL_VCL1",
    "SysFile_BPL_VCL2",
    "SysFile_BPL_VCL3",
    "SysFile_BPL_VCL4",
    "SysFile_BPL_VCL5",
    "SysFile_BPL_TNP1",
    "SysFile_DLL_RichEdit",
    "SysFile_COM_VCL",
    "SysFile_COM_MSScript",
    "SysFile_COM_TNP1",
    "SysFile_COM_TNP2",
    "LinkFile_DefaultUI",
    "LinkFile_Welcome",
    "LinkFile_Wizards",
    "LinkFile_AutoUpdate",
    "LinkFile_Partnersite",
    "EXEFile_Exec",
    "EXEFile_Start",
    "EXEFile_Wizard",
    "EXEFile_UI",
    "EXEFile_Info",
    "EXEFile_Config",
    "EXEFile_Update",
    "EXEFile_ReadMe",
    "EXEFile_License",
    "EXEFile_Partnersite1",
    "EXEFile_Partnersite2",
    "EXEFile_TipTricks",
    "EXEFile_TipTricksUpdate",
    "EXEFile_HelpMain",
    "EXEFile_Web_Homepage",
    "EXEFile_Web_Support",
    "EXEFile_Web_Forum",
    "AutoUpdate_Site1",
    "AutoUpdate_Site2",
    "CacheFile_Plugins",
    "CacheFile_Wizards",
    "SymbolFile1_Small_HighCol",
    "SymbolFile1_Big_HighCol",
    "SymbolFile1_Small_LoCol",
    "SymbolFile1_Big_LoCol",
    "SymbolFile2_Small_HighCol",
    "SymbolFile2_Small_LoCol",
    "AboutCfg-File",
    "TeamCfg-File",
    "VersionHistoryCfg-File",
    "VersionHistoryCfg-PlugSection",
    "DefaultConfig-Font1",
    "DefaultConfig-Font2",
    "DefaultConfig-Font3",
    "DefaultConfig-ExtEditor",
    "BartPE_Check1",
    "BartPE_Check2",
    "BartPE_PEPlugSubFolder",
    "BartPE_CopyFile1",
    "BartPE_CopyFile2",
    "BartPE_CopyFile3",
    "BartPE_URL",
    "BartPE_Exec",
};

struct ToolsState {
  std::mutex mutex;
  std::string base_path;
  std::optional<std::vector<std::string>> cfg_lines;
};

ToolsState& tools_state() {
  static ToolsState s;
  return s;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
  }
  return lines;
}

void show_box(const std::string& text, platform::ui::BoxIcon icon, platform::ui::BoxButtons buttons,
              platform::ui::BoxAnswer* answer) {
  QWidget* owner = tnGetWindowHandle();
  std::string caption;
  if (owner) caption = platform::char_substr(owner->windowTitle().toStdString(), 0, 255);
  const platform::ui::BoxAnswer a = platform::ui::message_box({owner, caption, text, icon, buttons});
  if (answer) *answer = a;
}

}  // namespace

const char* tnpSystemCfgKeyName(SystemCfgPropertyEnum key) {
  const auto i = static_cast<std::size_t>(key);
  return i < static_cast<std::size_t>(kSystemCfgPropertyCount) ? kKeyNames[i] : "";
}

std::string tnpBasePathFromProgram(std::string_view program_path) {
  if (program_path.empty()) return {};
  const std::size_t slash = program_path.find_last_of('\\');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : program_path.substr(0, slash + 1));
  const std::size_t chars = platform::char_count(folder);
  if (chars <= 5) return {};
  return std::string(platform::char_substr(folder, 0, chars - 4));
}

std::string tnpGetBasePath() {
  ToolsState& s = tools_state();
  std::lock_guard lock(s.mutex);
  if (!s.base_path.empty()) return s.base_path;
  s.base_path = tnpBasePathFromProgram(platform::program_file());
  return s.base_path;
}

std::string tnpGetEXEName() {
  return platform::name_part(platform::program_file());
}

std::string tnpSystemCfgLookup(const std::vector<std::string>& lines, std::string_view key) {
  for (const std::string& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (platform::iequals(std::string_view(line).substr(0, eq), key)) return line.substr(eq + 1);
  }
  return {};
}

std::string tnpGetSystemCfgProp(SystemCfgPropertyEnum key) {
  const std::string base = tnpGetBasePath();
  ToolsState& s = tools_state();
  std::lock_guard lock(s.mutex);
  if (!s.cfg_lines) {
    // A missing or unreadable file leaves every key empty for the life of the module.
    s.cfg_lines.emplace();
    if (!base.empty()) {
      if (const std::optional<std::string> bytes = platform::read_file(base + "cfg\\system.cfg"))
        *s.cfg_lines = split_lines(platform::decode_input(*bytes));
    }
  }
  return tnpSystemCfgLookup(*s.cfg_lines, tnpSystemCfgKeyName(key));
}

QWidget* tnGetWindowHandle() { return platform::ui::active_window(); }

std::string tnGetErrorString(std::uint32_t code) { return platform::error_string(code); }

std::string tnGetLastErrorString() { return tnGetErrorString(platform::last_error()); }

void tnMBoxError(const std::string& text) {
  show_box(text, platform::ui::BoxIcon::Error, platform::ui::BoxButtons::Ok, nullptr);
}
void tnMBoxInfo(const std::string& text) {
  show_box(text, platform::ui::BoxIcon::Information, platform::ui::BoxButtons::Ok, nullptr);
}
void tnMBoxWarning(const std::string& text) {
  show_box(text, platform::ui::BoxIcon::Warning, platform::ui::BoxButtons::Ok, nullptr);
}
bool tnMBoxYesNo(const std::string& text) {
  platform::ui::BoxAnswer a{};
  show_box(text, platform::ui::BoxIcon::Question, platform::ui::BoxButtons::YesNo, &a);
  return a == platform::ui::BoxAnswer::Yes;
}
bool tnMBoxOKCancel(const std::string& text) {
  platform::ui::BoxAnswer a{};
  show_box(text, platform::ui::BoxIcon::Question, platform::ui::BoxButtons::OkCancel, &a);
  return a == platform::ui::BoxAnswer::Ok;
}
void NQ_MBError(const std::string& text) { tnMBoxError(text); }
void NQ_MBInfo(const std::string& text) { tnMBoxInfo(text); }
void NQ_MBWarning(const std::string& text) { tnMBoxWarning(text); }
bool NQ_AskYesNo(const std::string& text) { return tnMBoxYesNo(text); }
bool NQ_AskOKCancel(const std::string& text) { return tnMBoxOKCancel(text); }

void tnAllowAllToSetForegroundWindow() {
  // Window managers decide the foreground themselves; a started program of the suite activates
  // its own window, so there is nothing to allow here.
}

void tnShellExecuteEx2(const std::string& file, const std::string& parameters, int show_command) {
  tnAllowAllToSetForegroundWindow();
  // The show command is the window manager's business here: programs open their own windows.
  (void)show_command;
  if (platform::shell_open(file, parameters)) return;
  std::string message = file;
  if (!parameters.empty()) message += " (" + parameters + ")";
  message += ": " + tnGetLastErrorString();
  tnMBoxError(message);
}

void tnShellExecute(const std::string& file) { tnShellExecuteEx2(file, "", SW_SHOWNORMAL); }

void tnShellExecuteEx(const std::string& file, const std::string& parameters) {
  tnShellExecuteEx2(file, parameters, SW_SHOWNORMAL);
}

std::string tnpTranslateAppNameString(std::string_view text) {
  std::string out(text);
  if (out.find("$appname1") != std::string::npos)
    out = NQ_ReplaceAll(out, "$appname1", tnpGetSystemCfgProp(scpAppName1));
  if (out.find("$appname2") != std::string::npos)
    out = NQ_ReplaceAll(out, "$appname2", tnpGetSystemCfgProp(scpAppName2));
  return out;
}

std::string tnpTranslateFilename(std::string_view pattern, std::string_view language) {
  // Our own substitution: a pattern from the configuration never reaches a printf-style formatter.
  if (!language.empty()) {
    const std::string name = NQ_ReplaceAll(pattern, "%s", language);
    if (platform::file_exists(name)) return name;
  }
  return NQ_ReplaceAll(pattern, "%s", "EN");
}

bool tnpFileInsideFolder(const std::string& file, const std::string& folder) {
  if (file.empty() || folder.empty()) return false;
  const auto f = platform::resolve(file);
  const auto d = platform::resolve(folder);
  if (!f || !d || f->host.empty() || d->host.empty()) return false;
  std::error_code ec;
  const std::filesystem::path fc = std::filesystem::weakly_canonical(f->host, ec);
  if (ec) return false;
  const std::filesystem::path dc = std::filesystem::weakly_canonical(d->host, ec);
  if (ec) return false;
  // Below the folder, never the folder itself.
  const std::filesystem::path rel = fc.lexically_relative(dc);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return false;
  return true;
}

void tnSetAppTitle(const std::string& text) {
  const std::string title = text.find('$') != std::string::npos ? tnpTranslateAppNameString(text) : text;
  if (QWidget* w = tnGetWindowHandle()) w->setWindowTitle(QString::fromStdString(title));
}

void tnAquirePrivilege(SePrivilegeTypeEnum privilege) {
  // Enabling succeeds for every privilege, as AdjustTokenPrivileges does; one the process does
  // not hold leaves ERROR_NOT_ALL_ASSIGNED as the last error and is not reported.
  platform::Privilege p = platform::Privilege::Restore;
  switch (privilege) {
    case sptRestore: p = platform::Privilege::Restore; break;
    case sptBackup: p = platform::Privilege::Backup; break;
    case sptShutdown: p = platform::Privilege::Shutdown; break;
    default: throw platform::Win32Error(platform::kErrorNoSuchPrivilege, "Unknown privilege: " + tnGetErrorString(platform::kErrorNoSuchPrivilege));
  }
  platform::set_last_error(platform::holds_privilege(p) ? platform::kErrorSuccess : platform::kErrorNotAllAssigned);
}

void tnpResetToolsState() {
  ToolsState& s = tools_state();
  std::lock_guard lock(s.mutex);
  s.base_path.clear();
  s.cfg_lines.reset();
}
