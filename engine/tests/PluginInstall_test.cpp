// The probe and the other classes of the collections, caches and search, created by class
// identifier from the server library installed into a machine of its own.
#include "common/tnpTools.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_machine.h"
#include "platform/ui/localizer.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace platform::com;

class PluginInstallServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine_.root().c_str(), 1);
    tnpResetToolsState();
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
    const fs::path base = machine_.c() / "Program Files" / "Tarnix Pro";
    fs::create_directories(base / "bin");
    machine_.write(base / "cfg" / "system.cfg", machine_.read(TNP_SOURCE_DIR "/common/install/cfg/system.cfg"));
    fs::copy_file(TNP_ENGINE_LIBRARY, base / "bin" / "libtnpEngine.so");
    // The engine links the script host, which the installation keeps beside it.
    fs::copy_file(fs::path(TNP_ENGINE_LIBRARY).parent_path() / "libtnpScript.so", base / "bin" / "libtnpScript.so");
    handle_ = dlopen((base / "bin" / "libtnpEngine.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(handle_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override {
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
  }

  testsupport::TempMachine machine_;
  void* handle_ = nullptr;
};

TEST_F(PluginInstallServerTest, TheProbeAnswersThroughEarlyAndLateBinding) {
  auto probe = tnpEngine::CoPluginInstall::Create();
  EXPECT_EQ(probe->Version(), "3.0");
  DispId id = 0;
  ASSERT_EQ(probe->get_id_of_name("version", &id), S_OK);
  Variant result;
  ASSERT_EQ(probe->invoke(id, InvokeKind::PropertyGet, {}, &result), S_OK);
  EXPECT_EQ(result.as_string(), "3.0");
}

TEST_F(PluginInstallServerTest, ClassesThatNeedTheSettingsLibraryFailWithItsText) {
  // No settings library is registered in this machine: each creation fails with that text,
  // which shows that the factory made the class and its constructor asked for the options.
  const std::string expected = "Class not registered: " + tnpSettings::CLSID_GlobalOptions.to_string();
  auto check = [&](auto create, const char* name) {
    try {
      (void)create();
      ADD_FAILURE() << name << " created";
    } catch (const ComError& e) {
      EXPECT_EQ(std::string(e.what()), expected) << name;
    }
  };
  check([] { return tnpEngine::CoPlugins::Create(); }, "Plugins");
  check([] { return tnpEngine::CoWizards::Create(); }, "Wizards");
  check([] { return tnpEngine::CoWizard::Create(); }, "Wizard");
  check([] { return tnpEngine::CoPluginsCache::Create(); }, "PluginsCache");
  check([] { return tnpEngine::CoWizardsCache::Create(); }, "WizardsCache");
  check([] { return tnpEngine::CoPluginsCacheEx::Create(); }, "PluginsCacheEx");
  check([] { return tnpEngine::CoPluginSearch::Create(); }, "PluginSearch");
}

}  // namespace
