#include "engine/Plugin.h"

#include "engine/TarnixException.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/com/dispatch.h"
#include "platform/registry/regf_create.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/ui/script.h"
#include "testsupport/fake_global_options.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine_test::InstalledOptions;
using engine_test::TestMachine;
using platform::com::Variant;

// The options of the plugin object as the settings library gives them by default.
platform::com::ComPtr<testsupport::FakeGlobalOptions> DefaultPluginOptions() {
  auto options = platform::com::make_object<testsupport::FakeGlobalOptions>();
  options->texts["PluginDir"] = "C:\\Plugins\\";
  options->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
  options->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
  options->texts["BackupDir"] = "C:\\Backup\\";
  options->flags["AllowWarningMessages"] = true;
  options->texts["EditPluginCommand"] = "C:\\windows\\notepad.exe";
  return options;
}

std::string Header(int type, const std::string& extra = {}) {
  return "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"" + std::to_string(type) +
         "\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"Test plugin\"\r\n\"UIPATH\"=\"\\Tests\\\"\r\n"
         "\"LANGUAGE\"=\"VBScript\"\r\n" +
         extra + "\r\n";
}

class PluginTest : public ::testing::Test {
 protected:
  PluginTest() {
    machine.MakeFolder("C:\\Logs");
    machine.MakeFolder("C:\\Backup");
    machine.MakeFolder("C:\\Plugins");
    options.data->LogfileDir = "C:\\Logs\\";
    options.data->LogfileLevel = 2;
    pluginOptions->numbers["LogfileLevel"] = 2;
    SetPluginScriptTimeout(1000);
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  ~PluginTest() override {
    SetPluginHiveDialogs({});
    SetScriptObjectFactory(nullptr);
    SetPluginScriptTimeout(40000);
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }

  // Writes the plugin to C:\Plugins\<name> and answers its path.
  std::string Plugin(const std::string& name, const std::string& text) {
    const std::string path = "C:\\Plugins\\" + name;
    machine.Write(path, text);
    return path;
  }
  // The failure text of a call.
  template <class F>
  static std::string Failure(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }
  static std::optional<std::string> ReadString(platform::RegRoot root, const std::string& key, const std::string& name) {
    platform::RegKey k;
    if (platform::reg_open_key(root, key, platform::kKeyRead, k) != platform::kErrorSuccess) return std::nullopt;
    platform::RegValue v;
    if (platform::reg_query_value(k, name, v) != platform::kErrorSuccess) return std::nullopt;
    if (v.type == platform::kRegDword) return std::to_string(*v.as_dword());
    return v.as_string();
  }
  static void WriteString(platform::RegRoot root, const std::string& key, const std::string& name,
                          const std::string& value) {
    platform::RegKey k;
    ASSERT_EQ(platform::reg_create_key(root, key, platform::kKeyAllAccess, k), platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(k, name, platform::RegValue::from_string(value)), platform::kErrorSuccess);
  }
  std::string Log() const { return machine.Exists("C:\\Logs\\tnp.log") ? machine.Read("C:\\Logs\\tnp.log") : ""; }
  std::vector<std::string> ShownKinds() const {
    std::vector<std::string> kinds;
    for (const auto& item : platform::ui::shown()) kinds.push_back(item.kind);
    return kinds;
  }

  TestMachine machine;
  InstalledOptions options;
  platform::com::ComPtr<testsupport::FakeGlobalOptions> pluginOptions = DefaultPluginOptions();
};

// Every element kind of the fixture: initialise reads the machine's value, apply writes the
// element back, with the record text and the log lines; unload runs.
TEST_F(PluginTest, FixturePluginsRunEndToEnd) {
  struct Case {
    const char* file;
    const char* name;
    const char* stored;    // in the machine before initialising
    Variant shown;         // element 1 after initialising
    Variant edited;        // what the user sets before applying
    const char* written;   // in the machine after applying
    const char* recorded;  // record line of the change
  };
  const Case cases[] = {
      {"kind1-editall.plugin", "editall", "old text", Variant::from_string("old text"),
       Variant::from_string("new text"), "new text", "\"editall\"=\"new text\""},
      {"kind2-editnumber.plugin", "editnumber", nullptr, Variant(), Variant::from_i4(42), "42",
       "\"editnumber\"=dword:0000002A"},
      {"kind3-editfile.plugin", "editfile", "C:\\a.txt", Variant::from_string("C:\\a.txt"),
       Variant::from_string("C:\\b.txt"), "C:\\b.txt", "\"editfile\"=\"C:\\\\b.txt\""},
      {"kind4-editfolder.plugin", "editfolder", "C:\\windows", Variant::from_string("C:\\windows"),
       Variant::from_string("C:\\temp"), "C:\\temp", "\"editfolder\"=\"C:\\\\temp\""},
      {"kind5-button.plugin", "button", nullptr, Variant::from_string("Press"), Variant::from_string("Press"),
       "pressed", "\"button\"=\"pressed\""},
      {"kind6-checkbox.plugin", "checkbox", nullptr, Variant::from_bool(false), Variant::from_bool(true), "1",
       "\"checkbox\"=dword:00000001"},
      // A string "1" from the registry equals the literal 1, as on Windows: the box shows checked.
      {"kind6-checkbox.plugin", "checkbox", "1", Variant::from_bool(true), Variant::from_bool(false), "0",
       "\"checkbox\"=dword:00000000"},
      {"kind7-radiobutton.plugin", "radiobutton", nullptr, Variant(), Variant::from_i4(2), "2",
       "\"radiobutton\"=dword:00000002"},
      {"kind8-listbox.plugin", "listbox", "second", Variant::from_string("second"), Variant::from_string("first"),
       "first", "\"listbox\"=\"first\""},
      {"kind9-checkedlistbox.plugin", "checkedlistbox", "first", Variant::from_string("first"),
       Variant::from_string("second"), "second", "\"checkedlistbox\"=\"second\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = "C:\\Plugins\\" + std::string(c.file);
    machine.Write(path, TestMachine::read(std::filesystem::path(TNP_SOURCE_DIR "/testdata/plugins") / c.file));
    if (c.stored) WriteString(platform::HKEY_CURRENT_USER, "Software\\Fixture", c.name, c.stored);

    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    plugin->put_RecordMode(true);
    ASSERT_TRUE(plugin->get_RecordMode());
    plugin->Load(c.file);  // a bare name is looked for in the plugin folder
    EXPECT_EQ(plugin->get_FileName(), path);
    ASSERT_TRUE(plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()));
    EXPECT_FALSE(plugin->get_Disabled());
    EXPECT_EQ(platform::com::to_string(plugin->GetUIElement(1)), platform::com::to_string(c.shown));
    plugin->SetUIElement(1, c.edited);
    ASSERT_TRUE(plugin->Exec(tnpEngine::pexecApply, Variant::from_i4(0), Variant::from_i4(3)));
    EXPECT_EQ(ReadString(platform::HKEY_CURRENT_USER, "Software\\Fixture", c.name), c.written);
    EXPECT_NE(plugin->get_RecordModeBuffer().find(c.recorded), std::string::npos) << plugin->get_RecordModeBuffer();
    EXPECT_NE(Log().find("PLUGIN APPLY..: Fixture\\Kinds\\Kind " + std::string(c.name) + " [" + path + "]"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(plugin->Exec(tnpEngine::pexecUnload, Variant(), Variant()));
  }
  EXPECT_NE(Log().find("ACTION....: "), std::string::npos) << Log();
}

// The six-line error text: the file line is the error's body line + the line where the body
// starts; for a syntax error at load and a run-time error in an event.
TEST_F(PluginTest, ScriptErrorsGiveTheErrorTextWithTheFileLine) {
  // Header: 6 lines and the blank separator, so body line 1 is file line 8.
  const std::string syntax = Plugin("syntax.plugin", Header(1) + "' one\r\n' two\r\nIf Then Else\r\n");
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  const std::string loadError = Failure([&] { plugin->Load(syntax); });
  EXPECT_EQ(loadError.find("A failure has occurred in the plugin \"Test plugin\".\r\n\r\nLine 10, Column "), 0u)
      << loadError;
  EXPECT_NE(loadError.find("\r\nSourcecode: If Then Else\r\n\r\nError Code "), std::string::npos) << loadError;
  EXPECT_NE(loadError.find("\r\nError Desc: "), std::string::npos);
  EXPECT_NE(loadError.find("\r\n\r\nThe plugin has been shut down and disabled."), std::string::npos);
  EXPECT_TRUE(plugin->get_Disabled());
  EXPECT_TRUE(plugin->get_Error());
  // In error, every event is refused with the statement named.
  EXPECT_NE(Failure([&] { (void)plugin->Exec(tnpEngine::pexecUnload, Variant(), Variant()); })
                .find("unable to execute \"Call Plugin_Terminate\""),
            std::string::npos);

  const std::string runtime = Plugin("runtime.plugin", Header(1) + "Sub Plugin_Initialize()\r\n  x = 1 / 0\r\nEnd Sub\r\n"
                                                                   "Sub Plugin_Apply(a, b)\r\nEnd Sub\r\n");
  plugin->Load(runtime);
  EXPECT_FALSE(plugin->get_Error()) << "a load resets the error state";
  const std::string runError = Failure([&] { (void)plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()); });
  EXPECT_NE(runError.find("Line 9, Column "), std::string::npos) << runError;
  EXPECT_NE(runError.find("Sourcecode:   x = 1 / 0"), std::string::npos) << runError;
  EXPECT_NE(runError.find("Error Code 11:"), std::string::npos) << runError;
  EXPECT_NE(runError.find("Error Desc: Division by zero"), std::string::npos) << runError;
  EXPECT_TRUE(plugin->get_Disabled() && plugin->get_Error());

  // A failing apply writes the PLUGIN ERROR line; Plugin_Checkdata is refused.
  const std::string failing = Plugin("failing.plugin", Header(1) + "Sub Plugin_Apply(a, b)\r\n  Err.Raise 5\r\nEnd Sub\r\n");
  plugin->Load(failing);
  EXPECT_NE(Failure([&] { (void)plugin->Exec(tnpEngine::pexecApply, Variant::from_i4(1), Variant::from_i4(2)); }),
            "(no failure)");
  EXPECT_NE(Log().find("PLUGIN ERROR..: " + failing), std::string::npos) << Log();
  plugin->Load(failing);
  EXPECT_NE(Failure([&] { (void)plugin->Exec(tnpEngine::pexecCheck, Variant(), Variant()); })
                .find("Error Desc: Plugin_Checkdata() event no longer supported!"),
            std::string::npos);
  EXPECT_TRUE(plugin->get_Disabled() && plugin->get_Error());

  // A file without LANGUAGE: the control refuses the empty name.
  const std::string nolang =
      Plugin("nolang.plugin", "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"1\"\r\n\"COUNT\"=\"1\"\r\n"
                              "\"NAME\"=\"No language\"\r\n\"UIPATH\"=\"X\"\r\n\r\nx = 1\r\n");
  const std::string langError = Failure([&] { plugin->Load(nolang); });
  EXPECT_EQ(langError.find("A failure has occurred in the plugin \"No language\"."), 0u) << langError;
  EXPECT_TRUE(plugin->get_Disabled() && plugin->get_Error());
}

// Apply parameters reach the statement only as integers; a text is refused, not run.
TEST_F(PluginTest, ApplyParametersAreIntegers) {
  const std::string path = Plugin("params.plugin", Header(1) + "Sub Plugin_Apply(a, b)\r\n  SetUIElement 1, a * 10 + b\r\nEnd Sub\r\n");
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  plugin->Load(path);
  EXPECT_EQ(plugin->get_PluginCode(), "Sub Plugin_Apply(a, b)\r\n  SetUIElement 1, a * 10 + b\r\nEnd Sub");
  ASSERT_TRUE(plugin->Exec(tnpEngine::pexecApply, Variant::from_string("4"), Variant::from_i4(3)));
  EXPECT_EQ(platform::com::to_i4(plugin->GetUIElement(1)), 43);
  plugin->Load(path);
  EXPECT_NE(Failure([&] {
              (void)plugin->Exec(tnpEngine::pexecApply, Variant::from_string("0):SetUIElement 1,\"x\"'"),
                                 Variant::from_i4(0));
            }),
            "(no failure)");
  EXPECT_NE(platform::com::to_string(plugin->GetUIElement(1)), "x");
}

// An OS string that does not fit disables the plugin without running its code or asking.
TEST_F(PluginTest, OSMismatchDisablesWithoutRunningCode) {
  const std::string path = Plugin("os.plugin", Header(1, "\"OSVERSION\"=\"1000000\"\r\n\"WARNING\"=\"1\"\r\n") +
                                                   "Sub Plugin_Initialize()\r\n  SetUIElement 1, \"ran\"\r\nEnd Sub\r\n");
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  plugin->Load(path);
  EXPECT_TRUE(plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()));
  EXPECT_TRUE(plugin->get_Disabled());
  EXPECT_FALSE(plugin->get_Error());
  EXPECT_TRUE(plugin->GetUIElement(1).is_empty());
  EXPECT_TRUE(platform::ui::shown().empty()) << "no warning question";
  // Disabled events still succeed, and the apply line is still written.
  EXPECT_TRUE(plugin->Exec(tnpEngine::pexecApply, Variant::from_i4(0), Variant::from_i4(0)));
  EXPECT_NE(Log().find("PLUGIN APPLY..: Tests\\Test plugin [" + path + "]"), std::string::npos) << Log();
}

// The warning question after initialising: Yes keeps the plugin, No disables it, and with the
// option off nothing is asked.
TEST_F(PluginTest, WarningQuestion) {
  struct Case {
    const char* warning;
    bool allow;
    const char* answer;
    bool disabled;
    bool asked;
  };
  const Case cases[] = {
      {"1", true, "yes", false, true},
      {"1", true, "no", true, true},
      {"Own warning text", true, "no", true, true},
      {"1", false, "no", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.warning) + " " + c.answer);
    pluginOptions->flags["AllowWarningMessages"] = c.allow;
    platform::ui::set_script({c.answer});
    platform::ui::clear_shown();
    const std::string path =
        Plugin("warn.plugin", Header(6, "\"WARNING\"=\"" + std::string(c.warning) + "\"\r\n") +
                                  "Sub Plugin_Initialize()\r\n  SetUIElement 1, \"ran\"\r\nEnd Sub\r\n");
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    plugin->Load(path);
    EXPECT_TRUE(plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()));
    EXPECT_EQ(platform::com::to_string(plugin->GetUIElement(1)), "ran") << "the code runs before the question";
    EXPECT_EQ(plugin->get_Disabled(), c.disabled);
    const auto shown = platform::ui::shown();
    ASSERT_EQ(shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(shown[0].kind, "box warning yes-no");
      const std::string expected =
          (std::string(c.warning) == "1"
               ? std::string("Warning! This plugin changes important system setting that, used incorrectly, can "
                             "have negative effects on your computer. It is highly recommended that only advanced "
                             "users use this plugin.")
               : std::string(c.warning)) +
          "\r\n\r\nDo you want to activate the plugin? Press \"No\" to disable the plugin so it will not change "
          "anything on your system. You can still view it safely in this case.";
      EXPECT_EQ(shown[0].text, expected);
      EXPECT_EQ(plugin->get_WarningMessage(), expected);
    }
  }
}

