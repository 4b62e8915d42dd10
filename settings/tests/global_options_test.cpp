// GlobalOptions through COM: created by class identifier from the registered server library,
// checked against the machine's registry files.
#include "platform/bus.h"
#include "platform/com/dispatch.h"
#include "platform/fonts.h"
#include "platform/system.h"
#include "settings/tests/settings_fixture.h"
#include "typelib/tnpSettings.h"

#include <sys/stat.h>

#include <cstdio>

namespace settings_testing {
namespace {

using platform::RegValue;
using platform::com::Variant;

std::string reg_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}
std::string reg_dword(std::uint32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "dword:%08x", v);
  return buf;
}

class GlobalOptionsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    register_server();
  }
  static Variant get(platform::com::IDispatch* o, const std::string& name) {
    return platform::com::invoke_by_name(o, name, platform::com::InvokeKind::PropertyGet);
  }
  static void put(platform::com::IDispatch* o, const std::string& name, Variant v) {
    Variant args[] = {std::move(v)};
    platform::com::invoke_by_name(o, name, platform::com::InvokeKind::PropertyPut, args);
  }
  static Variant call(platform::com::IDispatch* o, const std::string& name, std::vector<Variant> args = {}) {
    return platform::com::invoke_by_name(o, name, platform::com::InvokeKind::Method, args);
  }
  [[nodiscard]] std::string stored_literal(const std::string& name) const {
    const auto values = user_reg_values(kOptionsKey);
    const auto it = values.find(name);
    return it == values.end() ? "<missing>" : it->second;
  }
  [[nodiscard]] static std::string desktop() { return platform::special_folder(platform::kFolderDesktopDirectory) + "\\"; }
  [[nodiscard]] static std::string expected_font() {
    for (const char* f : {"Tahoma", "DejaVu Sans"})
      if (platform::font_installed(f)) return f;
    return "Sans Serif";
  }
};

enum class Kind { Text, Folder, Bool, Int, Password, Fixed, ReadOnly };

struct OptionCase {
  const char* member;
  const char* value_name;  // "" for options without a registry value
  Kind kind;
  const char* default_text;  // what a get answers when the value is missing
  Variant put;
  const char* after_put;  // what a get answers after the put
  std::string literal;    // the value line in user.reg after the put
};

