// The plugins installed with the suite, run by the engine's plugin object on a machine of their
// own: initialise reads the machine's state, apply writes the user's values, and a second
// initialise reads them back from the machine.
#include "engine/Plugin.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "platform/ui/script.h"
#include "testsupport/fake_global_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine_test::TestMachine;
using platform::com::Variant;

std::optional<std::string> RegRead(platform::RegRoot root, const std::string& key, const std::string& name) {
  platform::RegKey k;
  if (platform::reg_open_key(root, key, platform::kKeyRead, k) != platform::kErrorSuccess) return std::nullopt;
  platform::RegValue v;
  if (platform::reg_query_value(k, name, v) != platform::kErrorSuccess) return std::nullopt;
  if (v.type == platform::kRegDword) return std::to_string(*v.as_dword());
  return v.as_string();
}

void RegWrite(platform::RegRoot root, const std::string& key, const std::string& name, const std::string& value) {
  platform::RegKey k;
  ASSERT_EQ(platform::reg_create_key(root, key, platform::kKeyAllAccess, k), platform::kErrorSuccess);
  ASSERT_EQ(platform::reg_set_value(k, name, platform::RegValue::from_string(value)), platform::kErrorSuccess);
}

const Variant T = Variant::from_bool(true);
const Variant F = Variant::from_bool(false);
Variant Str(const char* s) { return Variant::from_string(s); }

const std::string kHKCUDesktop = "Control Panel\\Desktop";
const std::string kAdvanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
const std::string kSubst = "Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct Case {
  const char* file;
  std::function<void(TestMachine&)> setup;  // the machine before the first initialise
  std::vector<std::pair<int, Variant>> before;  // element values the first initialise shows
  std::vector<std::pair<int, Variant>> edits;   // what the user sets
  std::vector<std::pair<int, Variant>> editsEx;  // check marks of a checked list
  int para1 = 0, para2 = 0;
  std::vector<std::pair<int, Variant>> after;    // what the second initialise shows
  std::vector<std::pair<int, Variant>> afterEx;
  std::function<void(TestMachine&)> check;  // the change in the machine
  const char* rowText = nullptr;  // for a list: the row chosen, found by its text; gone afterwards
};

