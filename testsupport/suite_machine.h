// A temporary machine that holds the suite: the test program stands for a program in the
// installation's bin folder (C:\Program Files\Tarnix Pro\bin). Either the installer puts the whole
// suite in place (InstallSuite), or the test takes only cfg\system.cfg (InstallSystemCfg) and the
// files it needs. Inline, so that the tools state reset is that of the copy the test links.
#pragma once

#include "common/tnpTools.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_machine.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

class SuiteMachine : public TempMachine {
 public:
  static constexpr const char* kProgramDir = "C:\\Program Files\\Tarnix Pro\\bin";

  SuiteMachine() {
    setenv("TNP_PROGRAM_DIR", kProgramDir, 1);
    setenv("TNP_MACHINE", root().c_str(), 1);
    tnpResetToolsState();
    platform::reg_reset_cache();
  }
  ~SuiteMachine() {
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
    platform::reg_reset_cache();
  }

  // The host folder of the installation (C:\Program Files\Tarnix Pro).
  [[nodiscard]] std::filesystem::path base() const { return c() / "Program Files" / "Tarnix Pro"; }

  // The installer's work: files, registry values, COM servers of the built programs.
  platform::InstallReport InstallSuite() const {
    return platform::install_suite(platform::Machine::current(), TNP_BINARY_DIR "/bin", TNP_SOURCE_DIR);
  }
  // Only the folders bin\ and lang\ and cfg\system.cfg of the installation data.
  void InstallSystemCfg() const {
    std::filesystem::create_directories(base() / "bin");
    std::filesystem::create_directories(base() / "lang");
    write(base() / "cfg" / "system.cfg", read(TNP_SOURCE_DIR "/common/install/cfg/system.cfg"));
  }
};

}  // namespace testsupport
