// The server library installed into a machine of its own: loading, registration, class
// factories and creation by class identifier.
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
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace platform::com;

const std::string kLibrary = "C:\\Program Files\\Tarnix Pro\\bin\\libtnpEngine.so";

class EngineServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine_.root().c_str(), 1);
    tnpResetToolsState();
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
    base_ = machine_.c() / "Program Files" / "Tarnix Pro";
    fs::create_directories(base_ / "bin");
    machine_.write(base_ / "cfg" / "system.cfg", machine_.read(TNP_SOURCE_DIR "/common/install/cfg/system.cfg"));
    machine_.write(base_ / "lang" / "tnpEngine.DE", machine_.read(TNP_SOURCE_DIR "/engine/install/lang/tnpEngine.DE"));
    fs::copy_file(TNP_ENGINE_LIBRARY, base_ / "bin" / "libtnpEngine.so");
    // The script host the engine links, found beside it as after installing.
    fs::copy_file(fs::path(TNP_ENGINE_LIBRARY).parent_path() / "libtnpScript.so", base_ / "bin" / "libtnpScript.so");
  }
  void TearDown() override {
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
  }

  void SetLanguage(const std::string& code) {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                       platform::kKeyAllAccess, key),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(key, "Language", platform::RegValue::from_string(code)),
              platform::kErrorSuccess);
  }

  void Load() {
    handle_ = dlopen((base_ / "bin" / "libtnpEngine.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  template <class F>
  F Entry(const char* name) {
    auto f = reinterpret_cast<F>(dlsym(handle_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  static std::optional<std::string> Read(const std::string& key, const std::string& name = "") {
    platform::RegKey k;
    platform::RegValue v;
    if (platform::reg_open_key(platform::HKEY_CLASSES_ROOT, key, platform::kKeyQueryValue, k) !=
        platform::kErrorSuccess)
      return std::nullopt;
    if (platform::reg_query_value(k, name, v) != platform::kErrorSuccess) return std::nullopt;
    return v.as_string();
  }
  static std::string Server32(const Guid& clsid) { return "CLSID\\" + clsid.to_string() + "\\InprocServer32"; }

  testsupport::TempMachine machine_;
  fs::path base_;
  void* handle_ = nullptr;
};

TEST_F(EngineServerTest, LoadingSwitchesTheEngineTextsToTheUsersLanguage) {
  SetLanguage("DE");
  Load();
  auto& localizer = platform::ui::Localizer::instance();
  EXPECT_EQ(localizer.language(), "DE");
  EXPECT_EQ(localizer.text("tnpEngine", 65504, "Plugin Filename:"), "Plugin-Dateiname:");
}

TEST_F(EngineServerTest, LoadingWithoutALanguageKeepsTheBuiltInTexts) {
  Load();
  EXPECT_EQ(platform::ui::Localizer::instance().text("tnpEngine", 65504, "Plugin Filename:"), "Plugin Filename:");
}

TEST_F(EngineServerTest, RegistersEveryClassButTheInternalOneAndUnregistersThem) {
  Load();
  ASSERT_EQ(Entry<DllRegisterServerFn>("DllRegisterServer")(), S_OK);
  const TypeLibInfo& lib = tnpEngine::type_library();
  int registered = 0;
  for (const ClassInfo& c : lib.classes) {
    SCOPED_TRACE(std::string(c.name));
    if (c.clsid == tnpEngine::CLSID_InnerPlugin) {
      EXPECT_FALSE(Read(Server32(c.clsid)).has_value());
      continue;
    }
    ++registered;
    EXPECT_EQ(Read(Server32(c.clsid)), kLibrary);
    if (c.clsid == tnpEngine::CLSID_LocalUserProfiles)
      EXPECT_EQ(Read(Server32(c.clsid), "ThreadingModel"), "Apartment");
    else
      EXPECT_FALSE(Read(Server32(c.clsid), "ThreadingModel").has_value());
  }
  EXPECT_EQ(registered, 11);
  const std::string typeLib = "TypeLib\\" + lib.libid.to_string() + "\\7.0";
  EXPECT_EQ(Read(typeLib), "tunar Tarnix Pro Engine Type Lib");
  EXPECT_EQ(Read(typeLib + "\\0\\win32"), kLibrary);

  ASSERT_EQ(Entry<DllUnregisterServerFn>("DllUnregisterServer")(), S_OK);
  for (const ClassInfo& c : lib.classes) EXPECT_FALSE(Read(Server32(c.clsid)).has_value()) << c.name;
  EXPECT_FALSE(Read(typeLib).has_value());
}

TEST_F(EngineServerTest, ClassFactoriesAndUnloading) {
  Load();
  auto getClassObject = Entry<DllGetClassObjectFn>("DllGetClassObject");
  auto canUnload = Entry<DllCanUnloadNowFn>("DllCanUnloadNow");
  EXPECT_EQ(canUnload(), S_OK);

  // Twelve factories, the internal class's included.
  for (const ClassInfo& c : tnpEngine::type_library().classes) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(&c.clsid, &IID_IClassFactory, factory.put_void()), S_OK) << c.name;
    EXPECT_TRUE(factory) << c.name;
  }
  // A factory asked for an interface it lacks, and a class the library does not have.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(&tnpEngine::CLSID_SimpleLogfile, &tnpEngine::IID_ISimpleLogfile, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(&tnpSettings::CLSID_GlobalOptions, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(&tnpEngine::CLSID_SimpleLogfile, &IID_IClassFactory, factory.put_void()), S_OK);
  EXPECT_EQ(factory->lock_server(true), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(factory->lock_server(false), S_OK);
  EXPECT_EQ(canUnload(), S_OK);

  // The internal class has a factory but no registry entry leads to it.
  ASSERT_EQ(Entry<DllRegisterServerFn>("DllRegisterServer")(), S_OK);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(create_instance(tnpEngine::CLSID_InnerPlugin, tnpEngine::IID_IInnerPlugin, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  (void)take_error_info();
}

TEST_F(EngineServerTest, CreationFailuresReachTheClientWithTheirText) {
  Load();
  ASSERT_EQ(Entry<DllRegisterServerFn>("DllRegisterServer")(), S_OK);
  // SimpleLogfile reads the log level when it is created; without a registered settings
  // library the creation fails, and the wrapper raises that failure's text.
  try {
    (void)tnpEngine::CoSimpleLogfile::Create();
    ADD_FAILURE() << "created";
  } catch (const ComError& e) {
    EXPECT_EQ(std::string(e.what()), "Class not registered: " + tnpSettings::CLSID_GlobalOptions.to_string());
  }
  EXPECT_EQ(Entry<DllCanUnloadNowFn>("DllCanUnloadNow")(), S_OK) << "the failed object is gone";
  // A class this library does not implement yet cannot be made.
  EXPECT_THROW((void)tnpEngine::CoPlugin::Create(), ComError);
}

}  // namespace
