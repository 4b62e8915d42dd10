// Installing the suite into a machine: the build's programs and libraries into
// C:\Program Files\Tarnix Pro\bin\, and every subsystem's installation files
// (<repo>/<subsystem>/install/, laid out as the installation) merged into
// C:\Program Files\Tarnix Pro\.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

inline constexpr const char* kInstallFolder = "C:\\Program Files\\Tarnix Pro";

struct InstallReport {
  bool machine_created = false;
  std::string folder;                 // Windows path of the installation folder
  std::filesystem::path host_folder;  // where that is on the host
  std::vector<std::string> programs;  // Windows paths of the programs and libraries copied
  std::vector<std::string> files;     // Windows paths of the installation files copied
  std::vector<std::string> com_servers;  // registered COM servers (see register_com_servers)
  std::vector<std::string> com_left;     // servers left unregistered: another program holds their identifiers
  std::vector<std::string> com_failed;   // servers whose registration failed (the registry unchanged)
  std::vector<std::string> links;        // Windows paths of the desktop entries written (links\)
  std::string menu_entry;                // the applications-menu entry (starts the launcher)
};

// A freedesktop desktop entry that starts the host program with the arguments (Exec quoted as
// the desktop entry rules say), with the icon file's host path.
[[nodiscard]] std::string desktop_entry(const std::string& name, const std::string& comment,
                                        const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                        const std::filesystem::path& icon);

// What registering the COM servers did, one text per server; the texts of `left` and `failed`
// name the library file and the class or interface, and why.
struct ComRegistration {
  std::vector<std::string> registered;  // Windows paths of the servers registered
  std::vector<std::string> left;
  std::vector<std::string> failed;
};

// Creates the machine when it is missing, then copies. Refused (std::runtime_error) before anything
// is changed while Wine's server runs on the machine. Test programs and benchmarks of the build
// (names ending in _test, _tests, _bench, _benchmark or _fuzz, names with "Test", and the build
// tools vbsrun and tnp_tlbgen) are left out. Existing files are
// replaced; files of the installation that the build no longer has stay. Throws
// std::runtime_error naming the file that failed.
[[nodiscard]] InstallReport install_suite(const Machine& machine, const std::filesystem::path& build_bin,
                                          const std::filesystem::path& repo_root);

// Registers the suite's COM servers in the machine: loads each COM file that the installation's
// cfg\system.cfg names (SysFile_COM_*) from its bin folder and calls its DllRegisterServer. The machine must be the
// process's current machine (Machine::set_current), since the servers write its registry. Each
// server registers on its own: one that fails leaves the registry as it was and the others still
// register. A server whose identifiers another program holds (a Wine prefix registers its own
// Script Control) is left, not failed: the suite's programs create that class from its own library.
[[nodiscard]] ComRegistration register_com_servers(const Machine& machine, const std::string& bin_folder);

// One COM file's self-registration: the library loaded and its DllRegisterServer (or
// DllUnregisterServer) called, then the library released. The registration tool and the install
// step share it.
enum class SelfRegOutcome {
  Done,       // the entry returned a success code
  NotLoaded,  // the library could not be loaded (load_error, detail)
  NoEntry,    // the library has no such entry
  Failed,     // the entry returned a failure code (hr, detail)
  Left,       // registering: another program holds the server's identifiers (hr, detail)
};
struct SelfRegResult {
  SelfRegOutcome outcome = SelfRegOutcome::Done;
  std::uint32_t load_error = 0;  // Win32 code of a failed load (126: not found, 193: not a library)
  std::int32_t hr = 0;
  std::string detail;            // the loader's or the server's own text
};
// `library` is a host path, or a bare name that the system's library search finds.
[[nodiscard]] SelfRegResult self_register_library(const std::string& library, bool unregister);

}  // namespace platform
