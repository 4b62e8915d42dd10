// The Welcome window, the Create Shortcut window and the PE Builder enabler offscreen, over the
// suite installed into a machine of their own (every object from the registered servers).
#include "installed_suite.h"

#include "common/tnpLocalizer.h"
#include "platform/file.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXUrlLabel.h"
#include "startup/CreateShortcutWindowUnit.h"
#include "startup/MainWindowUnit.h"
#include "startup/WelcomeWindowUnit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempMachine;

QApplication& App() {
  static int argc = 1;
  static char name[] = "startup_windows_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // kept to the end, after Qt's own globals
  return *app;
}

startup_testing::InstalledSuite* suite = nullptr;

class StartupWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { suite = new startup_testing::InstalledSuite; }
  static void TearDownTestSuite() {
    delete suite;
    suite = nullptr;
  }
  void SetUp() override {
    App();
    suite->Use();
    starts_ = suite->machine.root().parent_path() / "window-starts.txt";
    fs::remove(starts_);
    setenv("TNP_PROCESS_LOG", starts_.c_str(), 1);
    setenv("TNP_PROCESS_DRY_RUN", "1", 1);
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  void TearDown() override {
    unsetenv("TNP_PROCESS_LOG");
    unsetenv("TNP_PROCESS_DRY_RUN");
    platform::ui::clear_script();
    platform::ui::Localizer::instance().reset();
  }
  std::string Text(QWidget& w, const char* name) {
    if (auto* l = w.findChild<QLabel*>(name)) return l->text().toStdString();
    if (auto* b = w.findChild<QAbstractButton*>(name)) return b->text().toStdString();
    if (auto* u = w.findChild<TTNXUrlLabel*>(name)) return u->Caption();
    ADD_FAILURE() << "no control " << name;
    return {};
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> s;
    for (const auto& i : platform::ui::shown()) s.push_back(i.kind + ": " + i.text);
    return s;
  }
  fs::path starts_;
};

TEST_F(StartupWindowsTest, TheWelcomeWindowFillsItselfAtTheFirstActivationOnly) {
  TWelcomeWindow w;
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.windowTitle().toStdString(), "Welcome to Tarnix Pro");
  EXPECT_EQ(w.size(), QSize(600, 501));
  EXPECT_EQ(Text(w, "staVersion"), "7.0");
  EXPECT_EQ(Text(w, "staWelcomeText"), "Welcome to Tarnix Pro 7, the ultimate tool for tuning your system to perfection!");
  EXPECT_EQ(Text(w, "staMainOnHoverDesc"),
            "Notice: To skip this window in the future, use the \"Create a shortcut ...\" command at the bottom of this "
            "page and create a direct shortcut to the desired application.");
  EXPECT_EQ(Text(w, "urlCopyright"), "Copyright (C) 2026 Velmora Systems");
  for (const char* name : {"AMTrBmp1", "btnDefaultUI", "btnWizards", "btnAutomaticUpdates", "btnBartPEEnabler",
                           "lnkCreateShortcuts", "lnkReadme", "lnkLicense", "lnkHelpMain", "lnkWebHomepage",
                           "lnkWebForum", "lnkWebSupport", "staOtherLinksOnHoverDesc", "timBartPECheck", "TNXFormCtrl"})
    EXPECT_NE(w.findChild<QObject*>(name), nullptr) << name;

  // Hints: the lower panel's begin with "%"; the start controls' go to the upper label.
  auto* readme = w.findChild<QObject*>("lnkReadme");
  EXPECT_TRUE(readme->property("tnpHint").toString().startsWith("%We highly recommend"));
  w.HintChanged(readme->property("tnpHint").toString().toStdString());
  EXPECT_TRUE(Text(w, "staOtherLinksOnHoverDesc").starts_with("We highly recommend"));
  w.HintChanged(w.findChild<QObject*>("btnWizards")->property("tnpHint").toString().toStdString());
  EXPECT_TRUE(Text(w, "staMainOnHoverDesc").starts_with("The Wizards allows you"));
  w.HintChanged("");
  EXPECT_EQ(Text(w, "staMainOnHoverDesc"), "");
  EXPECT_EQ(Text(w, "staOtherLinksOnHoverDesc"), "");
  // Another activation changes nothing.
  w.FormActivate();
  EXPECT_FALSE(readme->property("tnpHint").toString().startsWith("%%"));
}

