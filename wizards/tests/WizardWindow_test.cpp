// The wizard window on a machine of its own, under Qt's offscreen platform: the wizard menu from
// the header cache, the pages, the steps applied into the machine's registry, failing steps, the
// window activated again, deleting a wizard, the starts of other programs and the German texts.
#include "wizards/WizardWindow.h"

#include "common/tnpTools.h"
#include "engine/Wizard.h"
#include "engine/WizardsCache.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/Tnx3Dlg.h"
#include "wizards/tnpWizards_Strings.h"
#include "ui/tests/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::com::Variant;

QApplication& App() {
  static int argc = 1;
  static char name[] = "wizards_window_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // kept to the end, after Qt's own globals
  return *app;
}

// The settings library's executer as far as the window uses it: a start kind resolves to a
// program of the suite that this machine does not have.
class MissingProgramExecuter : public platform::com::Object<tnpSettings::IExecuterImpl> {
 public:
  std::vector<std::int32_t> kinds;
  std::int32_t get_ExecType() override { return kind_; }
  void put_ExecType(std::int32_t Value) override {
    kind_ = Value;
    kinds.push_back(Value);
  }
  std::string get_CommandLine() override { return "C:\\Program Files\\Tarnix Pro\\bin\\prog" + std::to_string(kind_) + ".exe"; }
  void put_CommandLine(const std::string&) override {}
  std::string get_Parameter1() override { return "/DO_START"; }
  void put_Parameter1(const std::string&) override {}

 private:
  std::int32_t kind_ = 0;
};

class RecordingOptions : public testsupport::FakeGlobalOptions {
 public:
  std::vector<std::string> pushed;
  void ItemInfoPush(const std::string& FileName) override { pushed.push_back(FileName); }
};

std::string Wizard(const std::string& name, const std::string& path, const std::vector<std::string>& plugins,
                   const std::vector<std::string>& welcome = {"Welcome to " + std::string("the wizard.")}) {
  std::string text = "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"" + name + "\"\r\n\"UIPATH\"=\"" + path + "\"\r\n";
  for (std::size_t i = 0; i < plugins.size(); ++i)
    text += "\"PLUGIN " + std::to_string(i + 1) + "\"=\"" + plugins[i] + "\"\r\n";
  for (std::size_t i = 0; i < welcome.size(); ++i)
    text += "\"WELCOME " + std::to_string(i + 1) + "\"=\"" + welcome[i] + "\"\r\n";
  return text + "\r\n' no body\r\n";
}

class WizardWindowTest : public ::testing::Test {
 protected:
  WizardWindowTest() : m(false) {
    App();
    m.machine.MakeFolder("C:\\Wizards");
    for (const char* kind : {"kind1-editall", "kind6-checkbox", "kind7-radiobutton", "kind5-button"})
      m.machine.Write(std::string("C:\\Plugins\\") + kind + ".plugin",
                      engine_test::TestMachine::read(fs::path(TNP_SOURCE_DIR) / "testdata" / "plugins" / (std::string(kind) + ".plugin")));
    options->texts["WizardDir"] = "C:\\Wizards\\";
    options->flags["CacheWizards"] = true;
  }

  std::unique_ptr<TWizardWindow> Window(bool show = true) {
    TWizardWindowObjects o;
    o.GlobalOptions = options;
    o.WizardsCache = platform::com::make_object<TWizardsCache>();
    o.Wizard = platform::com::make_object<TWizard>();
    o.Plugin = platform::com::make_object<TPlugin>(m.pluginOptions);
    o.Executer = executer;
    auto w = std::make_unique<TWizardWindow>(std::move(o));
    if (show) {
      w->show();
      QCoreApplication::processEvents();
    }
    return w;
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> s;
    for (const auto& i : platform::ui::shown()) s.push_back(i.kind + ": " + i.text);
    return s;
  }
  std::string UserReg() const { return engine_test::TestMachine::read(m.machine.root() / "user.reg"); }
  std::string Caption(const TWizardWindow& w) const { return w.windowTitle().toStdString(); }

  ui_test::WindowMachine m;
  platform::com::ComPtr<RecordingOptions> options = platform::com::make_object<RecordingOptions>();
  platform::com::ComPtr<MissingProgramExecuter> executer = platform::com::make_object<MissingProgramExecuter>();
};

