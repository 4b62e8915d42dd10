// The launcher and the applet over the suite installed into a machine of their own: each check
// failing in turn shows its step's box, the answers OK, Ignore and Abort, the start of tnpExec
// with the launcher's arguments, the real start of the Welcome window, and the applet's entry.
#include "installed_suite.h"

#include "platform/install.h"
#include "platform/registry/registry.h"
#include "platform/error.h"
#include "platform/file.h"
#include "startup/cpl.h"
#include "startup/tnpStartChecks.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Outcome = startup_testing::ProgramRun;

startup_testing::InstalledSuite* suite = nullptr;

class LauncherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { suite = new startup_testing::InstalledSuite; }
  static void TearDownTestSuite() {
    delete suite;
    suite = nullptr;
  }
  void SetUp() override {
    suite->Use();
    cfg_ = platform::testing::TempMachine::read(suite->base / "cfg" / "system.cfg");
    system_reg_ = platform::testing::TempMachine::read(suite->machine.root() / "system.reg");
  }
  void TearDown() override {
    platform::testing::TempMachine::write(suite->base / "cfg" / "system.cfg", cfg_);
    platform::testing::TempMachine::write(suite->machine.root() / "system.reg", system_reg_);
    platform::reg_reset_cache();
    tnpResetToolsState();
  }
  Outcome Launch(const std::vector<std::string>& script, const std::map<std::string, std::string>& env = {},
             const std::vector<std::string>& args = {}) {
    return suite->Start("tnpStart", args, script, env);
  }
  static void Unregister(const char* library) {
    const auto r = platform::self_register_library((suite->bin / library).string(), true);
    ASSERT_EQ(r.outcome, platform::SelfRegOutcome::Done) << r.detail;
  }
  static bool StartsExec(const Outcome& r) {
    for (const auto& s : r.starts)
      if (s.starts_with("program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpExec")) return true;
    return false;
  }
  std::string cfg_, system_reg_;
};

