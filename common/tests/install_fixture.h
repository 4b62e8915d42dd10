// A suite installed into a temporary machine: cfg\system.cfg from the installation data, the
// language folder, and the user's language value in HKEY_CURRENT_USER.
#pragma once

#include "platform/registry/registry.h"
#include "testsupport/suite_machine.h"

#include <gtest/gtest.h>

namespace common_testing {

class InstalledSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.InstallSystemCfg();
    base_ = machine_.base();
  }
  void set_language(const std::string& code) {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                       platform::kKeyAllAccess, key),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(key, "Language", platform::RegValue::from_string(code)), platform::kErrorSuccess);
  }
  void language_file(const std::string& name, const std::string& text) {
    testsupport::TempMachine::write(base_ / "lang" / name, text);
  }
  testsupport::SuiteMachine machine_;
  std::filesystem::path base_;
};

}  // namespace common_testing
