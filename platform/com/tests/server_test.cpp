// A server library registered into a temporary machine and created by class identifier.
#include "platform/com/server.h"
#include "platform/com/tests/test_client.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "platform/tests/wine_prefix.h"
#include "typelib/tnpComTest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>

namespace platform::com {
namespace {

namespace fs = std::filesystem;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tnp-com-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    bin_ = root_ / "drive_c" / "Program Files" / "Tarnix Pro" / "bin";
    fs::create_directories(bin_);
    fs::create_directories(root_ / "drive_c" / "windows" / "system32");
    Machine::set_current(root_);
    reg_reset_cache();
    library_ = bin_ / "tnpComTestServer.so";
    fs::copy_file(TNP_COM_TEST_SERVER, library_);
    handle_ = dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    reg_reset_cache();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  template <class F>
  F entry(const char* name) {
    auto f = reinterpret_cast<F>(dlsym(handle_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HRESULT register_server() { return entry<DllRegisterServerFn>("DllRegisterServer")(); }
  HRESULT unregister_server() { return entry<DllUnregisterServerFn>("DllUnregisterServer")(); }

  static std::optional<std::string> read(const std::string& key, const std::string& name = "") {
    RegKey k;
    RegValue v;
    if (reg_open_key(HKEY_CLASSES_ROOT, key, kKeyQueryValue, k) != kErrorSuccess) return std::nullopt;
    if (reg_query_value(k, name, v) != kErrorSuccess) return std::nullopt;
    return v.as_string();
  }
  static void write(const std::string& key, const std::string& value) {
    RegKey k;
    ASSERT_EQ(reg_create_key(HKEY_CLASSES_ROOT, key, kKeyAllAccess, k), kErrorSuccess);
    ASSERT_EQ(reg_set_value(k, "", RegValue::from_string(value)), kErrorSuccess);
  }
  static std::string server32(const Guid& clsid) { return "CLSID\\" + clsid.to_string() + "\\InprocServer32"; }

  fs::path root_, bin_, library_;
  void* handle_ = nullptr;
  const std::string kWindowsPath = "C:\\Program Files\\Tarnix Pro\\bin\\tnpComTestServer.so";
};

TEST_F(ServerTest, RegisteredServerIsCreatedFromAnotherLibrary) {
  ASSERT_EQ(register_server(), S_OK);
  EXPECT_EQ(read(server32(tnpComTest::CLSID_Counter)), kWindowsPath);
  EXPECT_FALSE(read(server32(tnpComTest::CLSID_Counter), "ThreadingModel").has_value());
  EXPECT_EQ(read(server32(tnpComTest::CLSID_Apartment), "ThreadingModel"), "Apartment");
  EXPECT_FALSE(read(server32(tnpComTest::CLSID_Hidden)).has_value()) << "internal classes stay unregistered";
  const std::string tl = "TypeLib\\" + tnpComTest::LIBID_tnpComTest.to_string() + "\\1.0";
  EXPECT_EQ(read(tl), "Test Type Library");
  EXPECT_EQ(read(tl + "\\0\\win32"), kWindowsPath);
  EXPECT_EQ(read("Interface\\" + tnpComTest::IID_ICounter.to_string() + "\\TypeLib"),
            tnpComTest::LIBID_tnpComTest.to_string());
  EXPECT_EQ(read("tnpComTest.Counter\\CLSID"), tnpComTest::CLSID_Counter.to_string());

  EXPECT_EQ(comtest::client_count_to(5), 5);
  EXPECT_EQ(comtest::client_failure_text("Unable to open key HKLM\\Software\\X"),
            "Unable to open key HKLM\\Software\\X");
  // Registering again replaces our own entries.
  EXPECT_EQ(register_server(), S_OK);

  // A constructor that fails makes the creation fail with its text, and the wrapper raises it.
  try {
    (void)tnpComTest::CoBroken::Create();
    FAIL();
  } catch (const ComError& e) {
    EXPECT_STREQ(e.what(), "Unable to initialize the helper object - unable to continue");
  }
  EXPECT_EQ(entry<DllCanUnloadNowFn>("DllCanUnloadNow")(), S_OK) << "the failed object is gone";
}

TEST_F(ServerTest, ClassObjectsAndUnloading) {
  auto get_class_object = entry<DllGetClassObjectFn>("DllGetClassObject");
  auto can_unload = entry<DllCanUnloadNowFn>("DllCanUnloadNow");
  EXPECT_EQ(can_unload(), S_OK);

  // The internal class has a factory, although no registry entry leads to it.
  ComPtr<IClassFactory> hidden_factory;
  ASSERT_EQ(get_class_object(&tnpComTest::CLSID_Hidden, &IID_IClassFactory, hidden_factory.put_void()), S_OK);
  ComPtr<tnpComTest::IHidden> hidden;
  ASSERT_EQ(hidden_factory->create_instance(nullptr, tnpComTest::IHidden::iid(), hidden.put_void()), S_OK);
  EXPECT_EQ(hidden->Secret(), "hidden");
  ASSERT_EQ(register_server(), S_OK);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Hidden, tnpComTest::IHidden::iid(), &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  (void)take_error_info();

  // A live object and a factory lock each keep the library loaded.
  EXPECT_EQ(can_unload(), S_FALSE);
  hidden.reset();
  EXPECT_EQ(can_unload(), S_OK);
  EXPECT_EQ(hidden_factory->lock_server(true), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  EXPECT_EQ(hidden_factory->lock_server(false), S_OK);
  EXPECT_EQ(can_unload(), S_OK);

  // The factory lacks the interface: E_NOINTERFACE; no factory for the class: a null result.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_class_object(&tnpComTest::CLSID_Counter, &tnpComTest::IID_ICounter, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  const Guid unknown = guid("{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(get_class_object(&unknown, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // Asking an object for an interface it lacks.
  ComPtr<tnpComTest::ICounter> counter;
  ASSERT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::ICounter::iid(), counter.put_void()), S_OK);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(counter->query_interface(tnpComTest::IHidden::iid(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::IHidden::iid(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ServerTest, UnregisteredClassFailsToCreate) {
  try {
    (void)tnpComTest::CoCounter::Create();
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.code(), REGDB_E_CLASSNOTREG);
    EXPECT_NE(std::string(e.what()).find(tnpComTest::CLSID_Counter.to_string()), std::string::npos) << e.what();
  }
  ASSERT_EQ(register_server(), S_OK);
  ASSERT_EQ(unregister_server(), S_OK);
  EXPECT_FALSE(read("CLSID\\" + tnpComTest::CLSID_Counter.to_string()).has_value());
  EXPECT_FALSE(read("TypeLib\\" + tnpComTest::LIBID_tnpComTest.to_string()).has_value());
  EXPECT_FALSE(read("tnpComTest.Counter").has_value());
  EXPECT_EQ(unregister_server(), S_OK) << "a second unregistration finds nothing to remove";
  EXPECT_THROW((void)tnpComTest::CoCounter::Create(), ComError);
}

TEST_F(ServerTest, EntriesOfWindowsProgramsAreNeitherReplacedNorLoaded) {
  // A Windows library of the same class, as a Wine prefix may hold.
  {
    std::ofstream dll(root_ / "drive_c" / "windows" / "system32" / "foreign.dll", std::ios::binary);
    dll << "MZ\x90\x00 not for this platform";
  }
  const std::string foreign = "C:\\windows\\system32\\FOREIGN.DLL";
  write(server32(tnpComTest::CLSID_Counter), foreign);

  // All or nothing: the registry keeps every byte, and the reason names the file and the class.
  const auto hive = [&] {
    std::ifstream in(root_ / "system.reg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = hive();
  EXPECT_EQ(register_server(), SELFREG_E_CLASS);
  auto info = take_error_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, kWindowsPath + ": the class Counter " + tnpComTest::CLSID_Counter.to_string() +
                                   " is registered by another program: " + foreign);
  EXPECT_EQ(hive(), before);
  EXPECT_FALSE(read(server32(tnpComTest::CLSID_Apartment)).has_value()) << "nothing of the server is written";

  void* out = nullptr;
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::ICounter::iid(), &out), REGDB_E_CLASSNOTREG);
  info = take_error_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_NE(info->description.find("Windows library"), std::string::npos) << info->description;
  // A program of the suite gets the class from the library it ships beside itself, whatever
  // the entry names.
  EXPECT_THROW((void)tnpComTest::CoCounter::Create(), ComError) << "this test program lies outside the machine";
  setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
  EXPECT_NO_THROW((void)tnpComTest::CoCounter::Create());
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::ICounter::iid(), &out), REGDB_E_CLASSNOTREG)
      << "creation by identifier alone still follows the registry";
  (void)take_error_info();
  unsetenv("TNP_PROGRAM_DIR");

  EXPECT_EQ(unregister_server(), S_OK);
  EXPECT_EQ(read(server32(tnpComTest::CLSID_Counter)), foreign) << "unregistration leaves it alone";
  EXPECT_FALSE(read(server32(tnpComTest::CLSID_Apartment)).has_value());
}

TEST_F(ServerTest, RealWinePrefixKeepsItsOwnClasses) {
  TNP_NEED_WINE_PREFIX();
  testing::copy_wine_registry(root_);
  reg_reset_cache();
  {
    std::ofstream dll(root_ / "drive_c" / "windows" / "system32" / "oleaut32.dll", std::ios::binary);
    dll << "MZ placeholder of a Windows library";
  }
  const Guid wine_class = guid("{0000002F-0000-0000-C000-000000000046}");
  ASSERT_EQ(read(server32(wine_class)), "C:\\windows\\system32\\oleaut32.dll");
  void* out = nullptr;
  EXPECT_EQ(create_instance(wine_class, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  (void)take_error_info();

  ASSERT_EQ(register_server(), S_OK);
  EXPECT_EQ(comtest::client_count_to(3), 3);
  ASSERT_EQ(unregister_server(), S_OK);
  EXPECT_EQ(read(server32(wine_class)), "C:\\windows\\system32\\oleaut32.dll");
  EXPECT_EQ(read(server32(wine_class), "ThreadingModel"), "Both");
  EXPECT_FALSE(read(server32(tnpComTest::CLSID_Counter)).has_value());
}

TEST_F(ServerTest, LibrariesOutsideTheMachineAreRefused) {
  // A drive the machine does not define, and a link out of the machine.
  write(server32(tnpComTest::CLSID_Counter), "Z:\\elsewhere\\server.so");
  void* out = nullptr;
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::ICounter::iid(), &out), REGDB_E_CLASSNOTREG);
  fs::create_symlink(TNP_COM_TEST_SERVER, bin_ / "linked.so");
  write(server32(tnpComTest::CLSID_Counter), "C:\\Program Files\\Tarnix Pro\\bin\\linked.so");
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::ICounter::iid(), &out), REGDB_E_CLASSNOTREG);
  write(server32(tnpComTest::CLSID_Counter), "C:\\Program Files\\Tarnix Pro\\bin\\missing.so");
  EXPECT_EQ(create_instance(tnpComTest::CLSID_Counter, tnpComTest::ICounter::iid(), &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  (void)take_error_info();

  // The build's own copy lies outside the machine: it cannot register itself there.
  void* outside = dlopen(TNP_COM_TEST_SERVER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(outside, nullptr);
  auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(outside, "DllRegisterServer"));
  EXPECT_EQ(reg(), E_FAIL);
  auto info = take_error_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_NE(info->description.find("not inside the machine"), std::string::npos);
  dlclose(outside);
}

// A registration that cannot be saved leaves the registry as it was and says where and why.
TEST_F(ServerTest, ARegistrationThatCannotBeSavedChangesNothing) {
  if (::getuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  write("CLSID\\{00000000-0000-0000-0000-00000000ABCD}", "unrelated");
  const auto hive = [&] {
    std::ifstream in(root_ / "system.reg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = hive();
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
  const HRESULT hr = register_server();
  fs::permissions(root_, fs::perms::owner_all);
  EXPECT_EQ(hr, E_FAIL);
  auto info = take_error_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->description.starts_with(kWindowsPath + ": ")) << info->description;
  EXPECT_EQ(hive(), before);
  reg_reset_cache();
  EXPECT_FALSE(read(server32(tnpComTest::CLSID_Counter)).has_value());
}

TEST_F(ServerTest, LetterCaseOfTheRegisteredPathIsIgnored) {
  write(server32(tnpComTest::CLSID_Counter), "c:\\PROGRAM FILES\\tarnix pro\\BIN\\TNPCOMTESTSERVER.SO");
  EXPECT_EQ(comtest::client_count_to(2), 2);
  // Our own entry in another letter case is replaced, not refused.
  EXPECT_EQ(register_server(), S_OK);
}

}  // namespace
}  // namespace platform::com
