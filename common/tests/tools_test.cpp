#include "common/tnpTools.h"
#include "platform/error.h"
#include "platform/privileges.h"
#include "testsupport/suite_machine.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testsupport::TempMachine;
namespace ui = platform::ui;

TEST(BasePath, ProgramFolderWithoutBin) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\T\\bin\\tnpUI.exe", "C:\\T\\"},
      {"C:\\Program Files\\Tarnix Pro\\bin\\tnpUI.exe", "C:\\Program Files\\Tarnix Pro\\"},
      {"C:\\ab\\tnpUI.exe", "C:"},  // six characters: the last four go
      {"C:\\x\\tnpUI.exe", ""},     // five characters or fewer: no base folder
      {"C:\\tnpUI.exe", ""},
      {"", ""},
      {"C:\\\u00c4\u00d6\u00dc\\bin\\p.exe", "C:\\\u00c4\u00d6\u00dc\\"},  // characters, not bytes
  };
  for (const auto& [program, base] : cases) EXPECT_EQ(tnpBasePathFromProgram(program), base) << program;
}

TEST(SystemCfg, KeyNamesFollowTheEnumeration) {
  EXPECT_STREQ(tnpSystemCfgKeyName(scpToolsSection), "Tools-Section");
  EXPECT_STREQ(tnpSystemCfgKeyName(scpCheckValue), "Check");
  EXPECT_STREQ(tnpSystemCfgKeyName(scpSymbolFile_2_Small_LoColor), "SymbolFile2_Small_LoCol");
  EXPECT_STREQ(tnpSystemCfgKeyName(scpBartPE_Exec), "BartPE_Exec");
  EXPECT_EQ(static_cast<int>(scpBartPE_Exec), kSystemCfgPropertyCount - 1);
}

// An installed suite in a temporary machine: the program counts as being in its bin\ folder.
class InstalledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = machine_.base();
    std::filesystem::create_directories(base_ / "bin");
  }
  void cfg(const std::string& bytes) { TempMachine::write(base_ / "cfg" / "system.cfg", bytes); }
  testsupport::SuiteMachine machine_;
  std::filesystem::path base_;
};

TEST_F(InstalledTest, BaseFolderIsKeptOnceFound) {
  EXPECT_EQ(tnpGetBasePath(), "C:\\Program Files\\Tarnix Pro\\");
  setenv("TNP_PROGRAM_DIR", "C:\\Other\\bin", 1);
  EXPECT_EQ(tnpGetBasePath(), "C:\\Program Files\\Tarnix Pro\\");
  EXPECT_FALSE(tnpGetEXEName().empty());

  // An empty result is not remembered: the next call looks again.
  tnpResetToolsState();
  setenv("TNP_PROGRAM_DIR", "C:\\x", 1);
  EXPECT_EQ(tnpGetBasePath(), "");
  setenv("TNP_PROGRAM_DIR", "C:\\Other\\bin", 1);
  EXPECT_EQ(tnpGetBasePath(), "C:\\Other\\");
}

TEST_F(InstalledTest, CfgLookups) {
  cfg("check=abc\r\n"
      "Tools-Section =with blank\r\n"
      "Tools-Section=first\n"
      "TOOLS-SECTION=second\r"
      "no equals sign\r\n"
      "System_AppName1= Tarnix = Pro \r\n"
      "Reg_Software_Company=Velmora \xA9 Systems\r\n"  // Windows-1252 from an older installation
      "Favorites-Section=\r\n");
  EXPECT_EQ(tnpGetSystemCfgProp(scpCheckValue), "abc");
  EXPECT_EQ(tnpGetSystemCfgProp(scpToolsSection), "first");  // the blank belongs to the other name
  EXPECT_EQ(tnpGetSystemCfgProp(scpAppName1), " Tarnix = Pro ");
  EXPECT_EQ(tnpGetSystemCfgProp(scpRegSoftCompany), "Velmora \u00a9 Systems");
  EXPECT_EQ(tnpGetSystemCfgProp(scpFavoritesSection), "");
  EXPECT_EQ(tnpGetSystemCfgProp(scpBartPE_Exec), "");

  // The file is read once per process: later changes are not seen.
  cfg("check=changed\r\n");
  EXPECT_EQ(tnpGetSystemCfgProp(scpCheckValue), "abc");
}

TEST_F(InstalledTest, MissingCfgGivesEmptyValuesForTheLifeOfTheProcess) {
  EXPECT_EQ(tnpGetSystemCfgProp(scpCheckValue), "");
  cfg("Check=late\r\n");
  EXPECT_EQ(tnpGetSystemCfgProp(scpCheckValue), "");
}

TEST_F(InstalledTest, TheInstalledCfgHasEveryKey) {
  std::ifstream in(TNP_SOURCE_DIR "/common/install/cfg/system.cfg", std::ios::binary);
  cfg(std::string(std::istreambuf_iterator<char>(in), {}));
  for (int k = 0; k < kSystemCfgPropertyCount; ++k) {
    EXPECT_FALSE(tnpGetSystemCfgProp(static_cast<SystemCfgPropertyEnum>(k)).empty())
        << tnpSystemCfgKeyName(static_cast<SystemCfgPropertyEnum>(k));
  }
  EXPECT_EQ(tnpGetSystemCfgProp(scpCheckValue), kTnpInstallationCheckValue);
  EXPECT_EQ(tnpGetSystemCfgProp(scpLangRegValueName), "Language");
}

