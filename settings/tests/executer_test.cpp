// Executer: every start kind and every switch to what is opened and what is handed on.
#include "platform/com/dispatch.h"
#include "settings/Executer.h"
#include "settings/tests/fake_wine_server.h"
#include "settings/tests/settings_fixture.h"
#include "typelib/tnpSettings.h"

namespace settings_testing {
namespace {

class ExecuterTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    register_server();
  }
};

const std::string kB = kBase;

struct KindCase {
  std::int32_t kind;
  std::string command_line;
  std::string parameter;
};

TEST_F(ExecuterTest, EveryStartKindResolvesToItsTargetAndSwitch) {
  auto executer = tnpSettings::CoExecuter::Create();
  EXPECT_EQ(executer->ExecType(), 0);
  EXPECT_EQ(executer->CommandLine(), "");
  EXPECT_EQ(executer->Parameter1(), "");
  const KindCase cases[] = {
      {tnpSettings::execUnknown, "", ""},
      {tnpSettings::execDefaultUI, kB + "bin\\tnpUI.exe", "/DO_START"},
      {tnpSettings::execDefaultUI_WithCheck, kB + "bin\\tnpStart.exe", "/LAUNCH_CLASSIC_UI"},
      {tnpSettings::execWizards, kB + "bin\\tnpWizards.exe", "/DO_START"},
      {tnpSettings::execWizards_WithCheck, kB + "bin\\tnpStart.exe", "/LAUNCH_WIZARDS"},
      {tnpSettings::execInfoAbout, kB + "bin\\tnpInfo.exe", "/INFO_ABOUT"},
      {tnpSettings::execInfoTeam, kB + "bin\\tnpInfo.exe", "/INFO_TEAM"},
      {tnpSettings::execInfoStats, kB + "bin\\tnpInfo.exe", "/INFO_STATISTICS"},
      {tnpSettings::execInfoTips, kB + "bin\\tnpInfo.exe", "/INFO_TIPS"},
      {tnpSettings::execInfoItem, kB + "bin\\tnpInfo.exe", "/INFO_ITEM"},
      {tnpSettings::execInfoLogfileDefault, kB + "bin\\tnpInfo.exe", "/INFO_LOGFILE"},
      {tnpSettings::execConfig, kB + "bin\\tnpConfig.exe", "/DO_START"},
      {tnpSettings::execDoRestart, kB + "bin\\tnpExec.exe", "/RESTART"},
      {tnpSettings::execDoLogoff, kB + "bin\\tnpExec.exe", "/LOGOFF"},
      {tnpSettings::execLinkPartnersite, "https://partners.velmora.example/tarnix-pro/", ""},
      {tnpSettings::execHelpMain, kB + "docs\\help-EN.html", ""},
      {tnpSettings::execReadmeTxt, kB + "docs\\readme-EN.txt", ""},
      {tnpSettings::execLicenseTxt, kB + "docs\\license-EN.txt", ""},
      {tnpSettings::execTipsAndTricks, kB + "docs\\tipstricks.html", ""},
      {tnpSettings::execAutoUpdate, kB + "bin\\tnpUpdate.exe", "/DO_START"},
      {tnpSettings::execWelcome, kB + "bin\\tnpExec.exe", ""},
      {tnpSettings::execWelcome_WithCheck, kB + "bin\\tnpStart.exe", ""},
      {tnpSettings::execAutoUpdate_WithCheck, kB + "bin\\tnpStart.exe", "/LAUNCH_WEBUPDATE"},
      {tnpSettings::execLinkPartnersiteSubscribe, "https://partners.velmora.example/tarnix-pro/subscribe", ""},
      {tnpSettings::execTipsAndTricksUpdate, "https://www.velmora.example/tarnix-pro/tipstricks/", ""},
      {tnpSettings::execConfigFavorites, kB + "bin\\tnpConfig.exe", "/CONFIG_FAVORITES"},
      {tnpSettings::execConfigPrograms, kB + "bin\\tnpConfig.exe", "/CONFIG_PROGRAMS"},
      {tnpSettings::execConfigAutoUpdate, kB + "bin\\tnpConfig.exe", "/CONFIG_AUTOUPDATE"},
      {tnpSettings::execWebHomepage, "https://www.velmora.example/tarnix-pro/", ""},
      {tnpSettings::execWebSupport, "https://www.velmora.example/tarnix-pro/support/", ""},
      {tnpSettings::execWebForum, "https://forum.velmora.example/tarnix-pro/", ""},
      {tnpSettings::execBartPEEnabler, kB + "bin\\tnpBPEEnabler.exe", "/LAUNCH_BARTPEE"},
      // Kinds that no rule knows keep their value and clear both texts.
      {3, "", ""},
      {0x2000, "", ""},
      {-1, "", ""},
  };
  for (const KindCase& c : cases) {
    executer->set_Parameter1("left over");
    executer->set_CommandLine("left over");
    executer->set_ExecType(c.kind);
    EXPECT_EQ(executer->ExecType(), c.kind) << std::hex << c.kind;
    EXPECT_EQ(executer->CommandLine(), c.command_line) << std::hex << c.kind;
    EXPECT_EQ(executer->Parameter1(), c.parameter) << std::hex << c.kind;
  }
}

