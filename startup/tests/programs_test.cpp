// tnpCompReg and tnpExec as real processes over the suite installed into a machine of their own:
// the registration round trip and a creation that fails between, files that fail, the item-file
// installer with its broadcast reaching another process, and log-off and restart.
#include "installed_suite.h"

#include "platform/process.h"
#include "platform/session.h"
#include "runtime/TNXSysEvents.h"
#include "typelib/tnpSettings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Outcome = startup_testing::ProgramRun;

startup_testing::InstalledSuite* suite = nullptr;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "startup_programs_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

class ProgramsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { suite = new startup_testing::InstalledSuite; }
  static void TearDownTestSuite() {
    delete suite;
    suite = nullptr;
  }
  void SetUp() override {
    App();
    suite->Use();
    cfg_ = platform::testing::TempMachine::read(suite->base / "cfg" / "system.cfg");
  }
  void TearDown() override {
    platform::testing::TempMachine::write(suite->base / "cfg" / "system.cfg", cfg_);
    tnpResetToolsState();
  }
  static bool CanCreateSettings() {
    platform::reg_reset_cache();
    try {
      (void)tnpSettings::CoGlobalOptions::Create();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  static std::string Plugin(const std::string& name, const std::string& version) {
    return "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"5\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"" + name +
           "\"\r\n\"UIPATH\"=\"Tests\\Installed\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n\"TEXT 1\"=\"Run\"\r\n\"VERSION\"=\"" +
           version + "\"\r\n\r\nSub Plugin_Apply(Para1, Para2)\r\nEnd Sub\r\n";
  }
  std::string cfg_;
};

TEST_F(ProgramsTest, RegistrationRoundTripLeavesNoCreatableClassBetween) {
  ASSERT_TRUE(CanCreateSettings());
  const Outcome undo = suite->Start("tnpCompReg", {"/UNDO"}, {});
  EXPECT_EQ(undo.exit_code, 0) << undo.out;
  EXPECT_NE(undo.out.find("Tarnix Pro - Components Registration Tool\nCopyright (C) 2026 Velmora Systems\n"
                          "https://www.velmora.example/tarnix-pro/\n"),
            std::string::npos)
      << undo.out;
  EXPECT_NE(undo.out.find("Trying to unregister <libtnpEngine.so>\nUnregistration success!\n"), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("Trying to unregister <libtnpSettings.so>\nUnregistration success!\n"), std::string::npos);
  EXPECT_EQ(undo.out.find("Press ENTER"), std::string::npos);
  EXPECT_FALSE(CanCreateSettings());

  // No argument, as by a double click: registers, in the order of the tool, and waits for Enter.
  const Outcome reg = suite->Start("tnpCompReg", {}, {});
  EXPECT_EQ(reg.exit_code, 0) << reg.out;
  const auto settings = reg.out.find("<libtnpSettings.so>"), engine = reg.out.find("<libtnpEngine.so>");
  ASSERT_NE(settings, std::string::npos);
  EXPECT_LT(settings, engine);
  EXPECT_NE(reg.out.find("Done!\n\nPress ENTER to continue\n"), std::string::npos) << reg.out;
  EXPECT_TRUE(CanCreateSettings());

  // "/undo" in small letters registers and does not wait.
  const Outcome small = suite->Start("tnpCompReg", {"/undo"}, {});
  EXPECT_NE(small.out.find("Trying to register <"), std::string::npos);
  EXPECT_EQ(small.out.find("Press ENTER"), std::string::npos);
}

TEST_F(ProgramsTest, AMissingComFileIsNamedTheOthersStillRegisterAndTheToolExitsOne) {
  suite->SetCfg("SysFile_COM_TNP1", "libtnpMissing.so");
  const Outcome r = suite->Start("tnpCompReg", {"/INSTALL"}, {});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("Trying to register <libtnpMissing.so>\nFailed to register, unable to load file. Error:  "
                       "The specified module could not be found. (rc: 126)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Trying to register <libtnpSettings.so>\nRegistration success!"), std::string::npos);
  // A failure makes the console wait, whatever the argument.
  EXPECT_NE(r.out.find("Press ENTER to continue"), std::string::npos);
  // A library without the entry.
  suite->SetCfg("SysFile_COM_TNP1", "libtnpApplet.so");
  const Outcome n = suite->Start("tnpCompReg", {"/UNDO"}, {});
  EXPECT_EQ(n.exit_code, 1);
  EXPECT_NE(n.out.find("Failed to unregister, unable to find PROC Address of DllUnRegisterServer!"), std::string::npos) << n.out;
  EXPECT_EQ(suite->Start("tnpCompReg", {"/X"}, {}).exit_code, 1);
  TearDown();
  EXPECT_EQ(suite->Start("tnpCompReg", {"/X"}, {}).exit_code, 0);
}