TEST_F(InstalledTest, ProductNameTokens) {
  cfg("System_AppName1=Tarnix Pro\r\nSystem_AppName2=TP $appname1\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"About $appname1 - $appname1", "About Tarnix Pro - Tarnix Pro"},
      {"$APPNAME1 stays", "$APPNAME1 stays"},
      {"$appname2 Starter", "TP $appname1 Starter"},  // the inserted value is not scanned again
      {"$appname12", "Tarnix Pro2"},
      {"no tokens", "no tokens"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tnpTranslateAppNameString(in), out) << in;
}

TEST_F(InstalledTest, LanguageFileFallsBackToEnglish) {
  TempMachine::write(base_ / "lang" / "chkfail-FR.txt", "fr");
  const std::string pattern = "C:\\Program Files\\Tarnix Pro\\lang\\chkfail-%s.txt";
  const std::pair<const char*, const char*> cases[] = {
      {"FR", "C:\\Program Files\\Tarnix Pro\\lang\\chkfail-FR.txt"},
      {"DE", "C:\\Program Files\\Tarnix Pro\\lang\\chkfail-EN.txt"},  // even though EN is missing too
      {"", "C:\\Program Files\\Tarnix Pro\\lang\\chkfail-EN.txt"},
  };
  for (const auto& [code, file] : cases) EXPECT_EQ(tnpTranslateFilename(pattern, code), file) << code;
  // The pattern never reaches a printf-style formatter.
  EXPECT_EQ(tnpTranslateFilename("C:\\%d%n\\help-%s.html", "DE"), "C:\\%d%n\\help-EN.html");
}

TEST(ErrorString, SystemTextAndCode) {
  EXPECT_EQ(tnGetErrorString(5), "Access is denied. (rc: 5)");
  EXPECT_EQ(tnGetErrorString(77777), "(rc: 77777)");
  platform::set_last_error(2);
  EXPECT_EQ(tnGetLastErrorString(), "The system cannot find the file specified. (rc: 2)");
}

TEST(Privilege, EnablingNeverRaisesForAPrivilegeNotHeld) {
  platform::set_privilege_withheld(platform::Privilege::Backup, true);
  EXPECT_NO_THROW(tnAquirePrivilege(sptBackup));
  EXPECT_EQ(platform::last_error(), platform::kErrorNotAllAssigned);
  EXPECT_NO_THROW(tnAquirePrivilege(sptRestore));
  EXPECT_EQ(platform::last_error(), platform::kErrorSuccess);
  platform::set_privilege_withheld(platform::Privilege::Backup, false);
}

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    ui::clear_shown();
  }
  void TearDown() override { ui::clear_script(); }
};

TEST_F(BoxTest, TheTenBoxesWithTheirIconsButtonsAndAnswers) {
  ui::set_script({"yes", "no", "ok", "cancel", "close", "yes", "ok", "no"});
  EXPECT_TRUE(tnMBoxYesNo("q1"));
  EXPECT_FALSE(tnMBoxYesNo("q2"));
  EXPECT_TRUE(tnMBoxOKCancel("q3"));
  EXPECT_FALSE(tnMBoxOKCancel("q4"));
  EXPECT_FALSE(NQ_AskYesNo("q5"));  // closed without a button
  EXPECT_TRUE(NQ_AskYesNo("q6"));
  EXPECT_TRUE(NQ_AskOKCancel("q7"));
  EXPECT_FALSE(tnMBoxYesNo("q8"));
  tnMBoxError("e");
  NQ_MBError("e2");
  tnMBoxInfo("i");
  NQ_MBInfo("i2");
  tnMBoxWarning("w");
  NQ_MBWarning("w2");
  const std::vector<std::string> kinds = {
      "box question yes-no", "box question yes-no", "box question ok-cancel", "box question ok-cancel",
      "box question yes-no", "box question yes-no", "box question ok-cancel", "box question yes-no",
      "box error ok",        "box error ok",        "box information ok",     "box information ok",
      "box warning ok",      "box warning ok"};
  const std::vector<ui::ShownItem> log = ui::shown();
  ASSERT_EQ(log.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(log[i].kind, kinds[i]) << i;
    EXPECT_EQ(log[i].caption, "") << "no active window, no caption";
  }
}

TEST_F(BoxTest, OwnerIsTheActiveWindowAndTheCaptionItsTitle) {
  QWidget window;
  window.setWindowTitle(QString::fromStdString(std::string(300, 'T')));
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  ASSERT_EQ(tnGetWindowHandle(), &window);
  tnMBoxInfo("Hello");
  EXPECT_EQ(ui::shown().back().caption, std::string(255, 'T'));

  setenv("TNP_PROGRAM_DIR", "C:\\P\\bin", 1);
  TempMachine machine;
  tnpResetToolsState();
  TempMachine::write(machine.c() / "P" / "cfg" / "system.cfg", "System_AppName2=Tarnix Pro\r\n");
  tnSetAppTitle("$appname2 Starter");
  EXPECT_EQ(window.windowTitle().toStdString(), "Tarnix Pro Starter");
  tnSetAppTitle("Plain $ sign");
  EXPECT_EQ(window.windowTitle().toStdString(), "Plain $ sign");
  unsetenv("TNP_PROGRAM_DIR");
  tnpResetToolsState();
}

}  // namespace