TEST_F(StartupWindowsTest, TheStartButtonsStartTheirProgramAndCloseTheDocumentLinksKeepItOpen) {
  TWelcomeWindow w;
  w.show();
  QCoreApplication::processEvents();
  w.findChild<TTNXUrlLabel*>("lnkLicense")->Click();
  EXPECT_TRUE(w.isVisible());
  QTest::mouseClick(w.findChild<QPushButton*>("btnWizards"), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  // The installation has no license document yet: its start fails visibly.
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind, "box error ok");
  EXPECT_NE(platform::ui::shown()[0].text.find("license-EN.txt"), std::string::npos) << platform::ui::shown()[0].text;
  EXPECT_EQ(startup_testing::Lines(starts_),
            std::vector<std::string>{"program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpWizards\t/DO_START"});
}

// The read-me and the help are documents of the installation, opened without a box.
TEST_F(StartupWindowsTest, TheReadmeAndHelpLinksOpenTheInstalledDocuments) {
  TWelcomeWindow w;
  w.show();
  QCoreApplication::processEvents();
  w.findChild<TTNXUrlLabel*>("lnkReadme")->Click();
  w.findChild<TTNXUrlLabel*>("lnkHelpMain")->Click();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(platform::ui::shown().size(), 0u);
  const std::vector<std::string> starts = startup_testing::Lines(starts_);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[0].find("docs\\readme-EN.txt"), std::string::npos) << starts[0];
  EXPECT_NE(starts[1].find("docs\\help-EN.html"), std::string::npos) << starts[1];
}

TEST_F(StartupWindowsTest, OnABartPECdTheMainWindowStartsAtOnce) {
  platform::RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                     platform::kKeyAllAccess, key),
            platform::kErrorSuccess);
  ASSERT_EQ(platform::reg_set_value(key, "BartPE Active", platform::RegValue::from_string("1")), platform::kErrorSuccess);
  TWelcomeWindow w;
  w.show();
  for (int i = 0; i < 100 && w.isVisible(); ++i) QTest::qWait(10);
  (void)platform::reg_delete_value(key, "BartPE Active");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(startup_testing::Lines(starts_),
            std::vector<std::string>{"program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpUI\t/DO_START"});
}

TEST_F(StartupWindowsTest, CreateShortcutCopiesThePreparedDesktopEntryAndChoosesClassicAgain) {
  TCreateShortcutWindow w;
  w.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.findChild<QRadioButton*>("rdDefaultUI")->isChecked());
  EXPECT_FALSE(w.findChild<QRadioButton*>("rdPartnersite")->isVisible());
  EXPECT_EQ(Text(w, "staDescription"), "Please select which shortcut you wish to create, then click on \"Create Shortcut\" "
                                       "to create a direct shortcut on your Desktop.");
  w.findChild<QRadioButton*>("rdWizards")->setChecked(true);
  EXPECT_EQ(w.LinkFile(), "links\\Tarnix Pro Wizards.desktop");
  EXPECT_EQ(w.DesktopName(), "Tarnix Pro 7 Wizards.desktop");
  QTest::mouseClick(w.findChild<QPushButton*>("btnCreate"), Qt::LeftButton);
  const fs::path desktop = suite->machine.c() / "users" / "User" / "Desktop" / "Tarnix Pro 7 Wizards.desktop";
  EXPECT_EQ(TempMachine::read(desktop), TempMachine::read(suite->base / "links" / "Tarnix Pro Wizards.desktop"));
  EXPECT_NE(TempMachine::read(desktop).find(" /LAUNCH_WIZARDS\n"), std::string::npos);
  EXPECT_EQ(Shown(), std::vector<std::string>{"box information ok: The shortcut has been created on your desktop"});
  EXPECT_TRUE(w.findChild<QRadioButton*>("rdDefaultUI")->isChecked());
  fs::remove(desktop);

  // A link the installation lacks: the source, the target and the system's text.
  platform::ui::clear_shown();
  w.findChild<QRadioButton*>("rdAutoUpdate")->setChecked(true);
  fs::rename(suite->base / "links" / "Tarnix Pro Automatic Updates.desktop", suite->base / "links" / "gone");
  w.btnCreateClick();
  fs::rename(suite->base / "links" / "gone", suite->base / "links" / "Tarnix Pro Automatic Updates.desktop");
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "box error ok: Unable to create shortcut; failed to copy <C:\\Program Files\\Tarnix Pro\\links\\"
                         "Tarnix Pro Automatic Updates.desktop> to <C:\\users\\User\\Desktop\\Tarnix Pro 7 Automatic "
                         "Updates.desktop>! The system cannot find the file specified. (rc: 2)"});
}