// The road of one wizard: chosen from the menu, three steps changed and applied one by one, each
// change found in the machine's registry file, the end page, and back to the last step.
TEST_F(WizardWindowTest, AppliesAThreeStepWizardStepByStep) {
  m.machine.Write("C:\\Wizards\\three.tnw",
                  Wizard("Three steps", "Fixture",
                         {"kind6-checkbox.plugin", "kind1-editall.plugin", "kind7-radiobutton.plugin"},
                         {"First line.", "Second line."}));
  auto w = Window();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgWelcome);
  EXPECT_EQ(Caption(*w), "Welcome - " + w->InitialCaption());
  EXPECT_EQ(w->LabelText("panWelcome_sta2"),
            "The current wizards library contains 1 wizards with 3 linked plug-ins (loaded from C:\\Wizards\\)");
  EXPECT_FALSE(w->NextButton()->isEnabled());
  EXPECT_FALSE(w->BackButton()->isEnabled());
  EXPECT_EQ(w->MenuFiles(), std::vector<std::string>{"C:\\Wizards\\three.tnw"});

  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Three steps"}));
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStart);
  EXPECT_EQ(w->LabelText("panStart_staWelcome"), "First line.\n\nSecond line.");
  EXPECT_EQ(Caption(*w), "Welcome - Three steps");

  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStep);
  EXPECT_EQ(Caption(*w), "Step 1 of 3 - Three steps");
  EXPECT_EQ(w->LabelText("panMain_LastLine"), "When finished, press \"Next >>\" to continue.");
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind6-checkbox.plugin");
  w->Panel()->SetData(1, Variant::from_bool(true));
  EXPECT_TRUE(w->UserInputSeen());

  w->NextButton()->click();
  EXPECT_EQ(Caption(*w), "Step 2 of 3 - Three steps");
  EXPECT_NE(UserReg().find("\"checkbox\"=dword:00000001"), std::string::npos) << UserReg();
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind1-editall.plugin");
  EXPECT_FALSE(w->UserInputSeen());
  w->Panel()->SetData(1, Variant::from_string("from the wizard"));

  w->NextButton()->click();
  EXPECT_NE(UserReg().find("\"editall\"=\"from the wizard\""), std::string::npos) << UserReg();
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind7-radiobutton.plugin");
  w->Panel()->SetData(1, Variant::from_bool(true));

  // Next on the last step applies it, shows the end page and unloads the plugin.
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgEnd);
  EXPECT_EQ(Caption(*w), "Finished - Three steps");
  EXPECT_EQ(w->CurrentStep(), 4);
  EXPECT_NE(UserReg().find("\"radiobutton\"=dword:ffffffff"), std::string::npos) << UserReg();
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  EXPECT_EQ(w->LabelText("panEnd_sta2"), "To start over again click \"Next >>\". To move backward, click \"<< Back\".");
  EXPECT_TRUE(w->NextButton()->isEnabled());

  w->BackButton()->click();
  EXPECT_EQ(Caption(*w), "Step 3 of 3 - Three steps");
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind7-radiobutton.plugin");
  // Back to step 1 and on to the start page: step 1 unloads without applying.
  w->BackButton()->click();
  w->BackButton()->click();
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind6-checkbox.plugin");
  w->Panel()->SetData(1, Variant::from_bool(false));
  w->BackButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStart);
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  EXPECT_NE(UserReg().find("\"checkbox\"=dword:00000001"), std::string::npos) << UserReg();
  EXPECT_TRUE(Shown().empty()) << Shown().front();

  // The wizard's start and end reach the logfile: the end once, when the window closes.
  w->close();
  const std::string log = m.Log();
  EXPECT_NE(log.find("WIZARD START..: C:\\Wizards\\three.tnw"), std::string::npos) << log;
  EXPECT_NE(log.find("WIZARD END..: C:\\Wizards\\three.tnw"), std::string::npos) << log;
}