// Record mode: the put switches over; with confirmation on, No keeps it off.
TEST_F(PluginTest, RecordModeSwitchesOver) {
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  plugin->put_RecordMode(false);  // the value is not looked at
  EXPECT_TRUE(plugin->get_RecordMode());
  plugin->put_RecordMode(true);
  EXPECT_FALSE(plugin->get_RecordMode());
  pluginOptions->flags["RecordModeConfirm"] = true;
  platform::ui::set_script({"no", "yes"});
  plugin->put_RecordMode(true);
  EXPECT_FALSE(plugin->get_RecordMode());
  plugin->put_RecordMode(true);
  EXPECT_TRUE(plugin->get_RecordMode());
  ASSERT_EQ(platform::ui::shown().size(), 2u);
  EXPECT_EQ(platform::ui::shown()[0].text.find("You are about to activate Record Mode."), 0u);
  EXPECT_NE(platform::ui::shown()[0].text.find("\r\n\r\nAre you sure you want to start recording now?"), std::string::npos);
}

// A user hive (a regf file made here) loaded through the plugin object: the plugin's change to
// HKEY_CURRENT_USER lands in the file, not in the machine's own registry; the last reference
// unloads it.
TEST_F(PluginTest, UserHiveTakesThePluginsChanges) {
  machine.MakeFolder("C:\\Other");
  const std::filesystem::path hive = machine.Host("C:\\Other\\NTUSER.DAT");
  std::string error;
  ASSERT_TRUE(platform::create_empty_regf(hive, error)) << error;
  SetPluginHiveDialogs({[] { return std::optional<std::string>("C:\\Other\\NTUSER.DAT"); }, nullptr});
  pluginOptions->flags["RegLoadUserWarning"] = true;

  const std::string path = Plugin("user.plugin", Header(1) + "Sub Plugin_Apply(a, b)\r\n"
                                                             "  RegWriteValue \"HKCU\\Software\\Redirected\\V\", \"into the hive\", 1\r\n"
                                                             "End Sub\r\n");
  {
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    ASSERT_TRUE(plugin->RegLoadUserStart()) << (platform::ui::shown().empty() ? "" : platform::ui::shown()[0].text);
    EXPECT_TRUE(plugin->get_RegLoadUser());
    ASSERT_EQ(platform::ui::shown().size(), 1u);
    EXPECT_EQ(platform::ui::shown()[0].text.find("The user registry file <C:\\Other\\NTUSER.DAT> has been loaded"), 0u);
    plugin->Load(path);
    ASSERT_TRUE(plugin->Exec(tnpEngine::pexecApply, Variant::from_i4(0), Variant::from_i4(0)));
    EXPECT_TRUE(plugin->get_RegUserChanged());
  }
  EXPECT_FALSE(ReadString(platform::HKEY_CURRENT_USER, "Software\\Redirected", "V").has_value());
  EXPECT_NE(Log().find("Starting user registry loading using file..: C:\\Other\\NTUSER.DAT\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("User registry loading stopped\r\n"), std::string::npos) << Log();
  EXPECT_TRUE(platform::reg_mounts().empty()) << "the last reference unloaded the user hive";
  platform::reg_reset_cache();
  ASSERT_EQ(platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, "Check", machine.Host("C:\\Other\\NTUSER.DAT").string()), platform::kErrorSuccess);
  EXPECT_EQ(ReadString(platform::HKEY_LOCAL_MACHINE, "Check\\Software\\Redirected", "V"), "into the hive");
  EXPECT_EQ(platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, "Check"), platform::kErrorSuccess);
}

