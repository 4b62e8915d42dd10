// Installation base folder, cfg\system.cfg, message boxes, shell execution, error texts,
// privileges, the product-name tokens, language-specific file names and window titles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The keys of cfg\system.cfg.
enum SystemCfgPropertyEnum : std::uint8_t {
  scpToolsSection,
  scpToolsFilename,
  scpToolsTranslation,
  scpCheckValue,
  scpFavoritesSection,
  scpFavoritesFilename,
  scpLogfileCurrentFilename,
  scpLogfileArchiveFilename,
  scpLogfileMaxSize,
  scpFilesPluginsSpec,
  scpFilesPluginsExtension,
  scpFilesWizardsSpec,
  scpFilesWizardsExtension,
  scpLangDefault,
  scpLangFolder,
  scpLangRegValueName,
  scpSystemMutexName,
  scpAppName1,
  scpAppName2,
  scpSystemVersion,
  scpSystemCopyright,
  scpCompany,
  scpRegSoftCompany,
  scpRegSoftProduct,
  scpRegSoftVersion,
  scpRegSoftCheck,
  scpDefaultFolderPlugins,
  scpDefaultFolderEzPlugins,
  scpDefaultFolderWizards,
  scpDefaultFolderBackup,
  scpDefaultFolderLog,
  scpSysFileVCL1,
  scpSysFileVCL2,
  scpSysFileVCL3,
  scpSysFileVCL4,
  scpSysFileVCL5,
  scpSysFileTNP1,
  scpSysFileRichEdit,
  scpSysFileComVCL,
  scpSysFileComMSScript,
  scpSysFileComTNP1,
  scpSysFileComTNP2,
  scpLinkFileDefaultUI,
  scpLinkFileWelcome,
  scpLinkFileWizards,
  scpLinkFileAutoUpdate,
  scpLinkFilePartnersite,
  scpExeFileExec,
  scpExeFileStart,
  scpExeFileWizard,
  scpExeFileUI,
  scpExeFileInfo,
  scpExeFileConfig,
  scpExeFileUpdate,
  scpExeFileReadMe,
  scpExeFileLicense,
  scpExeFilePartnersite1,
  scpExeFilePartnersite2,
  scpExeFileTipTricks,
  scpExeFileTipTricksUpdate,
  scpExeFileHelpMain,
  scpExeFileWebHomepage,
  scpExeFileWebSupport,
  scpExeFileWebForum,
  scpAutoUpdateSite1,
  scpAutoUpdateSite2,
  scpCacheFilePlugins,
  scpCacheFileWizards,
  scpSymbolFile_1_Small_HighColor,
  scpSymbolFile_1_Big_HighColor,
  scpSymbolFile_1_Small_LoColor,
  scpSymbolFile_1_Big_LoColor,
  scpSymbolFile_2_Small_HighColor,
  scpSymbolFile_2_Small_LoColor,
  scpAboutCfgFile,
  scpTeamCfgFile,
  scpVersionHistoryCfgFile,
  scpVersionHistoryPluginSectionName,
  scpDefaultConfigFont1,
  scpDefaultConfigFont2,
  scpDefaultConfigFont3,
  scpDefaultConfigExternalEditor,
  scpBartPE_Check1,
  scpBartPE_Check2,
  scpBartPE_PEPlugSubFolder,
  scpBartPE_CopyFile1,
  scpBartPE_CopyFile2,
  scpBartPE_CopyFile3,
  scpBartPE_URL,
  scpBartPE_Exec
};
inline constexpr int kSystemCfgPropertyCount = 90;

// The key text of a member ("Tools-Section" for scpToolsSection).
[[nodiscard]] const char* tnpSystemCfgKeyName(SystemCfgPropertyEnum key);

// The value of "Check" that marks cfg\system.cfg as the suite's own (the launcher compares it).
inline constexpr const char* kTnpInstallationCheckValue = "{1FDC951D-2F9C-4148-8E7D-48991399899F}";

enum SePrivilegeTypeEnum : std::uint8_t { sptRestore = 0, sptBackup = 1, sptShutdown = 2 };

// The installation folder (the program's folder without its last four characters, "bin\"),
// with its trailing backslash; "" when the program's folder has five characters or fewer.
[[nodiscard]] std::string tnpGetBasePath();
// The running program's file name without its folder.
[[nodiscard]] std::string tnpGetEXEName();
// The value of the key in cfg\system.cfg under the base folder; "" when it is absent. The file
// is read at the first request and kept for the life of the module.
[[nodiscard]] std::string tnpGetSystemCfgProp(SystemCfgPropertyEnum key);
// The active window of the process (may be none).
[[nodiscard]] QWidget* tnGetWindowHandle();
// The system message of the code and "(rc: <code>)".
[[nodiscard]] std::string tnGetErrorString(std::uint32_t code);
[[nodiscard]] std::string tnGetLastErrorString();

void tnMBoxError(const std::string& text);
void tnMBoxInfo(const std::string& text);
void tnMBoxWarning(const std::string& text);
[[nodiscard]] bool tnMBoxYesNo(const std::string& text);
[[nodiscard]] bool tnMBoxOKCancel(const std::string& text);
void NQ_MBError(const std::string& text);
void NQ_MBInfo(const std::string& text);
void NQ_MBWarning(const std::string& text);
[[nodiscard]] bool NQ_AskYesNo(const std::string& text);
[[nodiscard]] bool NQ_AskOKCancel(const std::string& text);

// Show commands of the shell.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;

// Opens the file (a program of the machine, a document, a web address); a failure shows an
// error box with the file, the parameters and the system's text.
void tnShellExecute(const std::string& file);
void tnShellExecuteEx(const std::string& file, const std::string& parameters);
void tnShellExecuteEx2(const std::string& file, const std::string& parameters, int show_command);
void tnAllowAllToSetForegroundWindow();

// "$appname1" and "$appname2" replaced by the configured product names.
[[nodiscard]] std::string tnpTranslateAppNameString(std::string_view text);
// The pattern with the language code in place of its "%s"; the "EN" file when the code is empty
// or its file does not exist.
[[nodiscard]] std::string tnpTranslateFilename(std::string_view pattern, std::string_view language);
// True when the file lies below the folder, never the folder itself (both made full host paths,
// links followed): the only item files the windows delete.
[[nodiscard]] bool tnpFileInsideFolder(const std::string& file, const std::string& folder);
// The title of the active window, tokens replaced.
void tnSetAppTitle(const std::string& text);
// Enables the privilege in the process; throws platform::Win32Error when it cannot.
void tnAquirePrivilege(SePrivilegeTypeEnum privilege);

// The base folder of a program at this Windows path (the rule of tnpGetBasePath).
[[nodiscard]] std::string tnpBasePathFromProgram(std::string_view program_path);
// The value of the first name=value line whose name is the key, case ignored; "" when none.
[[nodiscard]] std::string tnpSystemCfgLookup(const std::vector<std::string>& lines, std::string_view key);

// Tests: forget the base folder and the configuration list, as a new process would.
void tnpResetToolsState();