// A plugin that fails to load shows the error page; Next skips it and goes on with the next step.
TEST_F(WizardWindowTest, NextSkipsAStepWhosePluginFailsToLoad) {
  m.machine.Write("C:\\Plugins\\broken.plugin", "\"FILE\"=\"Not a plugin\"\r\n");
  m.machine.Write("C:\\Wizards\\gaps.tnw",
                  Wizard("Gaps", "Fixture", {"kind6-checkbox.plugin", "broken.plugin", "kind1-editall.plugin"}));
  auto w = Window();
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Gaps"}));
  w->NextButton()->click();
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentStep(), 2);
  const std::string hint = "An error has occured, press \"Next >>\" to skip this screen.";
  EXPECT_EQ(w->LabelText("panMain_LastLine"), hint);
  EXPECT_EQ(w->Description()->Text(), hint);
  EXPECT_FALSE(w->Panel()->ItemsVisible());
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind.rfind("box error", 0), 0u);
  EXPECT_NE(platform::ui::shown()[0].text.find("broken.plugin"), std::string::npos) << platform::ui::shown()[0].text;

  w->NextButton()->click();
  EXPECT_EQ(w->CurrentStep(), 3);
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind1-editall.plugin");
  EXPECT_TRUE(w->Panel()->ItemsVisible());
  EXPECT_EQ(platform::ui::shown().size(), 1u);
}

// A plugin whose apply event fails keeps its step: the error is shown, and Next then skips it.
TEST_F(WizardWindowTest, AFailingApplyKeepsTheStepUntilNextSkipsIt) {
  m.machine.Write("C:\\Plugins\\apply-fails.plugin",
                  "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"1\"\r\n"
                  "\"NAME\"=\"Fails\"\r\n\"UIPATH\"=\"Fixture\"\r\n\"TEXT 1\"=\"On\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n\r\n"
                  "Sub Plugin_Initialize()\r\nEnd Sub\r\nSub Plugin_Apply(a, b)\r\n  x = 1 / 0\r\nEnd Sub\r\n");
  m.machine.Write("C:\\Wizards\\fails.tnw", Wizard("Fails", "Fixture", {"apply-fails.plugin", "kind1-editall.plugin"}));
  auto w = Window();
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Fails"}));
  w->NextButton()->click();
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentStep(), 1);
  EXPECT_EQ(Caption(*w), "Step 1 of 2 - Fails");
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_NE(platform::ui::shown()[0].text.find("Division by zero"), std::string::npos) << platform::ui::shown()[0].text;
  EXPECT_EQ(w->LabelText("panMain_LastLine"), "An error has occured, press \"Next >>\" to skip this screen.");
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentStep(), 2);
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind1-editall.plugin");
  EXPECT_EQ(platform::ui::shown().size(), 1u);
}

// A plugin whose unload event fails keeps the step (and the page) it was on; the plugin is then
// in error, and Next moves on.
TEST_F(WizardWindowTest, AFailingUnloadKeepsTheStepUntilNextMovesOn) {
  m.machine.Write("C:\\Plugins\\unload-fails.plugin",
                  "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"1\"\r\n"
                  "\"NAME\"=\"Fails\"\r\n\"UIPATH\"=\"Fixture\"\r\n\"TEXT 1\"=\"On\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n\r\n"
                  "Sub Plugin_Initialize()\r\nEnd Sub\r\nSub Plugin_Terminate()\r\n  Err.Raise 5\r\nEnd Sub\r\n");
  m.machine.Write("C:\\Wizards\\fails.tnw", Wizard("Fails", "Fixture", {"kind6-checkbox.plugin", "unload-fails.plugin"}));
  auto w = Window();
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Fails"}));
  w->NextButton()->click();
  w->NextButton()->click();
  ASSERT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\unload-fails.plugin");
  // Past the last step: the unload fails, the end page is not shown.
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStep);
  EXPECT_EQ(w->CurrentStep(), 2);
  EXPECT_EQ(Caption(*w), "Step 2 of 2 - Fails");
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind.rfind("box error", 0), 0u);
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgEnd);
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  EXPECT_EQ(platform::ui::shown().size(), 1u);
}

TEST_F(WizardWindowTest, AWizardWithoutStepsGoesFromTheNoPluginPageToTheEnd) {
  m.machine.Write("C:\\Wizards\\empty.tnw", Wizard("Empty", "Fixture", {}));
  auto w = Window();
  EXPECT_EQ(w->LabelText("panWelcome_sta2"),
            "The current wizards library contains 1 wizards with 0 linked plug-ins (loaded from C:\\Wizards\\)");
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Empty"}));
  EXPECT_EQ(w->StepCount(), 0);
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStep);
  EXPECT_EQ(Caption(*w), "Step 1 of 0 - Empty");
  EXPECT_EQ(w->Panel()->Caption(), " (No Plug-in loaded) ");
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgEnd);
  w->NextButton()->click();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgWelcome);
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