// A SOFTWARE and SYSTEM pair: HKEY_LOCAL_MACHINE changes land in the software file; the hives
// stay loaded after the object goes, until a stop unloads them.
TEST_F(PluginTest, MachineHivesTakeThePluginsChanges) {
  machine.MakeFolder("C:\\Offline");
  std::string error;
  ASSERT_TRUE(platform::create_empty_regf(machine.Host("C:\\Offline\\software"), error)) << error;
  ASSERT_TRUE(platform::create_empty_regf(machine.Host("C:\\Offline\\system"), error)) << error;
  SetPluginHiveDialogs({nullptr, [] {
                          return std::optional<std::pair<std::string, std::string>>(
                              {"C:\\Offline\\software", "C:\\Offline\\system"});
                        }});
  const std::string path = Plugin("machine.plugin", Header(1) + "Sub Plugin_Apply(a, b)\r\n"
                                                                "  RegWriteValue \"HKLM\\Software\\Offline\\V\", \"offline\", 1\r\n"
                                                                "End Sub\r\n");
  {
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    ASSERT_TRUE(plugin->RegLoadMachineStart()) << (platform::ui::shown().empty() ? "" : platform::ui::shown()[0].text);
    EXPECT_TRUE(plugin->get_RegLoadMachine());
    EXPECT_TRUE(platform::ui::shown().empty()) << "the success box is off";
    plugin->Load(path);
    ASSERT_TRUE(plugin->Exec(tnpEngine::pexecApply, Variant::from_i4(0), Variant::from_i4(0)));
  }
  EXPECT_FALSE(ReadString(platform::HKEY_LOCAL_MACHINE, "Software\\Offline", "V").has_value());
  EXPECT_EQ(platform::reg_mounts().size(), 2u) << "computer hives stay loaded";
  {
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    EXPECT_TRUE(plugin->RegLoadMachineCheckOrphan());
    ASSERT_EQ(platform::ui::shown().size(), 1u);
    EXPECT_EQ(platform::ui::shown()[0].text,
              "Tarnix Pro found a computer registry file still loaded to HKEY_LOCAL_MACHINE.\r\n\r\n"
              "This file has been automatically unloaded.");
  }
  EXPECT_TRUE(platform::reg_mounts().empty());
  ASSERT_EQ(platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, "Check", machine.Host("C:\\Offline\\software").string()), platform::kErrorSuccess);
  EXPECT_EQ(ReadString(platform::HKEY_LOCAL_MACHINE, "Check\\Offline", "V"), "offline");
  EXPECT_EQ(platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, "Check"), platform::kErrorSuccess);
}

