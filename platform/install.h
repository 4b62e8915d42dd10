// Installing the suite into a machine: the build's programs and libraries into
// C:\Program Files\Tarnix Pro\bin\, and every subsystem's installation files
// (<repo>/<subsystem>/install/, laid out as the installation) merged into
// C:\Program Files\Tarnix Pro\.
#pragma once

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
};

// Creates the machine when it is missing, then copies. Test programs and benchmarks of the build
// (names ending in _test, _tests, _bench, _benchmark or _fuzz, names with "Test", and the build
// tools vbsrun and tnp_tlbgen) are left out. Existing files are
// replaced; files of the installation that the build no longer has stay. Throws
// std::runtime_error naming the file that failed.
[[nodiscard]] InstallReport install_suite(const Machine& machine, const std::filesystem::path& build_bin,
                                          const std::filesystem::path& repo_root);

// Registers the suite's COM servers in the machine: loads each COM file that the installation's
// cfg\system.cfg names (SysFile_COM_*) from its bin folder and calls its DllRegisterServer. The machine must be the
// process's current machine (Machine::set_current), since the servers write its registry.
// Throws std::runtime_error naming the library whose registration failed.
[[nodiscard]] std::vector<std::string> register_com_servers(const Machine& machine, const std::string& bin_folder);

}  // namespace platform