// The platform's activation (another window was in front, the window shown again) is no
// activation work: the wizard stays on its step with its plugin loaded.
TEST_F(WizardWindowTest, AWindowActivatedAgainStaysOnItsStep) {
  m.machine.Write("C:\\Wizards\\three.tnw",
                  Wizard("Three", "Fixture", {"kind6-checkbox.plugin", "kind1-editall.plugin", "kind7-radiobutton.plugin"}));
  auto w = Window();
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Three"}));
  w->NextButton()->click();
  w->NextButton()->click();
  w->Panel()->SetData(1, Variant::from_string("kept"));
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(w.get(), &deactivate);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(w.get(), &activate);
  w->hide();
  w->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStep);
  EXPECT_EQ(w->CurrentStep(), 2);
  EXPECT_EQ(Caption(*w), "Step 2 of 3 - Three");
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\kind1-editall.plugin");
  EXPECT_EQ(platform::com::to_string(w->Panel()->GetData(1)), "kept");
  EXPECT_TRUE(w->UserInputSeen());
}

// UI paths become submenus; paths that differ in letter case share them under the caption seen
// first, and a later wizard with the same path takes over the entry.
TEST_F(WizardWindowTest, TheMenuFollowsTheUIPaths) {
  auto w = Window(false);
  w->ReadWizardList();
  EXPECT_TRUE(w->WizardMenu()->actions().isEmpty()) << "the design-time entry is gone";
  w->AddWizardMenuItem({"Desktop", "Icons", "A"}, "C:\\Wizards\\a.tnw");
  w->AddWizardMenuItem({"Desktop", "B"}, "C:\\Wizards\\b.tnw");
  w->AddWizardMenuItem({"DESKTOP", "icons", "C"}, "C:\\Wizards\\c.tnw");
  w->AddWizardMenuItem({"desktop", "b"}, "C:\\Wizards\\b2.tnw");
  ASSERT_EQ(w->WizardMenu()->actions().size(), 1);
  QMenu* desktop = w->WizardMenu()->actions()[0]->menu();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->title(), "Desktop");
  ASSERT_EQ(desktop->actions().size(), 2);
  EXPECT_EQ(desktop->actions()[0]->text(), "Icons");
  ASSERT_NE(desktop->actions()[0]->menu(), nullptr);
  EXPECT_EQ(desktop->actions()[0]->menu()->actions().size(), 2);
  EXPECT_EQ(desktop->actions()[1]->text(), "B");
  EXPECT_EQ(desktop->actions()[1]->menu(), nullptr);
  EXPECT_EQ(w->MenuEntry({"Desktop", "B"})->data().toInt(), 4);
  EXPECT_EQ(w->MenuEntry({"Desktop", "Icons", "C"})->data().toInt(), 3);
  EXPECT_EQ(w->MenuFiles().size(), 4u);
  // A caption holding "&" shows it as such.
  w->AddWizardMenuItem({"Tools & tricks"}, "C:\\Wizards\\t.tnw");
  EXPECT_EQ(w->WizardMenu()->actions()[1]->text(), "Tools && tricks");
}

TEST_F(WizardWindowTest, DeletingAWizardRemovesItFromTheFolderAndTheMenu) {
  m.machine.Write("C:\\Wizards\\one.tnw", Wizard("One", "Fixture", {"kind6-checkbox.plugin"}));
  m.machine.Write("C:\\Wizards\\two.tnw", Wizard("Two", "Fixture", {"kind1-editall.plugin", "kind6-checkbox.plugin"}));
  auto w = Window();
  EXPECT_EQ(w->LabelText("panWelcome_sta2"),
            "The current wizards library contains 2 wizards with 3 linked plug-ins (loaded from C:\\Wizards\\)");
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Two"}));
  // No: nothing happens.
  platform::ui::set_script({"no"});
  w->findChild<QPushButton*>("panStart_btnDeleteWizard")->click();
  EXPECT_TRUE(m.machine.Exists("C:\\Wizards\\two.tnw"));
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStart);
  platform::ui::set_script({"yes"});
  w->findChild<QPushButton*>("panStart_btnDeleteWizard")->click();
  EXPECT_FALSE(m.machine.Exists("C:\\Wizards\\two.tnw"));
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgWelcome);
  EXPECT_EQ(w->MenuEntry({"Fixture", "Two"}), nullptr);
  EXPECT_NE(w->MenuEntry({"Fixture", "One"}), nullptr);
  EXPECT_EQ(w->LabelText("panWelcome_sta2"),
            "The current wizards library contains 1 wizards with 1 linked plug-ins (loaded from C:\\Wizards\\)");
  ASSERT_EQ(platform::ui::shown().size(), 2u);
  EXPECT_NE(platform::ui::shown()[1].text.find("delete this wizard forever"), std::string::npos);
}