TEST_F(ExecuterTest, EverySwitchGivesItsStartKind) {
  auto executer = tnpSettings::CoExecuter::Create();
  struct SwitchCase {
    const char* text;
    std::int32_t kind;
    std::string command_line;
  } cases[] = {
      {"/LAUNCH_CLASSIC_UI", 1, kB + "bin\\tnpUI.exe"},
      {"/LAUNCH_WIZARDS", 4, kB + "bin\\tnpWizards.exe"},
      {"/LAUNCH_WEBUPDATE", 0x100000, kB + "bin\\tnpUpdate.exe"},
      {"/CONFIG_FAVORITES", 0x2000001, kB + "bin\\tnpConfig.exe"},
      {"/CONFIG_PROGRAMS", 0x2000002, kB + "bin\\tnpConfig.exe"},
      {"/CONFIG_AUTOUPDATE", 0x2000003, kB + "bin\\tnpConfig.exe"},
      {"/INFO_ABOUT", 16, kB + "bin\\tnpInfo.exe"},
      {"/INFO_TEAM", 32, kB + "bin\\tnpInfo.exe"},
      {"/INFO_STATISTICS", 64, kB + "bin\\tnpInfo.exe"},
      {"/INFO_TIPS", 128, kB + "bin\\tnpInfo.exe"},
      {"/INFO_ITEM", 256, kB + "bin\\tnpInfo.exe"},
      {"/INFO_LOGFILE", 512, kB + "bin\\tnpInfo.exe"},
      {"/RESTART", 2048, kB + "bin\\tnpExec.exe"},
      {"/LOGOFF", 4096, kB + "bin\\tnpExec.exe"},
      {"/LINK_PARTNERSITE", 0x8000, "https://partners.velmora.example/tarnix-pro/"},
      {"/LINK_PARTNERSITE_SUBSCRIBE", 0x1000000, "https://partners.velmora.example/tarnix-pro/subscribe"},
      {"/WEB_HOMEPAGE", 0x2000004, "https://www.velmora.example/tarnix-pro/"},
      {"/WEB_SUPPORT", 0x2000005, "https://www.velmora.example/tarnix-pro/support/"},
      {"/WEB_FORUM", 0x2000006, "https://forum.velmora.example/tarnix-pro/"},
      {"/SHOW_README", 0x20000, kB + "docs\\readme-EN.txt"},
      {"/SHOW_LICENSE", 0x40000, kB + "docs\\license-EN.txt"},
      {"/HELP_MAIN", 0x10000, kB + "docs\\help-EN.html"},
      {"/SHOW_TIPSTRICKS", 0x80000, kB + "docs\\tipstricks.html"},
      {"/SHOW_TIPSTRICKS_UPDATE", 0x2000000, "https://www.velmora.example/tarnix-pro/tipstricks/"},
      // Trimmed of blanks and control characters, but matched with its letter case.
      {"  \t/INFO_TIPS \r\n", 128, kB + "bin\\tnpInfo.exe"},
      {"/info_tips", 0, "unchanged"},
      {"/DO_START", 0, "unchanged"},
      {"/LAUNCH_BARTPEE", 0, "unchanged"},
      {"", 0, "unchanged"},
  };
  for (const auto& c : cases) {
    executer->set_CommandLine("unchanged");
    executer->set_ExecType(0x2000007);
    executer->set_Parameter1(c.text);
    EXPECT_EQ(executer->ExecType(), c.kind) << c.text;
    EXPECT_EQ(executer->Parameter1(), c.text) << "the switch stays as it came";
    if (c.command_line == "unchanged")
      EXPECT_EQ(executer->CommandLine(), kB + "bin\\tnpBPEEnabler.exe") << c.text;
    else
      EXPECT_EQ(executer->CommandLine(), c.command_line) << c.text;
  }
  // CommandLine put stores the text and nothing else.
  executer->set_CommandLine("C:\\x.exe");
  EXPECT_EQ(executer->ExecType(), 0);
  EXPECT_EQ(platform::com::to_string(platform::com::invoke_by_name(executer.get(), "commandline",
                                                                   platform::com::InvokeKind::PropertyGet)),
            "C:\\x.exe");
}