TEST_F(StartupWindowsTest, TheWelcomeWindowSpeaksGerman) {
  platform::RegKey key;
  ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                     platform::kKeyAllAccess, key),
            platform::kErrorSuccess);
  ASSERT_EQ(platform::reg_set_value(key, "Language", platform::RegValue::from_string("DE")), platform::kErrorSuccess);
  LocalizerInit();
  (void)platform::reg_delete_value(key, "Language");
  TWelcomeWindow w;
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.windowTitle().toStdString(), "Willkommen bei Tarnix Pro");
  EXPECT_EQ(Text(w, "btnDefaultUI"), "Klassisch");
  EXPECT_EQ(Text(w, "lnkCreateShortcuts"), "Eine Verknüpfung erstellen ...");
  EXPECT_TRUE(Text(w, "staMainOnHoverDesc").find("\"Eine Verknüpfung erstellen ...\"") != std::string::npos);
}

// The enabler over a PE Builder folder of the machine.
class EnablerTest : public StartupWindowsTest {
 protected:
  void SetUp() override {
    StartupWindowsTest::SetUp();
    TempMachine::write(suite->machine.c() / "PEBuilder" / "pebuilder.exe", "MZ");
    fs::create_directories(suite->machine.c() / "PEBuilder" / "plugin");
  }
  void TearDown() override {
    fs::remove_all(suite->machine.c() / "PEBuilder");
    StartupWindowsTest::TearDown();
  }
};

TEST_F(EnablerTest, TheTemplatesGoIntoPEBuildersPluginFolderWithTheBaseFolderInPlace) {
  for (const char* path : {"C:\\PEBuilder", "C:\\PEBuilder\\"}) {
    SCOPED_TRACE(path);
    platform::ui::clear_shown();
    TMainWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(), "Tarnix Pro BartPE Enabler");
    w.ediPath()->setText(path);
    w.btnOKClick();
    EXPECT_FALSE(w.isVisible());
    const fs::path d = suite->machine.c() / "PEBuilder" / "plugin" / "tarnixpro";
    const std::string inf = TempMachine::read(d / "tarnixpro.inf");
    EXPECT_NE(inf.find("\"C:\\Program Files\\Tarnix Pro\\\"=Programs\\TarnixPro,,1\r\n"), std::string::npos) << inf;
    EXPECT_EQ(inf.find("%TNP_BASE_PATH%"), std::string::npos);
    EXPECT_TRUE(fs::exists(d / "tarnixpro.htm"));
    EXPECT_TRUE(fs::exists(d / "tarnixpro_nu2menu.xml"));
    ASSERT_EQ(platform::ui::shown().size(), 1u);
    EXPECT_EQ(platform::ui::shown()[0].kind, "box information ok");
    EXPECT_TRUE(platform::ui::shown()[0].text.starts_with("The required files for PE Builder have been installed."));
  }
}

TEST_F(EnablerTest, AFolderThatIsNoPEBuilderIsRefusedAndNothingIsWritten) {
  fs::remove(suite->machine.c() / "PEBuilder" / "pebuilder.exe");
  TMainWindow w;
  w.ediPath()->setText("C:\\PEBuilder");
  w.btnOKClick();
  EXPECT_EQ(Shown(), std::vector<std::string>{"box error ok: Unable to find file or folder <C:\\PEBuilder\\pebuilder.exe>. "
                                              "Please make sure that you have selected the base path of the BartPE "
                                              "directory (e.g. C:\\Program Files\\BartPE\\)."});
  TempMachine::write(suite->machine.c() / "PEBuilder" / "pebuilder.exe", "MZ");
  fs::remove(suite->machine.c() / "PEBuilder" / "plugin");
  platform::ui::clear_shown();
  w.btnOKClick();
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("<C:\\PEBuilder\\plugin>"), std::string::npos) << Shown()[0];
  EXPECT_FALSE(fs::exists(suite->machine.c() / "PEBuilder" / "plugin"));
}

TEST_F(EnablerTest, TemplatesGetTheBaseFolderForEveryExactPlaceholderAndLinesEndInCrLf) {
  TempMachine::write(suite->machine.c() / "t.txt", "a %TNP_BASE_PATH% b %TNP_BASE_PATH%\nsmall %tnp_base_path%\nlast");
  CopyTemplateFile("C:\\t.txt", "C:\\out.txt");
  EXPECT_EQ(TempMachine::read(suite->machine.c() / "out.txt"),
            "a C:\\Program Files\\Tarnix Pro\\ b C:\\Program Files\\Tarnix Pro\\\r\nsmall %tnp_base_path%\r\nlast\r\n");
  // A missing template gives an empty file.
  CopyTemplateFile("C:\\missing.txt", "C:\\out.txt");
  EXPECT_EQ(TempMachine::read(suite->machine.c() / "out.txt"), "");
  // A target that cannot be written raises.
  EXPECT_THROW(CopyTemplateFile("C:\\t.txt", "C:\\no folder\\out.txt"), std::exception);
}

}  // namespace