// Only files inside the wizard folder are deleted: a menu entry whose file lies elsewhere (a
// cache file in the shared temporary folder can name any file) is refused, and a failed delete
// is reported. The wizard stays in both cases.
TEST_F(WizardWindowTest, AWizardOutsideTheFolderIsNeverDeleted) {
  m.machine.MakeFolder("C:\\Elsewhere");
  const std::string wizard = Wizard("Outside", "Fixture", {"kind6-checkbox.plugin"});
  m.machine.Write("C:\\Elsewhere\\outside.tnw", wizard);
  m.machine.Write("C:\\Wizards\\locked.tnw", Wizard("Locked", "Fixture", {"kind6-checkbox.plugin"}));
  // Another program holds the file open without sharing its deletion.
  auto holder = platform::File::open("C:\\Wizards\\locked.tnw", platform::Access::Read, platform::kShareRead,
                                     platform::Disposition::OpenExisting);
  ASSERT_TRUE(holder);
  auto w = Window();
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"C:\\Elsewhere\\outside.tnw", "does not lie inside the wizard folder"},
      {"C:\\Wizards\\..\\Elsewhere\\outside.tnw", "does not lie inside the wizard folder"},
      {"C:\\WIZARDS\\locked.tnw", "could not be deleted: "},
  };
  for (const Case& c : cases) {
    w->AddWizardMenuItem({"Test", c.file}, c.file);
    ASSERT_TRUE(w->ChooseWizard({"Test", c.file})) << c.file;
    platform::ui::clear_shown();
    platform::ui::set_script({"yes"});
    w->panStart_btnDeleteWizardClick();
    ASSERT_EQ(platform::ui::shown().size(), 2u) << c.file;
    EXPECT_EQ(platform::ui::shown()[1].kind.rfind("box error", 0), 0u) << c.file;
    EXPECT_NE(platform::ui::shown()[1].text.find(c.message), std::string::npos) << platform::ui::shown()[1].text;
    EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgStart);
    w->BackButton()->click();
  }
  EXPECT_EQ(m.machine.Read("C:\\Elsewhere\\outside.tnw"), wizard);
  EXPECT_TRUE(m.machine.Exists("C:\\Wizards\\locked.tnw"));
  EXPECT_FALSE(tnpFileInsideFolder("C:\\Wizards\\", "C:\\Wizards\\"));
  EXPECT_TRUE(tnpFileInsideFolder("c:\\wizards\\locked.tnw", "C:\\Wizards\\"));
}

// The tip of the day at the first activation, the configuration and the item information start
// through the executer; this machine has none of those programs, and the shell routine says so.
TEST_F(WizardWindowTest, StartsOtherProgramsThroughTheExecuter) {
  m.machine.Write("C:\\Wizards\\one.tnw", Wizard("One", "Fixture", {"kind6-checkbox.plugin"}));
  options->flags["DisplayTipOfDay"] = true;
  auto w = Window();
  ASSERT_FALSE(executer->kinds.empty());
  EXPECT_EQ(executer->kinds.back(), tnpSettings::execInfoTips);
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_NE(platform::ui::shown()[0].text.find("prog128.exe"), std::string::npos) << platform::ui::shown()[0].text;

  w->findChild<QPushButton*>("btnConfig")->click();
  EXPECT_EQ(executer->kinds.back(), tnpSettings::execConfig);
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "One"}));
  w->findChild<QPushButton*>("panStart_btnWizardInfo")->click();
  EXPECT_EQ(executer->kinds.back(), tnpSettings::execInfoItem);
  EXPECT_EQ(options->pushed, std::vector<std::string>{"C:\\Wizards\\one.tnw"});
  EXPECT_EQ(platform::ui::shown().size(), 3u);
  // Activating the window again starts no second tip.
  w->hide();
  w->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(platform::ui::shown().size(), 3u);
}