TEST_F(GlobalOptionsTest, EveryOptionHasItsDefaultRegistryValueAndType) {
  auto options = tnpSettings::CoGlobalOptions::Create();
  const std::string base = kBase;
  const OptionCase cases[] = {
      {"WizardDir", "Wizard Directory", Kind::Folder, "", Variant::from_string("D:\\W"), "D:\\W\\", reg_text("D:\\W\\")},
      {"PluginDir", "Plugin Directory", Kind::Folder, "", Variant::from_string("C:\\P\\"), "C:\\P\\", reg_text("C:\\P\\")},
      {"BackupDir", "Backup Directory", Kind::Folder, "", Variant::from_string(""), "\\", reg_text("\\")},
      {"EasyPluginTemplateDir", "EzPlugsTemplate Directory", Kind::Folder, "", Variant::from_string("E"), "E\\", reg_text("E\\")},
      {"LogfileDir", "Logfile Directory", Kind::Folder, "", Variant::from_string("C:\\L"), "C:\\L\\", reg_text("C:\\L\\")},
      {"AllowDebugMessages", "Debug Messages", Kind::Bool, "False", Variant::from_bool(true), "True", reg_dword(1)},
      {"AllowMessages", "", Kind::Fixed, "True", Variant::from_bool(false), "True", ""},
      {"AllowWarningMessages", "Warning Messages", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"SafeMode", "Safe Mode", Kind::Bool, "False", Variant::from_bool(true), "True", reg_dword(1)},
      {"RecordModeConfirm", "RecMode Confirm", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"CachePlugins", "Cache Plugins", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"CacheWizards", "Cache Wizards", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"EditPluginCommand", "Edit Plugin Cmd", Kind::Text, "notepad.exe", Variant::from_string("wordpad.exe %1"), "wordpad.exe %1", reg_text("wordpad.exe %1")},
      {"LogfileLevel", "Logfile Level", Kind::Int, "1", Variant::from_i4(2), "2", reg_dword(2)},
      {"DisplayOnlyOSMatchingItems", "Display Only OS Match Plugins", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"DefaultUIFontName", "Default UI Font Name", Kind::Text, "Tahoma", Variant::from_string("Verdana"), "Verdana", reg_text("Verdana")},
      {"DefaultUIFontSize", "Default UI Font Size", Kind::Int, "8", Variant::from_i4(11), "11", reg_dword(11)},
      {"DisplayWarningMessagePlugins", "Display Sys Critical Plugins", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"BasePath", "", Kind::ReadOnly, kBase, {}, "", ""},
      {"DisplayTipOfDay", "TOD Display", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"TipOfDayNumber", "TOD Number", Kind::Int, "0", Variant::from_i4(17), "17", reg_dword(17)},
      {"RecordModeDir", "RecMode Directory", Kind::Folder, "", Variant::from_string("C:\\Rec"), "C:\\Rec\\", reg_text("C:\\Rec\\")},
      {"RegistryBasePath", "", Kind::ReadOnly, "Software\\Velmora Systems\\Tarnix Pro", {}, "", ""},
      {"UILanguageCode", "Language", Kind::Text, "EN", Variant::from_string("DE"), "DE", reg_text("DE")},
      {"SimpleTreeViewNavigation", "Simple TreeView Navigation", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"AutoUpd_AutoSelectUpdatedItems", "AutoUpd Auto Select Upd", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"AutoUpd_AutoSelectNewItems", "AutoUpd Auto Select New", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"AutoUpd_ShowPlugins", "AutoUpd Show Plugins", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"AutoUpd_ShowWizards", "AutoUpd Show Wizards", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"AutoUpd_ShowCurrentItems", "AutoUpd Show Current Items", Kind::Bool, "False", Variant::from_bool(true), "True", reg_dword(1)},
      {"AutoUpd_BasicView", "AutoUpd Basic View", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"AutoUpd_UserSite1", "AutoUpd User Site 1", Kind::Text, "", Variant::from_string("http://a.example/u.xml"), "http://a.example/u.xml", reg_text("http://a.example/u.xml")},
      {"AutoUpd_UserSite2", "AutoUpd User Site 2", Kind::Text, "", Variant::from_string("http://b.example/u.xml"), "http://b.example/u.xml", reg_text("http://b.example/u.xml")},
      {"AutoUpd_UseProxy", "AutoUpd Use Proxy", Kind::Bool, "False", Variant::from_bool(true), "True", reg_dword(1)},
      {"AutoUpd_ProxyServer", "AutoUpd Proxy Server", Kind::Text, "", Variant::from_string("proxy.example"), "proxy.example", reg_text("proxy.example")},
      {"AutoUpd_ProxyPort", "AutoUpd Proxy Port", Kind::Int, "0", Variant::from_i4(3128), "3128", reg_dword(3128)},
      {"AutoUpd_ProxyUsername", "AutoUpd Proxy Username", Kind::Text, "", Variant::from_string("anna"), "anna", reg_text("anna")},
      {"AutoUpd_ProxyPassword", "AutoUpd Proxy Password", Kind::Password, "", Variant::from_string("s3cret!"), "s3cret!", "hex:"},
      {"RegLoadUserWarning", "RegLoad User Warning", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"RegLoadMachineWarning", "RegLoad Machine Warning", Kind::Bool, "True", Variant::from_bool(false), "False", reg_dword(0)},
      {"BartPE_Active", "", Kind::ReadOnly, "False", {}, "", ""},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.member);
    const std::string name = c.value_name;
    if (!name.empty() && value(platform::HKEY_CURRENT_USER, kOptionsKey, name))
      delete_value(platform::HKEY_CURRENT_USER, kOptionsKey, name);
    EXPECT_EQ(platform::com::to_string(get(options.get(), c.member)), c.default_text);
    if (c.kind == Kind::ReadOnly) {
      EXPECT_THROW(put(options.get(), c.member, Variant::from_string("x")), platform::com::ComError);
      continue;
    }
    put(options.get(), c.member, c.put);
    EXPECT_EQ(platform::com::to_string(get(options.get(), c.member)), c.after_put);
    if (c.kind == Kind::Fixed) continue;
    const std::string literal = stored_literal(name);
    if (c.kind == Kind::Password) {
      EXPECT_EQ(literal.rfind("hex:", 0), 0u) << literal;
      EXPECT_EQ(testsupport::TempMachine::read(machine_.root() / "user.reg").find("s3cret"), std::string::npos);
    } else {
      EXPECT_EQ(literal, c.literal);
    }
  }

  // The three methods: the mailbox, and the reset that writes the factory values again.
  call(options.get(), "ItemInfoPush", {Variant::from_string("C:\\plugins\\a.tnp")});
  EXPECT_EQ(stored_literal("Item Info PoP"), reg_text("C:\\plugins\\a.tnp"));
  EXPECT_EQ(platform::com::to_string(call(options.get(), "ItemInfoPop")), "C:\\plugins\\a.tnp");
  EXPECT_EQ(platform::com::to_string(call(options.get(), "ItemInfoPop")), "");
  EXPECT_EQ(stored_literal("Item Info PoP"), reg_text(""));
  call(options.get(), "ResetConfiguration");
  EXPECT_EQ(stored_literal("Plugin Directory"), reg_text(base + "plugins\\"));
  EXPECT_EQ(stored_literal("Safe Mode"), reg_dword(0));
  EXPECT_EQ(stored_literal("AutoUpd Proxy Password"), reg_text(""));
  EXPECT_EQ(stored_literal("Language"), reg_text("DE")) << "the reset keeps the language";
  EXPECT_EQ(stored_literal("RegLoad User Warning"), reg_dword(0));
}