// A process that ended with a user hive loaded: the next object's orphan check unloads it and
// says so; with nothing loaded it answers false and shows nothing.
TEST_F(PluginTest, OrphanCheckAfterAProcessLeftAHiveLoaded) {
  machine.MakeFolder("C:\\Other");
  std::string error;
  ASSERT_TRUE(platform::create_empty_regf(machine.Host("C:\\Other\\NTUSER.DAT"), error)) << error;
  {
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    EXPECT_FALSE(plugin->RegLoadUserCheckOrphan());
    EXPECT_TRUE(platform::ui::shown().empty());
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetPluginHiveDialogs({[] { return std::optional<std::string>("C:\\Other\\NTUSER.DAT"); }, nullptr});
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    ::_exit(plugin->RegLoadUserStart() ? 0 : 1);  // ends without releasing the object
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  platform::reg_reset_cache();
  ASSERT_EQ(platform::reg_mounts().size(), 1u);

  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  EXPECT_TRUE(plugin->RegLoadUserCheckOrphan());
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].text,
            "Tarnix Pro found a user registry file still loaded to HKEY_LOCAL_MACHINE.\r\n\r\n"
            "This file has been automatically unloaded.");
  EXPECT_TRUE(platform::reg_mounts().empty());
}

// A hive file that cannot be loaded: an error box with the file and the message, false.
TEST_F(PluginTest, FailedHiveLoadShowsTheErrorBox) {
  machine.Write("C:\\Other\\broken.dat", "not a hive");
  SetPluginHiveDialogs({[] { return std::optional<std::string>("C:\\Other\\broken.dat"); },
                        [] {
                          return std::optional<std::pair<std::string, std::string>>(
                              {"C:\\Other\\broken.dat", "C:\\Other\\missing"});
                        }});
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  EXPECT_FALSE(plugin->RegLoadUserStart());
  EXPECT_FALSE(plugin->RegLoadMachineStart());
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "box error ok");
  EXPECT_EQ(shown[0].text.find("Tarnix Pro was unable to load the registry file \"C:\\Other\\broken.dat\"."), 0u);
  EXPECT_NE(shown[0].text.find("\r\n\r\nThe error message was: "), std::string::npos);
  EXPECT_EQ(shown[1].text.find("Tarnix Pro was unable to load the registry file \"C:\\Other\\broken.dat & C:\\Other\\missing\"."), 0u);
  EXPECT_TRUE(platform::reg_mounts().empty());
}

