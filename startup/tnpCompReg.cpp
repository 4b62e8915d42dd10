// tnpCompReg: registers (or with "/UNDO" unregisters) the COM files that cfg\system.cfg names.
// A console program with built-in English texts; it links neither the run-time package nor the
// COM servers. Exit code 1 when any file failed, so an installer sees it.
#include "common/tnpTools.h"
#include "platform/error.h"
#include "platform/install.h"
#include "platform/path.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The library as the system's search finds it: a Windows path as given, a bare name in the
// program's own folder first.
std::string LibraryFor(const std::string& name) {
  if (name.find_first_of("\\:") != std::string::npos) {
    if (auto host = platform::to_host(name)) return host->string();
    return name;
  }
  if (name.find('/') == std::string::npos) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::is_regular_file(self.parent_path() / name, ec)) return (self.parent_path() / name).string();
  }
  return name;
}

bool failed = false;

void RegisterComDll(const std::string& name) {
  std::cout << "\n" << "Trying to register" << " <" << name << ">" << std::endl;
  try {
    const platform::SelfRegResult r = platform::self_register_library(LibraryFor(name), false);
    switch (r.outcome) {
      case platform::SelfRegOutcome::Done: std::cout << "Registration success!" << std::endl; break;
      case platform::SelfRegOutcome::NotLoaded:
        std::cout << "Failed to register, unable to load file. Error: " << " " << tnGetErrorString(r.load_error)
                  << std::endl
                  << r.detail << std::endl;
        failed = true;
        break;
      case platform::SelfRegOutcome::NoEntry:
        std::cout << "Failed to register, unable to find PROC Address of DllRegisterServer!" << std::endl;
        failed = true;
        break;
      case platform::SelfRegOutcome::Failed:
        std::cout << "Failed to register: " << r.detail << std::endl;
        failed = true;
        break;
      case platform::SelfRegOutcome::Left:
        // A Wine prefix holds these identifiers for its own server; the suite's programs create
        // the class from their own library, so this is no failure.
        std::cout << "Left unregistered, another program holds its identifiers: " << r.detail << std::endl;
        break;
    }
  } catch (const std::exception& e) {
    std::cout << "Exception while RegisterCOMDLL!" << std::endl << e.what() << std::endl;
    failed = true;
  }
}

void UnregisterComDll(const std::string& name) {
  std::cout << "\n" << "Trying to unregister" << " <" << name << ">" << std::endl;
  const platform::SelfRegResult r = platform::self_register_library(LibraryFor(name), true);
  switch (r.outcome) {
    case platform::SelfRegOutcome::Done: std::cout << "Unregistration success!" << std::endl; break;
    case platform::SelfRegOutcome::NotLoaded:
      std::cout << "Failed to unregister, unable to load file!" << " " << tnGetErrorString(r.load_error) << std::endl
                << r.detail << std::endl;
      failed = true;
      break;
    case platform::SelfRegOutcome::NoEntry:
      std::cout << "Failed to unregister, unable to find PROC Address of DllUnRegisterServer!" << std::endl;
      failed = true;
      break;
    case platform::SelfRegOutcome::Failed:
    case platform::SelfRegOutcome::Left:
      std::cout << "Failed to unregister: " << r.detail << std::endl;
      failed = true;
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool undo = argc >= 2 && std::string(argv[1]) == "/UNDO";
  bool pause = argc < 2;
  std::cout << tnpGetSystemCfgProp(scpAppName1) << " - Components Registration Tool" << "\n"
            << tnpGetSystemCfgProp(scpSystemCopyright) << "\n"
            << tnpGetSystemCfgProp(scpExeFileWebHomepage) << std::endl;
  if (!undo) {
    for (SystemCfgPropertyEnum key : {scpSysFileComVCL, scpSysFileComMSScript, scpSysFileComTNP2, scpSysFileComTNP1})
      RegisterComDll(tnpGetSystemCfgProp(key));
  } else {
    for (SystemCfgPropertyEnum key : {scpSysFileComVCL, scpSysFileComMSScript, scpSysFileComTNP1, scpSysFileComTNP2})
      UnregisterComDll(tnpGetSystemCfgProp(key));
  }
  std::cout << "Done!" << std::endl;
  if (failed) pause = true;
  std::cout << std::endl;
  if (pause) {
    std::cout << "Press ENTER to continue" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }
  return failed ? 1 : 0;
}