TEST_F(GlobalOptionsTest, FirstUseWritesExactlyTheDefaultConfiguration) {
  auto options = tnpSettings::CoGlobalOptions::Create();
  const std::string base = kBase;
  const std::map<std::string, std::string> expected = {
      {"Plugin Directory", reg_text(base + "plugins\\")},
      {"Wizard Directory", reg_text(base + "wizards\\")},
      {"Backup Directory", reg_text(base + "backup\\")},
      {"EzPlugsTemplate Directory", reg_text(base + "ezplugins\\")},
      {"Logfile Directory", reg_text(base + "logs\\")},
      {"RecMode Directory", reg_text(desktop())},
      {"Edit Plugin Cmd", reg_text("notepad.exe")},
      {"Default UI Font Name", reg_text(expected_font())},
      {"Safe Mode", reg_dword(0)},
      {"Debug Messages", reg_dword(0)},
      {"Warning Messages", reg_dword(1)},
      {"RecMode Confirm", reg_dword(1)},
      {"Cache Plugins", reg_dword(1)},
      {"Cache Wizards", reg_dword(1)},
      {"Display Sys Critical Plugins", reg_dword(1)},
      {"Display Only OS Match Plugins", reg_dword(1)},
      {"Logfile Level", reg_dword(1)},
      {"Default UI Font Size", reg_dword(8)},
      {"TOD Display", reg_dword(1)},
      {"TOD Number", reg_dword(0)},
      {"Simple TreeView Navigation", reg_dword(1)},
      {"AutoUpd Auto Select Upd", reg_dword(1)},
      {"AutoUpd Auto Select New", reg_dword(1)},
      {"AutoUpd Show Plugins", reg_dword(1)},
      {"AutoUpd Show Wizards", reg_dword(1)},
      {"AutoUpd Show Current Items", reg_dword(0)},
      {"AutoUpd Basic View", reg_dword(1)},
      {"AutoUpd User Site 1", reg_text("")},
      {"AutoUpd User Site 2", reg_text("")},
      {"AutoUpd Use Proxy", reg_dword(0)},
      {"AutoUpd Proxy Server", reg_text("")},
      {"AutoUpd Proxy Port", reg_dword(0)},
      {"AutoUpd Proxy Username", reg_text("")},
      {"AutoUpd Proxy Password", reg_text("")},
  };
  EXPECT_EQ(user_reg_values(kOptionsKey), expected);
  EXPECT_EQ(desktop(), "C:\\users\\User\\Desktop\\");
  EXPECT_FALSE(value(platform::HKEY_LOCAL_MACHINE, kOptionsKey, "BartPE Active"));
}