// A dispatch object whose one member calls back into the plugin object, as a modal box that
// pumps a timer would.
class Reentrant final : public platform::com::IDispatch {
 public:
  explicit Reentrant(std::function<void()> call) : call_(std::move(call)) {}
  platform::com::HRESULT query_interface(const platform::com::Guid& iid, void** out) override {
    if (iid == platform::com::IID_IUnknown || iid == platform::com::IID_IDispatch) return platform::com::hand_out(static_cast<IDispatch*>(this), out);
    *out = nullptr;
    return platform::com::E_NOINTERFACE;
  }
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  platform::com::HRESULT get_id_of_name(std::string_view name, platform::com::DispId* id) override {
    if (platform::fold_case(name) != "reenter") return platform::com::DISP_E_UNKNOWNNAME;
    *id = 1;
    return platform::com::S_OK;
  }
  platform::com::HRESULT invoke(platform::com::DispId, platform::com::InvokeKind, std::span<Variant>, Variant*) override {
    try {
      call_();
    } catch (const std::exception& e) {
      refused.push_back(e.what());
    }
    return platform::com::S_OK;
  }
  std::vector<std::string> refused;

 private:
  std::function<void()> call_;
  std::uint32_t refs_ = 0;
};

class ReentrantScriptObject final : public IPluginScriptObject {
 public:
  explicit ReentrantScriptObject(platform::com::ComPtr<Reentrant> d) : d_(std::move(d)) {}
  platform::com::ComPtr<platform::com::IDispatch> Dispatch() override { return d_; }
  void LoadUserHive(const std::string&) override {}
  bool UnloadUserHive() override { return false; }
  void LoadMachineHives(const std::string&, const std::string&) override {}
  bool UnloadMachineHives() override { return false; }