TEST_F(ExecuterTest, DocumentsFollowTheLanguageWithEnglishAsFallback) {
  testsupport::TempMachine::write(base_ / "docs" / "readme-DE.txt", "Liesmich");
  set_value(platform::HKEY_CURRENT_USER, kOptionsKey, "Language", platform::RegValue::from_string("DE"));
  auto executer = tnpSettings::CoExecuter::Create();
  executer->set_ExecType(tnpSettings::execReadmeTxt);
  EXPECT_EQ(executer->CommandLine(), kB + "docs\\readme-DE.txt");
  executer->set_ExecType(tnpSettings::execHelpMain);
  EXPECT_EQ(executer->CommandLine(), kB + "docs\\help-EN.html") << "no German help file";
}

TEST_F(ExecuterTest, EmptyConfiguredNamesGiveEmptyTargets) {
  set_cfg("EXEFile_Wizard", "");
  set_cfg("EXEFile_Web_Forum", "");
  // The server library read its configuration at its first use, which is now.
  auto executer = tnpSettings::CoExecuter::Create();
  executer->set_ExecType(tnpSettings::execWizards);
  EXPECT_EQ(executer->CommandLine(), "");
  EXPECT_EQ(executer->Parameter1(), "/DO_START");
  executer->set_ExecType(tnpSettings::execWebForum);
  EXPECT_EQ(executer->CommandLine(), "");
}

TEST_F(ExecuterTest, WithoutOptionsObjectTheTargetsAreRelativeAndEnglish) {
  const std::string debug_file = (machine_.outside() / "debug.txt").string();
  setenv("TNP_DEBUG_FILE", debug_file.c_str(), 1);
  platform::com::ComPtr<TExecuter> executer;
  {
    // The first-use writes of the options object fail, so it cannot be created.
    FakeWineServer wine(machine_.root());
    executer = platform::com::make_object<TExecuter>();
  }
  unsetenv("TNP_DEBUG_FILE");
  EXPECT_NE(testsupport::TempMachine::read(debug_file)
                .find("Unable to retrieve GlobalOptions interface from Executer (Internal Object)!"),
            std::string::npos);
  executer->put_ExecType(tnpSettings::execDefaultUI);
  EXPECT_EQ(executer->get_CommandLine(), "bin\\tnpUI.exe");
  executer->put_ExecType(tnpSettings::execLicenseTxt);
  EXPECT_EQ(executer->get_CommandLine(), "docs\\license-EN.txt");
}

}  // namespace
}  // namespace settings_testing