TEST_F(GlobalOptionsTest, AMissingPluginFolderResetsAtTheNextCreationAndKeepsTheUsersOwnValues) {
  auto first = tnpSettings::CoGlobalOptions::Create();
  first->set_SafeMode(true);
  first->set_UILanguageCode("DE");
  first->set_RegLoadMachineWarning(false);
  first->set_LogfileLevel(3);
  first->ItemInfoPush("C:\\x.tnw");
  // A second object with the folder set writes nothing.
  auto second = tnpSettings::CoGlobalOptions::Create();
  EXPECT_TRUE(second->SafeMode());
  EXPECT_EQ(second->LogfileLevel(), 3);

  delete_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Plugin Directory");
  auto third = tnpSettings::CoGlobalOptions::Create();
  EXPECT_EQ(third->PluginDir(), std::string(kBase) + "plugins\\");
  EXPECT_FALSE(third->SafeMode());
  EXPECT_EQ(third->LogfileLevel(), 1);
  EXPECT_EQ(third->UILanguageCode(), "DE");
  EXPECT_FALSE(third->RegLoadMachineWarning());
  EXPECT_EQ(third->ItemInfoPop(), "C:\\x.tnw");
}

TEST_F(GlobalOptionsTest, StoredValuesReadByTheRegistryRules) {
  auto options = tnpSettings::CoGlobalOptions::Create();
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Debug Messages", RegValue::from_dword(2));
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Logfile Level", RegValue::from_dword(5));
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "TOD Number", RegValue::from_string("12"));
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Edit Plugin Cmd", RegValue::from_dword(1));
  EXPECT_FALSE(options->AllowDebugMessages()) << "only a stored 1 is true";
  EXPECT_EQ(options->LogfileLevel(), 5);
  EXPECT_EQ(options->TipOfDayNumber(), 0) << "a text is not an integer: the default";
  EXPECT_EQ(options->EditPluginCommand(), "notepad.exe") << "an integer is not a text: the default";
  // A Boolean put stores 1 for any true automation Boolean.
  Variant args[] = {Variant::from_i4(-1)};
  platform::com::invoke_by_name(options.get(), "safemode", platform::com::InvokeKind::PropertyPut, args);
  EXPECT_EQ(stored_literal("Safe Mode"), reg_dword(1));
}

TEST_F(GlobalOptionsTest, BartPEFlagIsTheExactTextOneUnderTheMachineKey) {
  auto options = tnpSettings::CoGlobalOptions::Create();
  EXPECT_FALSE(options->BartPE_Active());
  platform::RegKey k;
  EXPECT_NE(platform::reg_open_key(platform::HKEY_LOCAL_MACHINE, "Software\\Velmora Systems", platform::kKeyRead, k),
            platform::kErrorSuccess)
      << "asking for the flag creates no key under HKEY_LOCAL_MACHINE";
  struct Case {
    RegValue stored;
    bool active;
  } cases[] = {
      {RegValue::from_string("1"), true},
      {RegValue::from_string("1 "), false},
      {RegValue::from_string("0"), false},
      {RegValue::from_string("yes"), false},
      {RegValue::from_dword(1), false},
  };
  for (const Case& c : cases) {
    set_value(platform::HKEY_LOCAL_MACHINE, kOptionsKey, "BartPE Active", c.stored);
    EXPECT_EQ(options->BartPE_Active(), c.active) << c.stored.as_string();
  }
  EXPECT_EQ(user_reg_values(kOptionsKey).count("BartPE Active"), 0u);
}