// F9 moves on 10 ms after the focus went to Next; on the welcome page Next is disabled and F9
// does nothing.
TEST_F(WizardWindowTest, F9MovesToTheNextStep) {
  m.machine.Write("C:\\Wizards\\three.tnw",
                  Wizard("Three", "Fixture", {"kind6-checkbox.plugin", "kind1-editall.plugin", "kind7-radiobutton.plugin"}));
  auto w = Window();
  QTest::keyClick(w.get(), Qt::Key_F9);
  QTest::qWait(50);
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgWelcome);
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Three"}));
  w->NextButton()->click();
  w->Panel()->SetData(1, Variant::from_bool(true));
  QTest::keyClick(w->Panel(), Qt::Key_F9);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->CurrentStep() == 2; }, 2000));
  EXPECT_NE(UserReg().find("\"checkbox\"=dword:00000001"), std::string::npos) << UserReg();
}

// Another program changed the options and says so on the message bus: the window goes back to
// the welcome page with the list read again, without applying the step it was on.
TEST_F(WizardWindowTest, AConfigurationChangeReadsTheWizardsAgain) {
  m.machine.Write("C:\\Wizards\\one.tnw", Wizard("One", "Fixture", {"kind6-checkbox.plugin"}));
  auto w = Window();
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "One"}));
  w->NextButton()->click();
  w->Panel()->SetData(1, Variant::from_bool(true));
  m.machine.Write("C:\\Wizards\\two.tnw", Wizard("Two", "Other", {"kind1-editall.plugin"}));

  // The other program: a second process on the machine's message bus.
  QProcess peer;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TNP_MACHINE", QString::fromStdString(m.machine.root().string()));
  peer.setProcessEnvironment(env);
  peer.start(TNP_SYSEVENTS_PEER, {});
  ASSERT_TRUE(peer.waitForStarted(5000));
  const auto wait_line = [&](const char* line) {
    return QTest::qWaitFor([&] {
      while (peer.canReadLine())
        if (peer.readLine().trimmed() == line) return true;
      return false;
    }, 10000);
  };
  ASSERT_TRUE(wait_line("ready"));
  peer.write("config\n");
  ASSERT_TRUE(wait_line("sent config"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->CurrentPage() == TWizardWindow::pgWelcome; }, 10000));
  peer.write("quit\n");
  peer.waitForFinished(5000);
  EXPECT_NE(w->MenuEntry({"Other", "Two"}), nullptr);
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  EXPECT_EQ(UserReg().find("\"checkbox\""), std::string::npos) << UserReg();
  EXPECT_EQ(w->LabelText("panWelcome_sta2"),
            "The current wizards library contains 2 wizards with 2 linked plug-ins (loaded from C:\\Wizards\\)");
}

TEST_F(WizardWindowTest, AnEmptyFolderAndABrokenWizardAreReported) {
  auto w = Window();
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind.rfind("box info", 0), 0u) << platform::ui::shown()[0].kind;
  EXPECT_NE(platform::ui::shown()[0].text.find("No wizards could be found."), std::string::npos);
  // A file that turns bad after the list was read: the box shows the engine's text, the page stays.
  m.machine.Write("C:\\Wizards\\bad.tnw", Wizard("Bad", "Fixture", {}));
  w->ReadWizardList();
  m.machine.Write("C:\\Wizards\\bad.tnw", "\"FILE\"=\"something else\"\r\n");
  platform::ui::clear_shown();
  ASSERT_TRUE(w->ChooseWizard({"Fixture", "Bad"}));
  EXPECT_EQ(w->CurrentPage(), TWizardWindow::pgWelcome);
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_NE(platform::ui::shown()[0].text.find("is not a Tarnix Pro Wizard"), std::string::npos)
      << platform::ui::shown()[0].text;
}