TEST_F(LauncherTest, AllChecksPassingStartTnpExecWithTheArgumentsAsOneBlankSeparatedText) {
  const Outcome r = Launch({}, {}, {"/LAUNCH_WIZARDS", "extra"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.shown.empty()) << r.shown.front().text;
  ASSERT_EQ(r.starts.size(), 1u);
  EXPECT_EQ(r.starts[0], "program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpExec\t/LAUNCH_WIZARDS\textra");
  // A path with blanks, quoted as one argument, reaches tnpExec as blank-separated words.
  const Outcome p = Launch({}, {}, {"C:\\My Items\\new plugin.tnp"});
  ASSERT_EQ(p.starts.size(), 1u);
  EXPECT_EQ(p.starts[0], "program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpExec\tC:\\My\tItems\\new\tplugin.tnp");
}

// Each check, broken on its own, fails with its step's text and the check's own message; Abort
// ends the launcher without starting anything.
TEST_F(LauncherTest, EachCheckFailingInTurnShowsItsStepAndAbortStartsNothing) {
  struct Case {
    const char* step;
    std::function<void()> breakIt;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"A2 - Checking System.cfg availability", [] { suite->SetCfg("Check", "{1fDC951D-2F9C-4148-8E7D-48991399899F}"); },
       "(Check Value inside SYSTEM.CFG is incorrect)"},
      {"B1 - Checking libNoRichEdit.so.9 file availability", [] { suite->SetCfg("SysFile_DLL_RichEdit", "libNoRichEdit.so.9"); },
       "(DLL not found!)"},
      {"C1 - Checking Win 9x/ME MSDOS.SYS syntax",
       [] {
         platform::RegKey key;
         ASSERT_EQ(platform::reg_open_key(platform::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                                          platform::kKeyAllAccess, key),
                   platform::kErrorSuccess);
         for (const char* v : {"CurrentVersion", "CurrentMajorVersionNumber", "CurrentMinorVersionNumber"})
           (void)platform::reg_delete_value(key, v);
       },
       ""},
      {"D1 - Checking C:\\Program Files\\Tarnix Pro\\bin\\libGone.so file availability",
       [] { suite->SetCfg("SysFile_BPL_VCL1", "bin\\libGone.so"); }, "libGone.so"},
      {"D6 - Checking C:\\Program Files\\Tarnix Pro\\bin\\tnpStart file availability",
       [] { suite->SetCfg("SysFile_BPL_TNP1", "bin\\tnpStart"); }, "tnpStart"},
      {"E1 - Checking MS Script Control availability", [] { Unregister("libtnpScriptControl.so"); }, ""},
      {"F1 - Checking Tarnix Pro Settings Library availability", [] { Unregister("libtnpSettings.so"); }, ""},
      {"F2 - Checking Tarnix Pro Engine availability", [] { Unregister("libtnpEngine.so"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TearDown();
    SetUp();
    c.breakIt();
    const Outcome r = Launch({"abort"});
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].kind, "box warning ok-abort-ignore");
    EXPECT_EQ(r.shown[0].caption, "Tarnix Pro");
    EXPECT_TRUE(r.shown[0].text.starts_with(
        "We are sorry, but your computer failed to meet the requirements to run Tarnix Pro. The check failed on step:\r\n\r\n" +
        std::string(c.step) + " ("))
        << r.shown[0].text;
    EXPECT_NE(r.shown[0].text.find(c.message), std::string::npos) << r.shown[0].text;
    EXPECT_TRUE(r.shown[0].text.ends_with("- click \"Abort\" to exit now.")) << r.shown[0].text;
    EXPECT_TRUE(r.starts.empty());
  }
}

TEST_F(LauncherTest, OkOpensTheCheckFailureTextAndIgnoreStartsTnpExec) {
  suite->SetCfg("SysFile_DLL_RichEdit", "libNoRichEdit.so.9");
  const Outcome ok = Launch({"ok"});
  ASSERT_EQ(ok.starts.size(), 1u);
  EXPECT_EQ(ok.starts[0], "open\tC:\\Program Files\\Tarnix Pro\\lang\\chkfail-EN.txt");
  // Ignore before F1: tnpExec starts, without the settings object there is no wait.
  const Outcome ignore = Launch({"ignore"}, {}, {"/LAUNCH_CLASSIC_UI"});
  ASSERT_EQ(ignore.starts.size(), 1u);
  EXPECT_EQ(ignore.starts[0], "program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpExec\t/LAUNCH_CLASSIC_UI");
  // Closing the box ends the launcher as Abort does.
  EXPECT_TRUE(Launch({"close"}).starts.empty());
}

TEST_F(LauncherTest, TheGermanTextIsShownInGermanAndEnglishStandsInForAMissingLanguageFile) {
  platform::RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                     platform::kKeyAllAccess, key),
            platform::kErrorSuccess);
  ASSERT_EQ(platform::reg_set_value(key, "Language", platform::RegValue::from_string("DE")), platform::kErrorSuccess);
  suite->SetCfg("SysFile_DLL_RichEdit", "libNoRichEdit.so.9");
  const Outcome de = Launch({"ok"});
  ASSERT_EQ(de.shown.size(), 1u);
  EXPECT_NE(de.shown[0].text.find("B1 - Prüfe libNoRichEdit.so.9 Datei-Verfügbarkeit (DLL nicht gefunden!)"), std::string::npos)
      << de.shown[0].text;
  ASSERT_EQ(de.starts.size(), 1u);
  EXPECT_EQ(de.starts[0], "open\tC:\\Program Files\\Tarnix Pro\\lang\\chkfail-DE.txt");

  fs::remove(suite->base / "lang" / "chkfail-DE.txt");
  const Outcome en = Launch({"ok"});
  ASSERT_EQ(en.starts.size(), 1u);
  EXPECT_EQ(en.starts[0], "open\tC:\\Program Files\\Tarnix Pro\\lang\\chkfail-EN.txt");
  // Neither file: the installation is damaged; the error box names the download page.
  fs::rename(suite->base / "lang" / "chkfail-EN.txt", suite->base / "lang" / "chkfail-EN.gone");
  const Outcome none = Launch({"ignore"});
  fs::rename(suite->base / "lang" / "chkfail-EN.gone", suite->base / "lang" / "chkfail-EN.txt");
  fs::copy_file(TNP_SOURCE_DIR "/startup/install/lang/chkfail-DE.txt", suite->base / "lang" / "chkfail-DE.txt");
  (void)platform::reg_delete_value(key, "Language");
  ASSERT_EQ(none.shown.size(), 1u);
  EXPECT_EQ(none.shown[0].kind, "box error ok");
  EXPECT_TRUE(none.shown[0].text.ends_with("https://www.velmora.example/tarnix-pro/download/")) << none.shown[0].text;
  EXPECT_TRUE(none.starts.empty());
}