// A plugin file handed over as several arguments (its path has blanks) lands in the plugin
// folder, and the broadcast reaches this process, as it reaches a running main window.
TEST_F(ProgramsTest, AnItemFileIsInstalledAndTheNewItemBroadcastReachesAnotherProcess) {
  setenv("XDG_RUNTIME_DIR", suite->runtime.c_str(), 1);
  TTNXSysEvents events;
  ASSERT_TRUE(events.Connected());
  int arrived = 0;
  events.OnNewItemInstalled = [&](TTNXSysEvents*) { ++arrived; };

  const fs::path source = suite->machine.c() / "My Downloads" / "fresh item.tnp";
  platform::testing::TempMachine::write(source, Plugin("Fresh Item", "1.1"));
  const fs::path target = suite->base / "plugins" / "fresh item.tnp";
  const Outcome r = suite->Start("tnpExec", {(suite->machine.c() / "My").string(), "Downloads/fresh", "item.tnp"}, {});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].kind, "box information ok");
  EXPECT_EQ(r.shown[0].text, "File \"fresh item.tnp\" (\"Tests\\Installed\\Fresh Item\") sucessfully copied to "
                             "\"C:\\Program Files\\Tarnix Pro\\plugins\\fresh item.tnp\".You might consider activating "
                             "\"Safe Mode\" before activating this item just to make sure it does not make any change "
                             "you don\u00b4t want.");
  EXPECT_EQ(platform::testing::TempMachine::read(target), Plugin("Fresh Item", "1.1"));
  for (int i = 0; i < 200 && arrived == 0; ++i) {
    events.ProcessPending();
    if (arrived == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(arrived, 1);

  // Installed already: the question names both versions; Cancel changes nothing and says nothing more.
  platform::testing::TempMachine::write(source, Plugin("Fresh Item", "1.2"));
  const Outcome again = suite->Start("tnpExec", {"C:\\My Downloads\\fresh item.tnp"}, {"cancel"});
  ASSERT_EQ(again.shown.size(), 1u);
  EXPECT_EQ(again.shown[0].kind, "box question ok-cancel");
  EXPECT_EQ(again.shown[0].text, "The file \"fresh item.tnp\" (\"Tests\\Installed\\Fresh Item\") already exists. Do you "
                                 "wish to overwrite the existing file (Version 1.1) with the new one (Version 1.2)?");
  EXPECT_EQ(platform::testing::TempMachine::read(target), Plugin("Fresh Item", "1.1"));
  const Outcome ok = suite->Start("tnpExec", {"C:\\My Downloads\\fresh item.tnp"}, {"ok"});
  EXPECT_EQ(ok.shown.size(), 2u);
  EXPECT_EQ(platform::testing::TempMachine::read(target), Plugin("Fresh Item", "1.2"));

  // An installed copy that cannot be read is not replaced.
  platform::testing::TempMachine::write(target, "not a plugin\r\n");
  const Outcome broken = suite->Start("tnpExec", {"C:\\My Downloads\\fresh item.tnp"}, {});
  ASSERT_EQ(broken.shown.size(), 1u);
  EXPECT_EQ(broken.shown[0].kind, "box error ok");
  EXPECT_TRUE(broken.shown[0].text.starts_with("Unable to process file because a problem has been detected inside the "
                                               "block \"Read information from existing file\". Error message: "))
      << broken.shown[0].text;
  EXPECT_EQ(platform::testing::TempMachine::read(target), "not a plugin\r\n");
  fs::remove(target);
}

TEST_F(ProgramsTest, FilesThatAreNoItemAndOtherSwitchesFailInTheReadingBlock) {
  platform::testing::TempMachine::write(suite->machine.c() / "notes.txt", "hello\r\n");
  for (const char* arg : {"C:\\notes.txt", "/INFO_ABOUT"}) {
    SCOPED_TRACE(arg);
    const Outcome r = suite->Start("tnpExec", {arg}, {});
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].kind, "box error ok");
    EXPECT_TRUE(r.shown[0].text.starts_with("Unable to process file because a problem has been detected inside the "
                                            "block \"Read information from new file\". Error message: "))
        << r.shown[0].text;
  }
  EXPECT_FALSE(fs::exists(suite->base / "wizards" / "notes.txt"));
}