 private:
  platform::com::ComPtr<Reentrant> d_;
};

TEST_F(PluginTest, NestedCallsFromARunningEventAreRefused) {
  TPlugin* target = nullptr;
  std::vector<platform::com::ComPtr<Reentrant>> made;
  SetScriptObjectFactory([&](TCommonPluginValues&) {
    auto d = platform::com::ComPtr<Reentrant>(new Reentrant([&] {
      (void)target->Exec(tnpEngine::pexecUnload, Variant(), Variant());
      target->Load("C:\\Plugins\\nested.plugin");
      target->Reset();
    }));
    made.push_back(d);
    return std::make_unique<ReentrantScriptObject>(d);
  });
  const std::string path = Plugin("nested.plugin", Header(1) + "Sub Plugin_Initialize()\r\n  Reenter\r\n  Reenter\r\nEnd Sub\r\n"
                                                       "Sub Plugin_Terminate()\r\nEnd Sub\r\n");
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  target = plugin.get();
  plugin->Load(path);
  EXPECT_TRUE(plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()));
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(made.back()->refused.size(), 2u) << "the first refusal ends each call";
  EXPECT_NE(made.back()->refused[0].find("unable to execute \"Exec\" now"), std::string::npos) << made.back()->refused[0];
  EXPECT_FALSE(plugin->get_Error());
  EXPECT_EQ(plugin->get_FileName(), path);
  // Once the event is over, the same calls work.
  EXPECT_TRUE(plugin->Exec(tnpEngine::pexecUnload, Variant(), Variant()));

  // The body's top-level code runs inside Load and is guarded the same way.
  const std::string topLevel = Plugin("toplevel.plugin", Header(1) + "Reenter\r\n");
  plugin->Load(topLevel);
  ASSERT_EQ(made.back()->refused.size(), 1u);
  EXPECT_NE(made.back()->refused[0].find("unable to execute \"Exec\" now"), std::string::npos);
  EXPECT_EQ(plugin->get_FileName(), topLevel);
  EXPECT_FALSE(plugin->get_Error());
}

