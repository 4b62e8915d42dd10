// A suite installed into a temporary machine: cfg\system.cfg from the installation data, the
// language folder, and the user's language value in HKEY_CURRENT_USER.
#pragma once

#include "common/tnpTools.h"
#include "platform/registry/registry.h"
#include "platform/tests/test_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace common_testing {

class InstalledSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine_.root().c_str(), 1);
    tnpResetToolsState();
    platform::reg_reset_cache();
    base_ = machine_.c() / "Program Files" / "Tarnix Pro";
    std::filesystem::create_directories(base_ / "bin");
    std::filesystem::create_directories(base_ / "lang");
    std::ifstream in(TNP_SOURCE_DIR "/common/install/cfg/system.cfg", std::ios::binary);
    platform::testing::TempMachine::write(base_ / "cfg" / "system.cfg", std::string(std::istreambuf_iterator<char>(in), {}));
  }
  void TearDown() override {
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
    platform::reg_reset_cache();
  }
  void set_language(const std::string& code) {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                       platform::kKeyAllAccess, key),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(key, "Language", platform::RegValue::from_string(code)), platform::kErrorSuccess);
  }
  void language_file(const std::string& name, const std::string& text) {
    platform::testing::TempMachine::write(base_ / "lang" / name, text);
  }
  platform::testing::TempMachine machine_;
  std::filesystem::path base_;
};

}  // namespace common_testing
