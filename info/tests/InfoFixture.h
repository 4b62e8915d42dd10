// The suite installed into a machine of its own, once for a test program: tnpInfo's windows
// then make their objects from the registered servers, as in the installed program, and keep
// their options in the machine's registry files.
#pragma once

#include "common/tnpTools.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "testsupport/suite_machine.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"
#include "typelib/tnpSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace info_test {

inline constexpr const char* kBase = "C:\\Program Files\\Tarnix Pro\\";

class InstalledSuite : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    platform::testing::qt_app();
    // The test program stands for tnpInfo in the installation's bin folder.
    machine_ = new testsupport::SuiteMachine;
    platform::ui::Localizer::instance().reset();
    const auto report = machine_->InstallSuite();
    ASSERT_FALSE(report.com_servers.empty());
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  void SetUp() override {
    platform::ui::set_script({});
    platform::ui::clear_shown();
    options = tnpSettings::CoGlobalOptions::Create();
    ASSERT_TRUE(options);
  }
  void TearDown() override { platform::ui::clear_script(); }

  // The host file of a Windows path on the machine's C:.
  static std::filesystem::path Host(std::string windowsPath) {
    std::string rest = windowsPath.substr(3);
    for (char& ch : rest)
      if (ch == '\\') ch = '/';
    return machine_->c() / rest;
  }
  static void Write(const std::string& windowsPath, const std::string& bytes) {
    testsupport::TempMachine::write(Host(windowsPath), bytes);
  }
  static std::string UserReg() { return testsupport::TempMachine::read(machine_->root() / "user.reg"); }
  // The options key's block of user.reg.
  static std::string OptionsBlock() {
    const std::string reg = UserReg();
    const std::string header = "[Software\\\\Velmora Systems\\\\Tarnix Pro\\\\7.0]";
    const std::size_t start = reg.find(header);
    if (start == std::string::npos) return {};
    const std::size_t end = reg.find("\n[", start + header.size());
    return reg.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  // Runs the event loop until the condition holds (or a generous limit passes).
  static bool Until(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
      if (clock.elapsed() > 30000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  static testsupport::SuiteMachine* machine_;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options;
};

inline testsupport::SuiteMachine* InstalledSuite::machine_ = nullptr;

}  // namespace info_test
