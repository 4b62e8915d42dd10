// The machine's own facts: Windows version, user, profile, environment, the Windows folders,
// special folders, the temporary folder and the running program's Windows path. They come from
// the machine (its registry and drives), never from the Linux account or the host.
//
// Test settings (environment variables, for programs that are not installed in a machine):
//   TNP_MACHINE=<host folder>       the machine (see Machine::current);
//   TNP_PROGRAM_DIR=<folder>        the folder the running program counts as installed in, a
//                                   Windows path ("C:\Program Files\Tarnix Pro\bin") or a host
//                                   folder inside the machine; program_file() is that folder and
//                                   the program's file name, so the base folder and cfg\system.cfg
//                                   resolve as they do after installing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class OsPlatform : std::uint32_t { Windows9x = 1, WindowsNt = 2 };  // VER_PLATFORM_WIN32_*

struct OsVersion {
  OsPlatform platform = OsPlatform::WindowsNt;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::string service_pack;  // CSDVersion
  bool server = false;       // wProductType of a server or domain controller (NT only)
};

// GetVersionEx of the machine: HKLM\Software\Microsoft\Windows NT\CurrentVersion gives an NT
// machine (CurrentMajorVersionNumber/CurrentMinorVersionNumber when present, else CurrentVersion
// "M.m"); without it, HKLM\Software\Microsoft\Windows\CurrentVersion\VersionNumber ("4.10.1998")
// gives a 9x machine; with neither it fails (last error 2). An NT machine is a server when
// HKLM\System\CurrentControlSet\Control\ProductOptions\ProductType is "ServerNT" or "LanmanNT".
[[nodiscard]] std::optional<OsVersion> windows_version();

// GetUserName: HKCU\Volatile Environment\USERNAME, else the last name of the user's profile
// folder.
[[nodiscard]] std::string user_name();
// The user's profile folder: the ProfileList entry of the user's SID, else the only user entry
// there, else the skeleton's C:\users\User.
[[nodiscard]] std::string user_profile();

// Case-insensitive environment names, as Windows keeps them.
struct EnvironmentLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Environment = std::map<std::string, std::string, EnvironmentLess>;

// The environment a program gets on this machine: SystemRoot, SystemDrive, the user's
// variables (USERNAME, USERPROFILE, APPDATA ...), HKLM's Session Manager\Environment, then
// HKCU\Environment (its PATH appended to the system PATH) and HKCU\Volatile Environment, each
// expandable value expanded with what came before.
[[nodiscard]] Environment environment();
[[nodiscard]] std::optional<std::string> environment_variable(std::string_view name);
// ExpandEnvironmentStrings: "%name%" (case ignored) by its value; unknown names stay as written.
[[nodiscard]] std::string expand_environment(std::string_view text);
[[nodiscard]] std::string expand_environment(std::string_view text, const Environment& env);

// GetWindowsDirectory / GetSystemDirectory (no trailing backslash).
[[nodiscard]] std::string windows_directory();
[[nodiscard]] std::string system_directory();
// GetTempPath of the machine (with its trailing backslash): TMP, else TEMP of the machine's
// environment when that folder exists, else C:\windows\temp (created when missing). Never the
// host's /tmp.
[[nodiscard]] std::string temp_path();
// GetTempFileName with unique 0: creates a new empty file folder + the first three characters
// of prefix + four hexadecimal digits + ".tmp", exclusively (never an existing file), and
// returns its path; "" with the last error when that fails.
[[nodiscard]] std::string temp_file_name(std::string_view folder, std::string_view prefix);

// Shell folder identifiers (CSIDL_*) the suite asks for.
inline constexpr int kFolderDesktop = 0x0000;
inline constexpr int kFolderPrograms = 0x0002;
inline constexpr int kFolderPersonal = 0x0005;
inline constexpr int kFolderStartMenu = 0x000b;
inline constexpr int kFolderDesktopDirectory = 0x0010;
inline constexpr int kFolderFonts = 0x0014;
inline constexpr int kFolderAppData = 0x001a;
inline constexpr int kFolderLocalAppData = 0x001c;
inline constexpr int kFolderCommonAppData = 0x0023;
inline constexpr int kFolderWindows = 0x0024;
inline constexpr int kFolderSystem = 0x0025;
inline constexpr int kFolderProgramFiles = 0x0026;
inline constexpr int kFolderProfile = 0x0028;
inline constexpr int kFolderProgramFilesCommon = 0x002b;

// SHGetSpecialFolderPath inside the machine (no trailing backslash); "" and last error 87 for
// an identifier it does not know. Folders of the Vista layout (AppData\Roaming ...) on machines
// of version 6 and later, the XP layout otherwise.
[[nodiscard]] std::string special_folder(int csidl);

// GetModuleFileName(NULL): the running program's Windows path (TNP_PROGRAM_DIR when set); ""
// with last error 3 when the program lies outside the machine's drives.
[[nodiscard]] std::string program_file();

}  // namespace platform