TEST_F(LauncherTest, AMovedProgramFolderFailsTheFirstCheckWithTheDamagedInstallationBox) {
  const Outcome r = Launch({}, {{"TNP_PROGRAM_DIR", "C:\\Moved\\bin"}, {"TNP_MACHINE", suite->machine.root().string()}});
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].kind, "box error ok");
  EXPECT_TRUE(r.shown[0].text.starts_with("Tarnix Pro can not be started since some components are missing.") ||
              r.shown[0].text.find("can not be started since some components are missing") != std::string::npos)
      << r.shown[0].text;
  EXPECT_TRUE(r.starts.empty());
}

// The real start: the launcher starts tnpExec, which shows the Welcome window.
TEST_F(LauncherTest, TheLauncherStartsTnpExecWhichShowsTheWelcomeWindow) {
  const fs::path debug = suite->machine.root().parent_path() / "debug.txt";
  fs::remove(debug);
  const Outcome r = Launch({}, {{"TNP_PROCESS_DRY_RUN", ""}, {"TNP_DEBUG_FILE", debug.string()}});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.starts.size(), 1u);
  long pid = 0;
  for (int i = 0; i < 600 && pid == 0; ++i) {
    for (const auto& line : startup_testing::Lines(debug)) {
      const auto at = line.find("Welcome window shown, process ");
      if (at != std::string::npos) pid = std::stol(line.substr(at + 30));
    }
    if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(pid, 0) << "tnpExec did not show the Welcome window";
  ::kill(static_cast<pid_t>(pid), SIGTERM);
}