TEST_F(ProgramsTest, StartSwitchesStartTheirProgramWithDoStart) {
  const Outcome r = suite->Start("tnpExec", {"/LAUNCH_WIZARDS"}, {});
  ASSERT_EQ(r.starts.size(), 1u);
  EXPECT_EQ(r.starts[0], "program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpWizards\t/DO_START");
}

// Log-off and restart act on the machine: a machine that Wine did not make records the request
// and says so; one that Wine made gets Wine's own end-session or restart.
TEST_F(ProgramsTest, LogoffAndRestartActOnTheMachine) {
  const fs::path record = suite->machine.root() / "tarnix-exit-windows.log";
  fs::remove(record);
  const auto started = std::chrono::steady_clock::now();
  const Outcome r = suite->Start("tnpExec", {"/RESTART"}, {});
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].kind, "box information ok");
  EXPECT_NE(r.shown[0].text.find("(restart)"), std::string::npos) << r.shown[0].text;
  auto lines = startup_testing::Lines(record);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("\trestart"));

  // Without the shutdown privilege the machine refuses, as Windows does, and says nothing.
  const Outcome denied = suite->Start("tnpExec", {"/LOGOFF"}, {}, {{"TNP_WITHHOLD_PRIVILEGES", "shutdown"}});
  EXPECT_TRUE(denied.shown.empty());
  EXPECT_EQ(startup_testing::Lines(record).size(), 1u);

  if (!platform::wine_on_path()) GTEST_SKIP() << "wine is not installed: the Wine side of log-off is not tried";
  platform::testing::TempMachine::write(suite->machine.root() / ".update-timestamp", "0\n");
  const Outcome wine = suite->Start("tnpExec", {"/LOGOFF"}, {});
  fs::remove(suite->machine.root() / ".update-timestamp");
  EXPECT_TRUE(wine.shown.empty());
  ASSERT_EQ(wine.starts.size(), 1u);
  EXPECT_EQ(wine.starts[0], "wine\twineboot\t--end-session");
}

// The prepared links and the applications-menu entry are valid desktop entries that start the
// installed launcher; a path with blanks and reserved characters is quoted.
TEST_F(ProgramsTest, TheDesktopEntriesPassDesktopFileValidate) {
  const fs::path links = suite->base / "links";
  const std::string welcome = platform::testing::TempMachine::read(links / "Tarnix Pro Welcome.desktop");
  EXPECT_NE(welcome.find("Exec=\"" + (suite->bin / "tnpStart").string() + "\"\n"), std::string::npos) << welcome;
  EXPECT_NE(welcome.find("Icon=" + (suite->base / "icons" / "tarnix-pro.svg").string() + "\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(suite->base / "icons" / "tarnix-pro.svg"));
  const fs::path odd = suite->machine.root().parent_path() / "odd.desktop";
  platform::testing::TempMachine::write(
      odd, platform::desktop_entry("Odd", "A test", "/opt/a b/$x\\y\"z%", {"/LAUNCH_WIZARDS", "two words"}, "/i.svg"));
  EXPECT_NE(platform::testing::TempMachine::read(odd).find(
                "Exec=\"/opt/a b/\\\\$x\\\\\\\\y\\\\\"z%%\" /LAUNCH_WIZARDS \"two words\"\n"),
            std::string::npos)
      << platform::testing::TempMachine::read(odd);
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  std::vector<fs::path> files{odd};
  for (const auto& e : fs::directory_iterator(links)) files.push_back(e.path());
  EXPECT_EQ(files.size(), 5u);
  for (const fs::path& f : files) {
    const std::string command = "desktop-file-validate '" + f.string() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(::pclose(p), 0) << f << ": " << out;
    EXPECT_EQ(out, "") << f;
  }
}

}  // namespace