// The German texts of the window and of the runtime it shows.
TEST_F(WizardWindowTest, ShowsTheGermanTexts) {
  const fs::path lang = m.machine.root() / "lang";
  fs::create_directories(lang);
  for (const char* file : {"wizards/install/lang/tnpWizards.DE", "runtime/install/lang/tnpRuntime.DE"})
    fs::copy_file(fs::path(TNP_SOURCE_DIR) / file, lang / fs::path(file).filename());
  auto& localizer = platform::ui::Localizer::instance();
  localizer.set_folder(lang);
  localizer.init();
  localizer.switch_to("DE");
  struct Reset {
    ~Reset() { platform::ui::Localizer::instance().reset(); }
  } reset;
  m.machine.Write("C:\\Wizards\\empty.tnw", Wizard("Leer", "Test", {}));
  auto w = Window();
  EXPECT_EQ(w->NextButton()->text().toStdString(), "Weiter >>");
  EXPECT_EQ(Caption(*w), "Willkommen - " + w->InitialCaption());
  EXPECT_NE(w->LabelText("panWelcome_sta2").find("enthält 1 Assistenten mit 0 verknüpften Plugins"), std::string::npos);
  ASSERT_TRUE(w->ChooseWizard({"Test", "Leer"}));
  w->NextButton()->click();
  EXPECT_EQ(Caption(*w), "Schritt 1 von 0 - Leer");
  EXPECT_EQ(w->LabelText("panMain_LastLine"), "Wenn Sie fertig sind, klicken Sie auf \"Weiter >>\", um fortzufahren.");
  w->NextButton()->click();
  EXPECT_EQ(w->LabelText("panEnd_sta2"),
            "Um von vorn zu beginnen, klicken Sie auf \"Weiter >>\". Um zurückzugehen, klicken Sie auf \"<< Zurück\".");
}

// Closed before its first activation work ran: the work finds the window closed and does nothing;
// the end of "no wizard" is logged once, with an empty name.
TEST_F(WizardWindowTest, AWindowClosedAtOnceLogsTheEndOfNoWizard) {
  m.machine.Write("C:\\Wizards\\one.tnw", Wizard("One", "Fixture", {"kind6-checkbox.plugin"}));
  auto w = Window(false);
  w->show();
  w->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->MenuFiles().empty());
  w.reset();
  const std::string log = m.Log();
  EXPECT_NE(log.find("WIZARD END..: \r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("WIZARD END..", log.find("WIZARD END..") + 1), std::string::npos) << log;
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

// The stored placement gives the window its size; the window is centred and stores nothing.
TEST_F(WizardWindowTest, TheStoredPlacementIsRestoredAndNeverWritten) {
  options->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
  const std::string section = "Software\\Velmora Systems\\Tarnix Pro\\Window Locations\\" + tnpGetEXEName();
  {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, section, platform::kKeyAllAccess, key), 0u);
    for (const auto& [name, value] : {std::pair{"WizardWindow Mode", "1"}, {"WizardWindow Width", "700"},
                                      {"WizardWindow Height", "460"}, {"WizardWindow Left", "3"}})
      ASSERT_EQ(platform::reg_set_value(key, name, platform::RegValue::from_string(value)), 0u);
  }
  const std::string before = UserReg();
  auto w = Window();
  EXPECT_EQ(w->size(), QSize(700, 460));
  EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a fixed dialog frame";
  w->move(200, 150);
  w->close();
  w.reset();
  EXPECT_EQ(UserReg(), before);
}

// Every text of the window has its German: the string table and the captions of the form's
// buttons.
TEST_F(WizardWindowTest, TheGermanFileCoversEveryText) {
  const std::string file = TNP_SOURCE_DIR "/wizards/install/lang/tnpWizards.DE";
  const auto table = platform::ui::parse_language_file(engine_test::TestMachine::read(file), file);
  const auto strings = table.find(platform::fold_case("Strings"));
  ASSERT_NE(strings, table.end());
  std::set<int> german;
  for (const auto& [key, value] : strings->second) german.insert(std::stoi(key));
  std::set<int> ids;
  for (int id = wsDeleteOutside; id <= wsStepError; ++id) ids.insert(id);
  EXPECT_EQ(german, ids);
  const auto form = table.find(platform::fold_case("WizardWindow"));
  ASSERT_NE(form, table.end());
  EXPECT_TRUE(form->second.count(platform::fold_case("Caption")));
  auto w = Window(false);
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b->objectName().isEmpty() || b->parent() == w->Panel() || b->parentWidget()->objectName() == "panMain_tnxDlg") continue;
    EXPECT_TRUE(form->second.count(platform::fold_case(b->objectName().toStdString() + ".Caption"))) << b->objectName().toStdString();
  }
}

TEST(WizardsProgram, EndsAtOnceWithoutArguments) {
  App();
  QProcess p;
  p.start(TNP_BINARY_DIR "/bin/tnpWizards", QStringList{});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