// Header getters, element access, the reset state and the bare-name lookup.
TEST_F(PluginTest, HeaderElementsAndReset) {
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  EXPECT_EQ(plugin->get_PluginType(), 1);
  EXPECT_EQ(plugin->get_Count(), 0);
  EXPECT_TRUE(plugin->IsReset());
  const std::string full = "C:\\Plugins\\full.plugin";
  machine.Write(full, TestMachine::read(std::filesystem::path(TNP_SOURCE_DIR "/testdata/engine/full.plugin")));
  plugin->put_LoadOnlyTypeInfo(true);
  plugin->Load(full);
  EXPECT_FALSE(plugin->IsReset());
  EXPECT_EQ(plugin->get_Name(), "Show Hidden Files");
  EXPECT_EQ(plugin->get_PluginType(), tnpEngine::ptypeCheckbox);
  EXPECT_EQ(plugin->get_Count(), 2);
  EXPECT_FALSE(plugin->get_AdminRightsRequired());
  plugin->put_LoadOnlyTypeInfo(false);
  EXPECT_NE(Failure([&] { plugin->Load(full); }).find("Line 27, Column 1:\r\nSourcecode: \"NAME\"="), std::string::npos)
      << "a body line that looks like a header line is code";
  plugin->put_LoadOnlyTypeInfo(true);
  EXPECT_NE(Failure([&] { (void)plugin->Comment(22); }), "(no failure)");
  EXPECT_NE(Failure([&] { (void)plugin->GetUIElement(0); }).find("0"), std::string::npos);
  EXPECT_NE(Failure([&] { plugin->SetUIElementEx(513, Variant::from_i4(1)); }).find("513"), std::string::npos);
  plugin->SetUIElement(512, Variant::from_i4(7));
  EXPECT_TRUE(plugin->get_UIElementsDirty());
  plugin->UIElementsDirtyClear();
  EXPECT_FALSE(plugin->get_UIElementsDirty());
  plugin->Reset();
  EXPECT_EQ(plugin->get_Count(), 0);
  EXPECT_EQ(plugin->get_FileName(), "");
  EXPECT_EQ(platform::com::to_i4(plugin->GetUIElement(512)), 7) << "a reset keeps elements 6..512";
  EXPECT_TRUE(plugin->get_LoadOnlyTypeInfo()) << "not touched by resets";
}

// An endless loop ends at the (shortened) time-out with the error text, and the plugin is
// disabled and in error.
TEST_F(PluginTest, EndlessLoopEndsAtTheTimeout) {
  const std::string path = Plugin("loop.plugin", Header(1) + "Sub Plugin_Initialize()\r\n  Do\r\n  Loop\r\nEnd Sub\r\n");
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  plugin->Load(path);
  const std::string error = Failure([&] { (void)plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()); });
  EXPECT_EQ(error.find("A failure has occurred in the plugin \"Test plugin\"."), 0u) << error;
  EXPECT_NE(error.find("time-out"), std::string::npos) << error;
  EXPECT_TRUE(plugin->get_Disabled() && plugin->get_Error());
}

// The time-out counts the time inside "nqset" too: loops of file functions stop at it. Each loop
// would run four seconds; the time-out is a third of one.
TEST_F(PluginTest, FileFunctionLoopsEndAtTheTimeout) {
  SetPluginScriptTimeout(300);
  machine.Write("C:\\Plugins\\lines.txt", "one\r\ntwo\r\n");
  const char* loops[] = {
      "x = FileExists(\"C:\\Plugins\\lines.txt\")",
      "n = FileEnum(\"C:\\Plugins\\*.*\") : If n > 0 Then x = FileEnumElement(1)",
      "n = FolderEnum(\"C:\\\")",
      "n = TxtOpen(\"C:\\Plugins\\lines.txt\") : x = TxtGetLine(1) : TxtClose",
  };
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    const std::string path = Plugin("files.plugin", Header(1) + "Sub Plugin_Initialize()\r\n  t = Timer\r\n"
                                                                "  Do While Timer - t < 4 And Timer >= t\r\n    " +
                                                                    std::string(loop) +
                                                                    "\r\n  Loop\r\n  SetUIElement 1, \"done\"\r\nEnd Sub\r\n");
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    plugin->Load(path);
    const std::string error = Failure([&] { (void)plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()); });
    EXPECT_NE(error.find("time-out"), std::string::npos) << error;
    EXPECT_TRUE(plugin->GetUIElement(1).is_empty());
  }
}