class PluginRunTest : public ::testing::Test {
 protected:
  PluginRunTest() {
    machine.MakeFolder("C:\\Logs");
    machine.MakeFolder("C:\\Backup");
    options.data->LogfileDir = "C:\\Logs\\";
    options.data->LogfileLevel = 2;
    pluginOptions->numbers["LogfileLevel"] = 2;
    pluginOptions->texts["PluginDir"] = "C:\\Plugins\\";
    pluginOptions->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    pluginOptions->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    pluginOptions->texts["BackupDir"] = "C:\\Backup\\";
    pluginOptions->texts["EditPluginCommand"] = "C:\\windows\\notepad.exe";
    SetPluginScriptTimeout(5000);
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  ~PluginRunTest() override {
    SetPluginScriptTimeout(40000);
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }

  platform::com::ComPtr<TPlugin> Initialised(const std::string& file) {
    auto plugin = platform::com::make_object<TPlugin>(pluginOptions);
    plugin->Load(file);
    EXPECT_TRUE(plugin->Exec(tnpEngine::pexecInit, Variant(), Variant()));
    EXPECT_FALSE(plugin->get_Disabled()) << file << " does not fit the machine";
    return plugin;
  }

  static void Expect(const char* what, const std::vector<std::pair<int, Variant>>& want,
                     const std::function<Variant(int)>& get) {
    for (const auto& [n, v] : want)
      EXPECT_EQ(platform::com::to_string(get(n)), platform::com::to_string(v)) << what << " element " << n;
  }

  // The element number that holds the text; 0 when none does.
  static int Position(TPlugin& plugin, const std::string& text) {
    for (int n = 1; n <= 512; ++n)
      if (platform::com::to_string(plugin.GetUIElement(n)) == text) return n;
    return 0;
  }

  void Run(const Case& c) {
    SCOPED_TRACE(c.file);
    const std::string path = "C:\\Plugins\\" + std::string(c.file);
    machine.Write(path, TestMachine::read(std::filesystem::path(TNP_SOURCE_DIR "/ui/install/plugins") / c.file));
    if (c.setup) c.setup(machine);
    {
      auto plugin = Initialised(path);
      Expect("first initialise", c.before, [&](int n) { return plugin->GetUIElement(n); });
      for (const auto& [n, v] : c.edits) plugin->SetUIElement(n, v);
      for (const auto& [n, v] : c.editsEx) plugin->SetUIElementEx(n, v);
      int position = c.para2;
      if (c.rowText) position = Position(*plugin, c.rowText);
      ASSERT_GT(position + (c.rowText ? 0 : 1), 0) << "no row " << (c.rowText ? c.rowText : "");
      EXPECT_TRUE(plugin->Exec(tnpEngine::pexecApply, Variant::from_i4(c.para1), Variant::from_i4(position)));
      EXPECT_FALSE(plugin->get_Error());
      EXPECT_TRUE(plugin->Exec(tnpEngine::pexecUnload, Variant(), Variant()));
    }
    auto again = Initialised(path);
    Expect("second initialise", c.after, [&](int n) { return again->GetUIElement(n); });
    Expect("second initialise (check marks)", c.afterEx, [&](int n) { return again->GetUIElementEx(n); });
    if (c.rowText) { EXPECT_EQ(Position(*again, c.rowText), 0) << c.rowText << " is still listed"; }
    if (c.check) c.check(machine);
    const std::string log = machine.Read("C:\\Logs\\tnp.log");
    EXPECT_NE(log.find("PLUGIN APPLY..: "), std::string::npos) << log;
  }

  TestMachine machine;
  engine_test::InstalledOptions options;
  platform::com::ComPtr<testsupport::FakeGlobalOptions> pluginOptions =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
};

TEST_F(PluginRunTest, ExplorerAndDesktop) {
  using platform::HKEY_CURRENT_USER;
  const Case cases[] = {
      {"explorer-hidden-files.tnp", nullptr, {{1, F}, {2, F}}, {{1, T}, {2, T}}, {}, 0, 0, {{1, T}, {2, T}}, {},
       [](TestMachine&) {
         EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kAdvanced, "Hidden"), "1");
         EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kAdvanced, "ShowSuperHidden"), "1");
       }},
      {"explorer-file-extensions.tnp", [](TestMachine&) { RegWrite(HKEY_CURRENT_USER, kAdvanced, "HideFileExt", "1"); },
       {{1, F}}, {{1, T}, {2, F}}, {}, 0, 0, {{1, T}, {2, F}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kAdvanced, "HideFileExt"), "0"); }},
      {"explorer-menu-delay.tnp", nullptr, {{1, Str("400")}}, {{1, Str("100")}}, {}, 0, 0, {{1, Str("100")}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kHKCUDesktop, "MenuShowDelay"), "100"); }},
      // Out of range: the plugin keeps to what Explorer accepts.
      {"explorer-menu-delay.tnp", nullptr, {}, {{1, Str("99999")}}, {}, 0, 0, {{1, Str("4000")}}, {}, nullptr},
      {"explorer-balloon-tips.tnp", nullptr, {{1, T}}, {{1, F}}, {}, 0, 0, {{1, F}}, {}, nullptr},
      {"explorer-clear-history.tnp",
       [](TestMachine&) {
         const std::string k = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
         RegWrite(HKEY_CURRENT_USER, k, "a", "notepad\\1");
         RegWrite(HKEY_CURRENT_USER, k, "b", "cmd\\1");
         RegWrite(HKEY_CURRENT_USER, k, "MRUList", "ab");
       },
       {{1, Str("3")}, {2, Str("0")}}, {}, {}, 1, 0, {{1, Str("0")}}, {}, nullptr},
      {"control-panel-view.tnp", nullptr, {{1, T}, {2, F}}, {{1, F}, {2, T}}, {}, 0, 0, {{1, F}, {2, T}}, {}, nullptr},
      {"control-panel-view.tnp", nullptr, {{2, T}}, {{1, T}, {2, F}}, {}, 0, 0, {{1, T}, {2, F}}, {},
       [](TestMachine&) {
         EXPECT_EQ(RegRead(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
                           "ForceClassicControlPanel"),
                   std::nullopt);
       }},
      {"folders-my-documents.tnp", nullptr, {}, {{1, Str("C:\\Data\\Documents\\")}}, {}, 0, 0,
       {{1, Str("C:\\Data\\Documents")}}, {},
       [](TestMachine& m) { EXPECT_TRUE(std::filesystem::is_directory(m.Host("C:\\Data\\Documents"))); }},
      {"desktop-version-text.tnp", nullptr, {{1, F}}, {{1, T}}, {}, 0, 0, {{1, T}}, {}, nullptr},
      {"desktop-wallpaper.tnp", [](TestMachine& m) { m.Write("C:\\windows\\clouds.bmp", "BM-picture"); }, {},
       {{1, Str("C:\\windows\\clouds.bmp")}}, {}, 0, 0, {{1, Str("C:\\windows\\clouds.bmp")}}, {}, nullptr},
      {"desktop-wallpaper-style.tnp", nullptr, {{1, T}, {2, F}, {3, F}}, {{1, F}, {2, F}, {3, T}}, {}, 0, 0,
       {{1, F}, {2, F}, {3, T}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kHKCUDesktop, "WallpaperStyle"), "2"); }},
      {"desktop-icons.tnp", nullptr, {{1, Str("My Documents")}, {5, Str("Recycle Bin")}}, {}, {{1, T}, {2, F}, {3, F}, {4, F}, {5, F}},
       0, 0, {{1, Str("My Documents")}}, {{1, T}, {2, F}, {5, F}}, nullptr},
      {"desktop-screensaver-timeout.tnp", nullptr, {{1, Str("10")}}, {{1, Str("15")}}, {}, 0, 0, {{1, Str("15")}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kHKCUDesktop, "ScreenSaveTimeOut"), "900"); }},
      {"mouse-double-click.tnp", nullptr, {{1, Str("500")}}, {{1, Str("700")}}, {}, 0, 0, {{1, Str("700")}}, {}, nullptr},
      {"sound-error-beep.tnp", nullptr, {{1, T}}, {{1, F}}, {}, 0, 0, {{1, F}}, {},
       [](TestMachine& m) { EXPECT_NE(m.Read("C:\\windows\\win.ini").find("Beep=no"), std::string::npos); }},
      {"wine-window-manager.tnp", nullptr, {{1, T}, {2, T}}, {{1, F}, {2, T}}, {}, 0, 0, {{1, F}, {2, T}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Decorated"), "N"); }},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(PluginRunTest, FontsAndSystem) {
  using platform::HKEY_CURRENT_USER;
  using platform::HKEY_LOCAL_MACHINE;
  const Case cases[] = {
      {"fonts-smoothing.tnp", nullptr, {{1, T}}, {{1, F}, {2, F}, {3, T}}, {}, 0, 0, {{1, F}, {2, F}, {3, T}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, kHKCUDesktop, "FontSmoothingType"), "2"); }},
      {"fonts-dialog-font.tnp", nullptr, {}, {{1, Str("Tahoma")}, {2, Str("")}}, {}, 0, 0, {{1, Str("Tahoma")}}, {},
       nullptr},
      // The list plugins: the row's position names the entry that goes.
      {"fonts-substitutes.tnp",
       [](TestMachine&) {
         RegWrite(HKEY_LOCAL_MACHINE, kSubst, "Helv", "MS Sans Serif");
         RegWrite(HKEY_LOCAL_MACHINE, kSubst, "Tms Rmn", "Times New Roman");
       },
       {}, {}, {}, 1, 0, {}, {},
       [](TestMachine&) {
         EXPECT_EQ(RegRead(HKEY_LOCAL_MACHINE, kSubst, "Helv"), std::nullopt);
         EXPECT_EQ(RegRead(HKEY_LOCAL_MACHINE, kSubst, "Tms Rmn"), "Times New Roman");
       },
       "Helv"},
      {"startup-remove-run.tnp",
       [](TestMachine&) {
         RegWrite(HKEY_LOCAL_MACHINE, kRun, "Updater", "C:\\upd.exe");
         RegWrite(HKEY_LOCAL_MACHINE, kRun, "Tray\\Icon", "C:\\tray.exe");
       },
       {}, {}, {}, 1, 0, {}, {},
       [](TestMachine&) {
         EXPECT_EQ(RegRead(HKEY_LOCAL_MACHINE, kRun, "Tray\\Icon"), std::nullopt);
         EXPECT_EQ(RegRead(HKEY_LOCAL_MACHINE, kRun, "Updater"), "C:\\upd.exe");
       },
       "Tray\\Icon"},
      {"registered-owner.tnp", nullptr, {}, {{1, Str("Ada Lovelace")}, {2, Str("Velmora Systems")}}, {}, 0, 0,
       {{1, Str("Ada Lovelace")}, {2, Str("Velmora Systems")}}, {},
       [](TestMachine&) {
         EXPECT_EQ(RegRead(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner"),
                   "Ada Lovelace");
       }},
      {"system-crash-restart.tnp", nullptr, {{1, T}, {2, T}}, {{1, F}, {2, T}}, {}, 0, 0, {{1, F}, {2, T}}, {}, nullptr},
      {"system-shutdown-wait.tnp", nullptr, {{1, Str("20000")}, {2, Str("5000")}}, {{1, Str("10000")}, {2, Str("3000")}},
       {}, 0, 0, {{1, Str("10000")}, {2, Str("3000")}}, {}, nullptr},
      {"logon-last-user.tnp", nullptr, {{1, F}}, {{1, T}}, {}, 0, 0, {{1, T}}, {}, nullptr},
      {"folders-temp.tnp", nullptr, {}, {{1, Str("C:\\Scratch")}}, {}, 0, 0, {{1, Str("C:\\Scratch")}}, {},
       [](TestMachine&) { EXPECT_EQ(RegRead(HKEY_CURRENT_USER, "Environment", "TMP"), "C:\\Scratch"); }},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(PluginRunTest, FilesThroughTheTextAndIniFunctions) {
  const Case cases[] = {
      // The hosts line of our own is added beside the lines already there, and found again.
      {"network-hosts-entry.tnp",
       [](TestMachine& m) { m.Write("C:\\windows\\system32\\drivers\\etc\\hosts", "127.0.0.1 localhost\r\n"); },
       {{1, Str("")}, {2, Str("")}}, {{1, Str("192.168.1.20")}, {2, Str("nas")}}, {}, 0, 0,
       {{1, Str("192.168.1.20")}, {2, Str("nas")}}, {},
       [](TestMachine& m) {
         EXPECT_EQ(m.Read("C:\\windows\\system32\\drivers\\etc\\hosts"),
                   "127.0.0.1 localhost\r\n192.168.1.20 nas # Tarnix Pro\r\n");
       }},
      // An empty host name removes the line again.
      {"network-hosts-entry.tnp", nullptr, {{2, Str("nas")}}, {{1, Str("192.168.1.20")}, {2, Str("")}}, {}, 0, 0,
       {{1, Str("")}, {2, Str("")}}, {},
       [](TestMachine& m) {
         EXPECT_EQ(m.Read("C:\\windows\\system32\\drivers\\etc\\hosts"), "127.0.0.1 localhost\r\n");
       }},
      // boot.ini is backed up before its time-out changes.
      {"boot-menu-timeout.tnp",
       [](TestMachine& m) { m.Write("C:\\boot.ini", "[boot loader]\r\ntimeout=30\r\ndefault=multi(0)\r\n"); },
       {{1, Str("30")}}, {{1, Str("5")}}, {}, 0, 0, {{1, Str("5")}}, {},
       [](TestMachine& m) {
         EXPECT_EQ(m.Read("C:\\Backup\\boot.ini.001.qzb"), "[boot loader]\r\ntimeout=30\r\ndefault=multi(0)\r\n");
         EXPECT_NE(m.Read("C:\\boot.ini").find("timeout=5"), std::string::npos);
       }},
      {"backup-system-files.tnp", [](TestMachine& m) { m.Write("C:\\windows\\win.ini", "[windows]\r\nBeep=yes\r\n"); },
       {{1, T}}, {}, {}, 1, 0, {{1, T}}, {},
       [](TestMachine& m) { EXPECT_EQ(m.Read("C:\\Backup\\win.ini.001.qzb"), "[windows]\r\nBeep=yes\r\n"); }},
  };
  for (const Case& c : cases) Run(c);
}

}  // namespace