// The applet library as the control panel uses it: its one applet, and a double click that
// starts the launcher of the installation.
TEST_F(LauncherTest, TheAppletsDoubleClickStartsTheLauncher) {
  void* lib = ::dlopen((fs::path(TNP_BINARY_DIR) / "bin" / "libtnpApplet.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto applet = reinterpret_cast<decltype(&CPlApplet)>(::dlsym(lib, "CPlApplet"));
  ASSERT_NE(applet, nullptr);
  EXPECT_EQ(applet(nullptr, CPL_INIT, 0, 0), 1);
  EXPECT_EQ(applet(nullptr, CPL_GETCOUNT, 0, 0), 1);
  NEWCPLINFOA info{};
  EXPECT_EQ(applet(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<CplLParam>(&info)), 0);
  EXPECT_STREQ(info.szName, "Tarnix Pro");
  EXPECT_STREQ(info.szInfo, "Tarnix Pro");

  const fs::path log = suite->machine.root().parent_path() / "applet-starts.txt";
  fs::remove(log);
  setenv("TNP_PROCESS_LOG", log.c_str(), 1);
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  platform::ui::set_script({});
  platform::ui::clear_shown();
  EXPECT_EQ(applet(nullptr, CPL_DBLCLK, 0, 0), 0);
  EXPECT_EQ(startup_testing::Lines(log), std::vector<std::string>{"program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpStart"});
  EXPECT_TRUE(platform::ui::shown().empty());

  // Without the launcher beside the program: the error box with the system's text.
  setenv("TNP_PROGRAM_DIR", "C:\\windows\\temp", 1);
  EXPECT_EQ(applet(nullptr, CPL_DBLCLK, 0, 0), 0);
  unsetenv("TNP_PROCESS_LOG");
  unsetenv("TNP_PROCESS_DRY_RUN");
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind, "box error ok");
  EXPECT_EQ(platform::ui::shown()[0].text, "tnpStart.exe: The system cannot find the file specified.\r\n(rc: 2)");
  platform::ui::clear_script();
}

void DeleteTree(platform::RegRoot root, const std::string& path) {
  platform::RegKey key;
  std::vector<std::string> names;
  if (platform::reg_open_key(root, path, platform::kKeyRead, key) != platform::kErrorSuccess) return;
  (void)platform::reg_enum_key_names(key, names);
  key.reset();
  for (const auto& n : names) DeleteTree(root, path + "\\" + n);
  (void)platform::reg_delete_key(root, path);
}

// Windows 98's MSDOS.SYS gets 30 blank lines in front of the first comment line after
// [Options] and keeps its attributes; the repair runs once, and never on Windows XP.
TEST_F(LauncherTest, TheMsdosSysRepairMakesRoomOnceOnWindows98Only) {
  const std::string original = "[Paths]\r\nWinDir=C:\\WINDOWS\r\n[options]\r\nBootMulti=1\r\nBootGUI=1\r\n\r\n"
                               ";The following lines are required for compatibility with other programs.\r\n"
                               ";Do not remove them (MSDOS.SYS needs to be >1024 bytes).\r\n;xxxx\r\n";
  platform::testing::TempMachine::write(suite->machine.c() / "MSDOS.SYS", original);
  ASSERT_TRUE(platform::set_attributes("C:\\MSDOS.SYS", 39)) << platform::error_string(platform::last_error());
  RepairMsdosSys();  // Windows XP: nothing happens
  EXPECT_FALSE(platform::path_exists("C:\\MSDOS.SYS.FIXED"));

  DeleteTree(platform::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion");
  platform::RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                     platform::kKeyAllAccess, key),
            platform::kErrorSuccess);
  ASSERT_EQ(platform::reg_set_value(key, "VersionNumber", platform::RegValue::from_string("4.10.1998")), platform::kErrorSuccess);
  RepairMsdosSys();
  std::string expected = "[Paths]\r\nWinDir=C:\\WINDOWS\r\n[options]\r\nBootMulti=1\r\nBootGUI=1\r\n\r\n";
  for (int i = 0; i < 30; ++i) expected += " \r\n";
  expected += ";The following lines are required for compatibility with other programs.\r\n"
              ";Do not remove them (MSDOS.SYS needs to be >1024 bytes).\r\n;xxxx\r\n";
  EXPECT_EQ(platform::testing::TempMachine::read(suite->machine.c() / "MSDOS.SYS"), expected);
  EXPECT_EQ(platform::get_attributes("C:\\MSDOS.SYS"), 39u);
  EXPECT_EQ(platform::testing::TempMachine::read(suite->machine.c() / "MSDOS.SYS.FIXED"), original);
  // The copy marks the repair as done.
  RepairMsdosSys();
  EXPECT_EQ(platform::testing::TempMachine::read(suite->machine.c() / "MSDOS.SYS"), expected);
  (void)platform::set_attributes("C:\\MSDOS.SYS", 32);
  fs::remove(suite->machine.c() / "MSDOS.SYS");
  fs::remove(suite->machine.c() / "MSDOS.SYS.FIXED");
}

}  // namespace