// The editor gets the plugin's file name as one argument, blanks and all.
TEST_F(PluginTest, LaunchEditorPassesTheFileAsOneArgument) {
  const std::filesystem::path editor = machine.Host("C:\\tools\\editor");
  const std::filesystem::path out = machine.Host("C:\\tools\\args.txt");
  // Written aside and renamed, so the file appears complete.
  TestMachine::write(editor, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.string() +
                                 ".part' && mv '" + out.string() + ".part' '" + out.string() + "'\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  pluginOptions->texts["EditPluginCommand"] = "C:\\tools\\editor";
  machine.MakeFolder("C:\\My Plugins");
  const std::string path = "C:\\My Plugins\\two words.plugin";
  machine.Write(path, Header(1));
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  plugin->put_LoadOnlyTypeInfo(true);
  plugin->Load(path);
  plugin->LaunchEditor();
  for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i) ::usleep(10000);
  EXPECT_EQ(TestMachine::read(out), path + "\n");
}

// A list plugin empties the list elements 6..512 at its load; another kind keeps them.
TEST_F(PluginTest, ListPluginsEmptyTheListElements) {
  const std::string list = Plugin("list.plugin", Header(8));
  const std::string edit = Plugin("edit.plugin", Header(1));
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  plugin->SetUIElement(6, Variant::from_string("kept"));
  plugin->SetUIElementEx(512, Variant::from_string("kept"));
  plugin->Load(edit);
  EXPECT_EQ(platform::com::to_string(plugin->GetUIElement(6)), "kept");
  plugin->Load(list);
  EXPECT_TRUE(plugin->GetUIElement(6).is_empty());
  EXPECT_TRUE(plugin->GetUIElementEx(512).is_empty());
}

// Late binding: the members answer by their dispatch identifiers, names in any letter case.
TEST_F(PluginTest, DispatchIdentifiers) {
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  const std::pair<const char*, platform::com::DispId> ids[] = {
      {"FileName", 1}, {"UIPath", 2}, {"loadonlytypeinfo", 3}, {"Load", 5}, {"LaunchEditor", 8},
      {"Exec", 10}, {"Data", 23}, {"RecordMode", 25}, {"WarningMessage", 31}, {"UIElementsDirtyClear", 33},
      {"RestartRequired", 201}, {"RegLoadUserCheckOrphan", 205}, {"RegLoadMachineStop", 212}};
  for (const auto& [name, id] : ids) {
    platform::com::DispId found = 0;
    EXPECT_EQ(plugin->get_id_of_name(name, &found), platform::com::S_OK) << name;
    EXPECT_EQ(found, id) << name;
  }
  const std::string path = Plugin("late.plugin", Header(1) + "Sub Plugin_Initialize()\r\n  SetUIElement 2, 5\r\nEnd Sub\r\n");
  Variant args[] = {Variant::from_string(path)};
  (void)platform::com::invoke_by_name(plugin.get(), "Load", platform::com::InvokeKind::Method, args);
  Variant exec[] = {Variant::from_i4(tnpEngine::pexecInit), Variant(), Variant()};
  EXPECT_TRUE(platform::com::to_bool(platform::com::invoke_by_name(plugin.get(), "Exec", platform::com::InvokeKind::Method, exec)));
  EXPECT_EQ(platform::com::to_string(platform::com::invoke_by_name(plugin.get(), "Name", platform::com::InvokeKind::PropertyGet)),
            "Test plugin");
  // A failure reaches the client with its text.
  Variant bad[] = {Variant::from_i4(0)};
  try {
    (void)platform::com::invoke_by_name(plugin.get(), "GetUIElement", platform::com::InvokeKind::Method, bad);
    ADD_FAILURE() << "index 0 is refused";
  } catch (const platform::com::ComError& e) {
    EXPECT_NE(std::string(e.what()).find("\"0\""), std::string::npos) << e.what();
  }
}

// Header-only loads through one object (the header cache) build no new script object; a load
// with code after code has run does.
TEST_F(PluginTest, HeaderOnlyLoadsKeepTheScriptObject) {
  int made = 0;
  SetScriptObjectFactory([&](TCommonPluginValues&) {
    ++made;
    return std::make_unique<ReentrantScriptObject>(platform::com::ComPtr<Reentrant>(new Reentrant([] {})));
  });
  const std::string a = Plugin("a.plugin", Header(1) + "x = 1\r\n");
  const std::string b = Plugin("b.plugin", Header(2) + "x = 2\r\n");
  auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
  EXPECT_EQ(made, 1);
  plugin->put_LoadOnlyTypeInfo(true);
  for (int i = 0; i < 5; ++i) {
    plugin->Load(i % 2 ? a : b);
    EXPECT_EQ(plugin->get_PluginType(), i % 2 ? 1 : 2);
  }
  EXPECT_EQ(made, 1);
  plugin->put_LoadOnlyTypeInfo(false);
  plugin->Load(a);
  EXPECT_EQ(made, 1) << "the control was still clean";
  plugin->Load(b);
  EXPECT_EQ(made, 2) << "code ran: a fresh control and script object";
  plugin->Reset();
  plugin->Reset();
  EXPECT_EQ(made, 3);
}

}  // namespace