TEST_F(GlobalOptionsTest, ProxyPasswordIsStoredEncryptedForTheUser) {
  const std::string debug_file = (machine_.outside() / "debug.txt").string();
  setenv("TNP_DEBUG_FILE", debug_file.c_str(), 1);
  auto options = tnpSettings::CoGlobalOptions::Create();
  const std::string password = "pa55-w\xC3\xB6rd";
  options->set_AutoUpd_ProxyPassword(password);
  const auto stored = value(platform::HKEY_CURRENT_USER, kOptionsKey, "AutoUpd Proxy Password");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, platform::kRegBinary);
  const std::string bytes(stored->data.begin(), stored->data.end());
  EXPECT_EQ(bytes.find("pa55"), std::string::npos);
  EXPECT_EQ(password.size() + 45, stored->data.size()) << "header, nonce and MAC";
  EXPECT_EQ(options->AutoUpd_ProxyPassword(), password);
  EXPECT_EQ(tnpSettings::CoGlobalOptions::Create()->AutoUpd_ProxyPassword(), password) << "another object reads it";
  // Each put seals anew.
  options->set_AutoUpd_ProxyPassword(password);
  EXPECT_NE(value(platform::HKEY_CURRENT_USER, kOptionsKey, "AutoUpd Proxy Password")->data, stored->data);

  // The key: owner-only, in the user's configuration folder, outside the machine.
  const fs::path key = machine_.outside() / "config" / "tarnix-pro" / "user-data.key";
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Changed data, or a key that is gone, gives an empty password and a trace without it.
  std::vector<std::uint8_t> changed = stored->data;
  changed.back() ^= 1;
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "AutoUpd Proxy Password", RegValue::from_binary(changed));
  EXPECT_EQ(options->AutoUpd_ProxyPassword(), "");
  options->set_AutoUpd_ProxyPassword(password);
  fs::remove(key);
  EXPECT_EQ(options->AutoUpd_ProxyPassword(), "");
  const std::string trace = testsupport::TempMachine::read(debug_file);
  EXPECT_NE(trace.find("proxy password"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("pa55"), std::string::npos);
  unsetenv("TNP_DEBUG_FILE");

  // A clear text from an older installation is answered as it stands until the next put.
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "AutoUpd Proxy Password", RegValue::from_string("old"));
  EXPECT_EQ(options->AutoUpd_ProxyPassword(), "old");
  options->set_AutoUpd_ProxyPassword("new");
  EXPECT_EQ(value(platform::HKEY_CURRENT_USER, kOptionsKey, "AutoUpd Proxy Password")->type, platform::kRegBinary);
  EXPECT_EQ(options->AutoUpd_ProxyPassword(), "new");
  options->set_AutoUpd_ProxyPassword("");
  EXPECT_EQ(stored_literal("AutoUpd Proxy Password"), reg_text(""));
}

// The suite's mutex is a lock file in the bus folder; the process holds one handle on it.
TEST_F(GlobalOptionsTest, TheNamedMutexIsOpenedOncePerProcess) {
  auto handles = [&] {
    int n = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const fs::path target = fs::read_symlink(fd.path(), ec);
      if (!ec && target.string().find((machine_.outside() / "run").string()) == 0 &&
          target.filename().string().rfind("mutex-", 0) == 0)
        ++n;
    }
    return n;
  };
  {
    auto a = tnpSettings::CoGlobalOptions::Create();
    auto b = tnpSettings::CoGlobalOptions::Create();
    auto c = tnpSettings::CoGlobalOptions::Create();
    EXPECT_EQ(handles(), 1);
  }
  EXPECT_EQ(handles(), 1) << "kept open after the objects are gone";
  bool existed = false;
  auto other = platform::NamedMutex::open("TarnixPro7OptionsMutex", &existed);
  EXPECT_TRUE(other);
  EXPECT_TRUE(existed);
}

TEST_F(GlobalOptionsTest, RegistrationRecordsTheFourClassesAndTheTypeLibrary) {
  const std::string library = std::string(kBase) + "bin\\libtnpSettings.so";
  for (const auto& clsid : {tnpSettings::CLSID_GlobalOptions, tnpSettings::CLSID_ExternalPrograms,
                            tnpSettings::CLSID_Executer, tnpSettings::CLSID_Favorites}) {
    const std::string key = "CLSID\\" + clsid.to_string() + "\\InprocServer32";
    EXPECT_EQ(value(platform::HKEY_CLASSES_ROOT, key, "")->as_string(), library);
    EXPECT_EQ(value(platform::HKEY_CLASSES_ROOT, key, "ThreadingModel")->as_string(), "Apartment");
  }
  EXPECT_EQ(value(platform::HKEY_CLASSES_ROOT, "CLSID\\" + tnpSettings::CLSID_GlobalOptions.to_string(), "")->as_string(),
            "GlobalOptions Object");
  const std::string tl = "TypeLib\\" + tnpSettings::LIBID_tnpSettings.to_string() + "\\7.0";
  EXPECT_EQ(value(platform::HKEY_CLASSES_ROOT, tl, "")->as_string(), "Norvane tnpSettings Library");

  void* handle = dlopen((base_ / "bin" / "libtnpSettings.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  auto unreg = reinterpret_cast<platform::com::DllUnregisterServerFn>(dlsym(handle, "DllUnregisterServer"));
  ASSERT_EQ(unreg(), platform::com::S_OK);
  EXPECT_THROW((void)tnpSettings::CoFavorites::Create(), platform::com::ComError);
}

}  // namespace
}  // namespace settings_testing
