// tnpInfo's windows offscreen over the suite installed into a machine of its own.
#include "info/AboutWindowUnit.h"
#include "info/InfoDispatch.h"
#include "info/ItemInfoWindowUnit.h"
#include "info/ScrollingCredits.h"
#include "info/StatisticsWindowUnit.h"
#include "info/TeamWindowUnit.h"
#include "info/TipWindowUnit.h"
#include "info/tests/InfoFixture.h"
#include "info/tnpInfo_Strings.h"
#include "common/NQTools.h"
#include "runtime/LogFileViewWindowUnit.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXUrlLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

using info_test::kBase;

const std::string kPluginDir = std::string(kBase) + "plugins\\";
const std::string kWizardDir = std::string(kBase) + "wizards\\";

std::string PluginFile(const std::string& headers, const std::string& body = "Sub Plugin_Initialize()\r\nEnd Sub\r\n") {
  return "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n" + headers + "\r\n" + body;
}

const std::string kSamplePlugin = PluginFile(
    "\"TYPE\"=\"6\"\r\n\"COUNT\"=\"2\"\r\n\"NAME\"=\"Wallpaper\"\r\n"
    "\"UIPATH 1\"=\"\\System\\Desktop\\\"\r\n\"UIPATH 2\"=\"Desktop\\Looks\"\r\n"
    "\"WARNING\"=\"1\"\r\n\"OSVERSION\"=\"0101011\"\r\n\"VERSION\"=\"1.5.3\"\r\n"
    "\"AUTHOR\"=\"Jane Doe\"\r\n\"COPYRIGHT\"=\"(c) 2026 Jane Doe\"\r\n"
    "\"CONTACTURL\"=\"mailto:jane@example.org\"\r\n\"ADMINRIGHTS\"=\"0\"\r\n"
    "\"COMMENT 1\"=\"  First comment\"\r\n\"COMMENT 2\"=\"See http://example.org/wallpaper\"\r\n"
    "\"COMMENT 4\"=\"Never shown\"\r\n\"TEXT 1\"=\"Tile\"\r\n\"TEXT 2\"=\"Stretch\"\r\n",
    "Sub Plugin_Initialize()\r\n  SetUIElement 1, True\r\nEnd Sub\r\n");

const std::string kSampleWizard =
    "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Tidy Explorer\"\r\n"
    "\"UIPATH\"=\"\\Explorer\\Tidy\\\"\r\n\"AUTHOR\"=\"John Roe\"\r\n\"COPYRIGHT\"=\"(c) 2025\"\r\n"
    "\"VERSION\"=\"4.1\"\r\n\"CONTACTURL\"=\"https://example.org/\"\r\n"
    "\"PLUGIN 1\"=\"first.tnp\"\r\n\"PLUGIN 2\"=\"second.tnp\"\r\n\"PLUGIN 3\"=\"third.tnp\"\r\n"
    "\"COMMENT 1\"=\"Tidies the Explorer.\"\r\n\"COMMENT 2\"=\"Two steps.\"\r\n"
    "\r\n' body\r\n";

class InfoWindowTest : public info_test::InstalledSuite {};

template <typename W>
W* As(const std::unique_ptr<QWidget>& w) {
  return dynamic_cast<W*>(w.get());
}

TEST_F(InfoWindowTest, EachSwitchOpensItsWindow) {
  Write(kPluginDir + "info-sample.tnp", kSamplePlugin);
  options->set_TipOfDayNumber(5);
  const std::map<std::string, std::string> windows = {
      {"/INFO_ABOUT", "AboutWindow"},         {"/INFO_TEAM", "TeamWindow"},
      {"/INFO_STATISTICS", "StatisticsWindow"}, {"/INFO_TIPS", "TipWindow"},
      {"/INFO_ITEM", "ItemInfoWindow"},       {"/INFO_LOGFILE", "LogfileViewWindow"}};
  for (const auto& [sw, name] : windows) {
    SCOPED_TRACE(sw);
    if (sw == "/INFO_ITEM") options->ItemInfoPush(kPluginDir + "info-sample.tnp");
    auto executer = tnpSettings::CoExecuter::Create();
    std::unique_ptr<QWidget> w = CreateInfoWindow(sw, *executer);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName().toStdString(), name);
    w->show();
    Settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle().indexOf("$appname"), -1) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().endsWith("Tarnix Pro")) << w->windowTitle().toStdString();
    w->close();
  }
  for (const auto& item : platform::ui::shown()) ADD_FAILURE() << item.kind << ": " << item.text;
}

TEST_F(InfoWindowTest, AnySwitchOfAnotherProgramShowsTheMessageAndNoWindow) {
  for (const std::string sw : {"/CONFIG_FAVORITES", "/info_tips", "tips"}) {
    platform::ui::clear_shown();
    auto executer = tnpSettings::CoExecuter::Create();
    EXPECT_FALSE(CreateInfoWindow(sw, *executer));
    const auto shown = platform::ui::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "box plain ok");
    EXPECT_EQ(shown[0].text, "Sorry, but I can not understand the command line parameter " + sw);
  }
}

TEST_F(InfoWindowTest, ItemInformationOfAPluginShowsItsHeader) {
  Write(kPluginDir + "info-sample.tnp", kSamplePlugin);
  options->ItemInfoPush(kPluginDir + "info-sample.tnp");
  TItemInfoWindow w;
  w.show();
  ASSERT_TRUE(Until([&] { return !w.staName()->text().isEmpty(); }));
  // The slot is consumed.
  EXPECT_EQ(options->ItemInfoPop(), "");

  EXPECT_EQ(w.staFileName()->text().toStdString(), kPluginDir + "info-sample.tnp");
  EXPECT_EQ(w.staName()->text(), "Wallpaper");
  EXPECT_EQ(w.staVersion()->text(), "1.5.3");
  EXPECT_EQ(w.staUIPath(1)->text(), "System\\Desktop");
  EXPECT_EQ(w.staUIPath(2)->text(), "Desktop\\Looks");
  EXPECT_EQ(w.staUIPath(3)->text(), "");
  EXPECT_EQ(w.staAuthor()->text(), "Jane Doe");
  EXPECT_EQ(w.staCopyright()->text(), "(c) 2026 Jane Doe");
  EXPECT_EQ(w.staContact()->Caption(), "mailto:jane@example.org");
  const bool expected[] = {false, true, false, true, false, true, true};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(w.OSBox(i)->isChecked(), expected[i - 1]) << i;
    EXPECT_FALSE(w.OSBox(i)->isEnabled());
  }
  EXPECT_TRUE(w.chkFlagSysCritical()->isChecked());
  EXPECT_FALSE(w.chkFlagAdminRights()->isChecked());
  // Comments 1 and 2 (comment 4 lies behind the gap), one empty line between, ends trimmed.
  EXPECT_EQ(w.ediComment()->Text(), "First comment\r\n\r\nSee http://example.org/wallpaper");
  EXPECT_EQ(w.ediComment()->Links(), std::vector<std::string>{"http://example.org/wallpaper"});
  EXPECT_EQ(w.ediCode()->toPlainText().toStdString(), "Sub Plugin_Initialize()\n  SetUIElement 1, True\nEnd Sub");
  EXPECT_TRUE(w.ediCode()->isReadOnly());
  const char* tabs[] = {" General ", " Author ", " OS Version ", " Flags ", " Comments ", " Code View"};
  ASSERT_EQ(w.Pages()->count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.Pages()->tabText(i), tabs[i]);

  w.btnCopyPathAndName()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "System\\Desktop\\Wallpaper");
  w.btnCopyFileName()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "info-sample.tnp");

  // A second activation reads no slot and changes nothing.
  options->ItemInfoPush(kPluginDir + "other.tnp");
  w.FormActivate();
  EXPECT_EQ(w.staName()->text(), "Wallpaper");
  EXPECT_EQ(options->ItemInfoPop(), kPluginDir + "other.tnp");
  EXPECT_TRUE(platform::ui::shown().empty());
  w.btnClose()->click();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(InfoWindowTest, ItemInformationOfAWizardIsToldByItsExtension) {
  for (const std::string name : {"info-sample.TNW", "info-sample.tnw"}) {
    SCOPED_TRACE(name);
    Write(kWizardDir + name, kSampleWizard);
    options->ItemInfoPush(kWizardDir + name);
    TItemInfoWindow w;
    w.show();
    ASSERT_TRUE(Until([&] { return !w.staName()->text().isEmpty(); }));
    EXPECT_EQ(w.staFileName()->text().toStdString(), kWizardDir + name);
    EXPECT_EQ(w.staName()->text(), "Tidy Explorer");
    EXPECT_EQ(w.staUIPath(1)->text(), "\\Explorer\\Tidy\\");
    EXPECT_EQ(w.staUIPath(2)->text(), "");
    EXPECT_EQ(w.staVersion()->text(), "4.1");
    EXPECT_EQ(w.staAuthor()->text(), "John Roe");
    EXPECT_EQ(w.staCopyright()->text(), "(c) 2025");
    EXPECT_EQ(w.staContact()->Caption(), "https://example.org/");
    EXPECT_EQ(w.ediComment()->Text(), "Tidies the Explorer.\r\n\r\nTwo steps.");
    EXPECT_EQ(w.ediCode()->toPlainText(), "Sorry, this information is not available for Wizards (n/a).");
    EXPECT_FALSE(w.chkFlagSysCritical()->isChecked());
    EXPECT_FALSE(w.chkFlagAdminRights()->isChecked());
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(w.OSBox(i)->isChecked());
    std::filesystem::remove(Host(kWizardDir + name));
  }
  // Any other name is a plugin: a wizard file named .tnp fails as a plugin.
  Write(kPluginDir + "wizard-named.tnp", kSampleWizard);
  options->ItemInfoPush(kPluginDir + "wizard-named.tnp");
  TItemInfoWindow w;
  w.show();
  ASSERT_TRUE(Until([&] { return !w.isVisible(); }));
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind, "box error ok");
}

TEST_F(InfoWindowTest, ItemInformationWithAnEmptySlotShowsTheEngineErrorAndCloses) {
  (void)options->ItemInfoPop();
  TItemInfoWindow w;
  w.show();
  ASSERT_TRUE(Until([&] { return !w.isVisible(); }));
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "box error ok");
  EXPECT_FALSE(shown[0].text.empty());
  EXPECT_EQ(w.staName()->text(), "");
}

// The lines of the statistics tree, as the path of captions below the root.
std::vector<std::string> TreeLines(QTreeWidgetItem* node, const std::string& prefix = "") {
  std::vector<std::string> lines;
  for (int i = 0; i < node->childCount(); ++i) {
    QTreeWidgetItem* child = node->child(i);
    const std::string path = prefix + child->text(0).toStdString();
    if (child->childCount() == 0)
      lines.push_back(path);
    else
      for (const std::string& line : TreeLines(child, path + "/")) lines.push_back(line);
  }
  return lines;
}

TEST_F(InfoWindowTest, StatisticsCountAFixtureFolder) {
  const std::string plugins = "C:\\Stats\\plugins\\";
  const std::string wizards = "C:\\Stats\\wizards\\";
  std::string five_paths;
  for (int i = 1; i <= 5; ++i) five_paths += "\"UIPATH " + std::to_string(i) + "\"=\"Place" + std::to_string(i) + "\"\r\n";
  Write(plugins + "a.tnp", PluginFile("\"TYPE\"=\"6\"\r\n\"COUNT\"=\"2\"\r\n\"NAME\"=\"A\"\r\n" + five_paths +
                                      "\"VERSION\"=\"1.5.3\"\r\n\"OSVERSION\"=\"1111111\"\r\n\"WARNING\"=\"1\"\r\n"
                                      "\"CONTACTURL\"=\"mailto:a@example.org\"\r\n"));
  Write(plugins + "b.tnp", PluginFile("\"TYPE\"=\"1\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"B\"\r\n\"UIPATH\"=\"B\"\r\n"
                                      "\"VERSION\"=\"2.10\"\r\n"));
  Write(plugins + "c.tnp", PluginFile("\"TYPE\"=\"6\"\r\n\"COUNT\"=\"3\"\r\n\"NAME\"=\"C\"\r\n\"UIPATH\"=\"C\"\r\n"));
  Write(plugins + "bad.tnp", "\"FILE\"=\"Not a plugin\"\r\n\"NAME\"=\"Bad\"\r\n\"UIPATH\"=\"Bad\"\r\n\"VERSION\"=\"9.0\"\r\n");
  Write(wizards + "w1.tnw", kSampleWizard);
  Write(wizards + "w2.tnw",
        "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Two\"\r\n\"PLUGIN 1\"=\"x.tnp\"\r\n"
        "\"PLUGIN 2\"=\"y.tnp\"\r\n\"PLUGIN 4\"=\"z.tnp\"\r\n");
  Write(wizards + "bad.tnw", "\"FILE\"=\"Velmora Systems Tarnix Wizard 3.0\"\r\n\"VERSION\"=\"1.0\"\r\n");
  options->set_PluginDir(plugins);
  options->set_WizardDir(wizards);

  TStatisticsWindow w;
  w.show();
  ASSERT_TRUE(Until([&] { return w.Collected(); }));
  EXPECT_EQ(w.RootNode()->text(0), "Statistics");
  const std::vector<std::string> expected = {
      "Library/Overall version/All Plug-ins: 3.15.03",
      "Library/Overall version/All Wizards: 4.01.00",
      "Plug-ins/Total/Count (Files): 4",
      "Plug-ins/Total/Count (in UI): 7",
      "Plug-ins/Total/Item Count: 6",
      "Plug-ins/Total/Errors: 1",
      "Plug-ins/Detailed/with OSVERSION tag: 1",
      "Plug-ins/Detailed/with VERSION tag: 2",
      "Plug-ins/Detailed/with ContactURL tag: 1",
      "Plug-ins/Detailed/marked as System Critical: 1",
      "Wizards/Total/Count (Files): 3",
      "Wizards/Total/Linked Plug-ins: 5",
      "Wizards/Total/Errors: 1",
      "Wizards/Detailed/with VERSION tag: 1",
      "Wizards/Detailed/with ContactURL tag: 1",
  };
  EXPECT_EQ(TreeLines(w.RootNode()), expected);
  EXPECT_TRUE(w.RootNode()->isExpanded());

  // A later activation gathers nothing again.
  Write(plugins + "d.tnp", PluginFile("\"TYPE\"=\"1\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"D\"\r\n\"UIPATH\"=\"D\"\r\n"));
  w.FormActivate();
  EXPECT_EQ(TreeLines(w.RootNode()), expected);
  EXPECT_TRUE(platform::ui::shown().empty());

  // Empty folders: every count 0, the overall versions 0.00.00.
  options->set_PluginDir("C:\\Stats\\none\\");
  options->set_WizardDir("C:\\Stats\\none\\");
  TStatisticsWindow empty;
  empty.FormActivate();
  const std::vector<std::string> lines = TreeLines(empty.RootNode());
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Library/Overall version/All Plug-ins: 0.00.00");
  EXPECT_EQ(lines[1], "Library/Overall version/All Wizards: 0.00.00");
  for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].back(), '0') << lines[i];
  options->set_PluginDir(kPluginDir);
  options->set_WizardDir(kWizardDir);
}

TEST_F(InfoWindowTest, StatisticsTwoVersionsAndNoneSumToTwo) {
  const std::string plugins = "C:\\Stats2\\";
  int n = 0;
  for (const std::string v : {"1.0", "1.0", ""}) {
    Write(plugins + "p" + std::to_string(++n) + ".tnp",
          PluginFile("\"TYPE\"=\"1\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"N\"\r\n\"UIPATH\"=\"N\"\r\n" +
                     (v.empty() ? std::string() : "\"VERSION\"=\"" + v + "\"\r\n")));
  }
  options->set_PluginDir(plugins);
  TStatisticsWindow w;
  w.FormActivate();
  const std::vector<std::string> lines = TreeLines(w.RootNode());
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Library/Overall version/All Plug-ins: 2.00.00");
  EXPECT_EQ(lines[7], "Plug-ins/Detailed/with VERSION tag: 2");
  options->set_PluginDir(kPluginDir);
}

TEST_F(InfoWindowTest, StatisticsThatCannotListTheWizardsShowTheErrorOnce) {
  TStatisticsWindow w;
  w.CreateWizards = [] { return platform::com::ComPtr<tnpEngine::IWizards>(); };
  w.FormActivate();
  ASSERT_EQ(platform::ui::shown().size(), 1u);
  EXPECT_EQ(platform::ui::shown()[0].kind, "box error ok");
  EXPECT_TRUE(w.Collected());
  w.FormActivate();
  EXPECT_EQ(platform::ui::shown().size(), 1u);
}

// ---- Tip of the day ----

// The two options as the machine's registry file holds them.
std::string StoredTipOptions() {
  const std::string block = info_test::InstalledSuite::OptionsBlock();
  std::string out;
  for (const char* name : {"\"TOD Display\"=", "\"TOD Number\"="}) {
    const std::size_t at = block.find(name);
    out += at == std::string::npos ? std::string(name) + "?" : block.substr(at, block.find('\n', at) - at);
    out += ";";
  }
  return out;
}

std::string Stored(bool display, int number) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", number);
  return std::string("\"TOD Display\"=dword:0000000") + (display ? "1" : "0") + ";\"TOD Number\"=dword:" + hex + ";";
}

class TipWindowTest : public info_test::InstalledSuite {
 protected:
  std::unique_ptr<TTipWindow> Open(bool display, int number) {
    options->set_DisplayTipOfDay(display);
    options->set_TipOfDayNumber(number);
    auto w = std::make_unique<TTipWindow>();
    w->show();
    Settle();
    return w;
  }
  static std::string Shown(const TTipWindow& w) { return w.staText()->Text(); }
};

TEST_F(TipWindowTest, TipTextsAndTheirEntries) {
  EXPECT_EQ(tnpInfoTipLineId(1, 1), 65498);
  EXPECT_EQ(tnpInfoTipLineId(2, 3), 65503);
  EXPECT_EQ(tnpInfoTipLineId(3, 1), 65472);
  EXPECT_EQ(tnpInfoTipLineId(8, 1), 65487);
  EXPECT_EQ(tnpInfoTipLineId(8, 2), 65456);
  EXPECT_EQ(tnpInfoTipLineId(40, 3), 65361);
  for (int s = 1; s <= 28; ++s) EXPECT_FALSE(TTipWindow::GetTipText(s).empty()) << s;
  for (int s : {0, 29, 35, 40, 41, 100}) EXPECT_EQ(TTipWindow::GetTipText(s), "") << s;
  // A tip whose second and third lines are empty ends with four line breaks.
  const std::string tip5 = TTipWindow::GetTipText(5);
  EXPECT_EQ(tip5, tnpInfoTipLine(5, 1) + "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(TTipWindow::GetTipText(1),
            tnpInfoTipLine(1, 1) + "\r\n\r\n" + tnpInfoTipLine(1, 2) + "\r\n\r\n");
}

TEST_F(TipWindowTest, FirstStartShowsTheWelcomeTipAndTheNextStartTipTwo) {
  {
    auto w = Open(true, 0);
    EXPECT_EQ(w->staHeading()->text(), "Did you know ...");
    EXPECT_TRUE(w->staHeading()->font().bold());
    EXPECT_TRUE(w->chkShowTips()->isChecked());
    EXPECT_EQ(w->TipNumber(), 1);
    EXPECT_EQ(Shown(*w).rfind("Tip # 1: \r\nWelcome to Tarnix Pro 7!", 0), 0u) << Shown(*w);
    EXPECT_EQ(Shown(*w).find("$appname"), std::string::npos);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->btnClose()->click();
  }
  EXPECT_EQ(StoredTipOptions(), Stored(true, 1));
  auto w = std::make_unique<TTipWindow>();
  w->show();
  Settle();
  EXPECT_EQ(w->TipNumber(), 2);
  EXPECT_EQ(Shown(*w), "Tip # 2: \r\n" + tnpInfoTipLine(2, 1) + "\r\n\r\n\r\n\r\n");
  w.reset();
  EXPECT_EQ(StoredTipOptions(), Stored(true, 2));
}

TEST_F(TipWindowTest, NavigationWrapsFromTheLastTipToTipTwo) {
  {
    auto w = Open(true, 28);
    EXPECT_EQ(w->TipNumber(), 2);  // the slot after 28 is empty
    w->btnPrevTip()->click();
    EXPECT_EQ(w->TipNumber(), 28);
    EXPECT_EQ(Shown(*w).rfind("Tip # 28: \r\n", 0), 0u);
    w->btnNextTip()->click();
    EXPECT_EQ(w->TipNumber(), 2);
    w->btnNextTip()->click();
    w->btnNextTip()->click();
    EXPECT_EQ(w->TipNumber(), 4);
    w->btnPrevTip()->click();
    EXPECT_EQ(w->TipNumber(), 3);
  }
  // Closed by neither button: the number is stored all the same.
  EXPECT_EQ(StoredTipOptions(), Stored(true, 3));
  // A number beyond the last tip shows tip 2; from tip 1 Previous goes to 28.
  auto w = Open(false, 40);
  EXPECT_EQ(w->TipNumber(), 2);
  EXPECT_FALSE(w->chkShowTips()->isChecked());
  w.reset();
  w = Open(false, 0);
  EXPECT_EQ(w->TipNumber(), 1);
  w->btnPrevTip()->click();
  EXPECT_EQ(w->TipNumber(), 28);
}

TEST_F(TipWindowTest, TheKeyboardAloneWorksTheWindow) {
  auto w = Open(true, 4);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
  EXPECT_EQ(w->TipNumber(), 5);
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
  };
  // The keyboard starts on Close; backwards come Next, Previous and the check box.
  EXPECT_EQ(QApplication::focusWidget(), w->btnClose());
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w->btnNextTip());
  key(Qt::Key_Space);
  EXPECT_EQ(w->TipNumber(), 6);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  key(Qt::Key_Space);
  key(Qt::Key_Space);
  EXPECT_EQ(w->TipNumber(), 4);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w->chkShowTips());
  key(Qt::Key_Space);
  EXPECT_FALSE(w->chkShowTips()->isChecked());
  key(Qt::Key_Return);  // the default button: Close
  EXPECT_FALSE(w->isVisible());
  w.reset();
  EXPECT_EQ(StoredTipOptions(), Stored(false, 4));
}

TEST_F(TipWindowTest, StoredNumber999ClosesAtOnceAndStartsOver) {
  auto w = Open(false, 999);
  // The exit timer's 10 ms may already have run out while the window settled.
  EXPECT_TRUE(w->timerExit()->isActive() || !w->isVisible());
  ASSERT_TRUE(Until([&] { return !w->isVisible(); }));
  EXPECT_EQ(w->staText()->Text(), "");
  w.reset();
  EXPECT_EQ(StoredTipOptions(), Stored(false, 0));
}

TEST_F(TipWindowTest, ShowTipsIsStoredOnlyByTheCloseButtonOrEscape) {
  {
    auto w = Open(true, 7);
    w->chkShowTips()->setChecked(false);
    w->btnClose()->click();
  }
  EXPECT_EQ(StoredTipOptions(), Stored(false, 8));
  {
    auto w = Open(true, 7);
    w->chkShowTips()->setChecked(false);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &escape);
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(StoredTipOptions(), Stored(false, 8));
  {
    // The title bar's close button keeps the value read when the window opened.
    auto w = Open(true, 7);
    w->chkShowTips()->setChecked(false);
    w->close();
  }
  EXPECT_EQ(StoredTipOptions(), Stored(true, 8));
  {
    auto w = Open(false, 7);
    w->chkShowTips()->setChecked(true);
    w->btnClose()->click();
  }
  EXPECT_EQ(StoredTipOptions(), Stored(true, 8));
}

TEST_F(TipWindowTest, TheWindowFillsItselfAtItsFirstActivationOnly) {
  auto w = Open(true, 10);
  EXPECT_EQ(w->TipNumber(), 11);
  w->btnNextTip()->click();
  EXPECT_EQ(w->TipNumber(), 12);
  // Options changed meanwhile and the window activated again, also after hiding and showing.
  options->set_TipOfDayNumber(20);
  options->set_DisplayTipOfDay(false);
  w->FormActivate();
  w->hide();
  w->show();
  Settle();
  EXPECT_EQ(w->TipNumber(), 12);
  EXPECT_TRUE(w->chkShowTips()->isChecked());
  EXPECT_EQ(Shown(*w).rfind("Tip # 12: ", 0), 0u);
  w.reset();
  EXPECT_EQ(StoredTipOptions(), Stored(true, 12));
}

// ---- About, team, logfile ----

TEST_F(InfoWindowTest, AboutShowsTheConfiguredTextsAndTheAboutFile) {
  TAboutWindow w;
  EXPECT_TRUE(w.staVersion()->font().bold());
  w.show();
  ASSERT_TRUE(Until([&] { return w.staVersion()->text() != "Version"; }));
  EXPECT_EQ(w.windowTitle(), "About Tarnix Pro");
  EXPECT_EQ(w.staVersion()->text(), "Version 7.00");
  EXPECT_EQ(w.staCopyright()->text(), "Copyright (C) 2026 Velmora Systems");
  EXPECT_EQ(w.urlHomepage()->Caption(), "https://www.velmora.example/tarnix-pro/");
  EXPECT_EQ(w.txtAbout()->Text(), testsupport::TempMachine::read(TNP_SOURCE_DIR "/info/install/cfg/about.txt"));
  EXPECT_EQ(w.panDetailInfoOutter()->palette().color(QPalette::Window), w.txtAbout()->palette().color(QPalette::Base));
  EXPECT_EQ(w.imgVelmora()->size(), QSize(90, 321));

  // A right click alone does nothing; with Ctrl the repeating text starts.
  QMouseEvent plain(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w.imgVelmora(), &plain);
  EXPECT_FALSE(w.timHidden()->isActive());
  QMouseEvent ctrl(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton,
                   Qt::ControlModifier);
  QApplication::sendEvent(w.imgVelmora(), &ctrl);
  EXPECT_TRUE(w.timHidden()->isActive());
  EXPECT_EQ(w.txtAbout()->Text(), "All Your Base Are Belong To Us!");
  w.timHiddenTimer();
  EXPECT_EQ(w.HiddenLines(), 2);
  EXPECT_EQ(w.txtAbout()->Text(), "All Your Base Are Belong To Us!\r\nAll Your Base Are Belong To Us!");
  for (int i = 0; i < 12; ++i) w.timHiddenTimer();
  EXPECT_EQ(w.HiddenLines(), 1);  // past 13 lines it starts again with one
  w.btnClose()->click();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(InfoWindowTest, AboutAndTeamShowTheirFallbackLinesWithoutTheirFiles) {
  const auto about = Host(std::string(kBase) + "cfg\\about.txt");
  const auto team = Host(std::string(kBase) + "cfg\\team.txt");
  std::filesystem::rename(about, about.string() + ".away");
  std::filesystem::rename(team, team.string() + ".away");
  {
    TAboutWindow w;
    w.FormActivate();
    EXPECT_EQ(w.txtAbout()->Text(), "- " + std::string(kBase) + "cfg\\about.txt missing -");
    TTeamWindow t;
    EXPECT_EQ(t.creds()->Credits(), QStringList{"- file not found -"});
  }
  std::filesystem::rename(about.string() + ".away", about);
  std::filesystem::rename(team.string() + ".away", team);
}

TEST_F(InfoWindowTest, TeamRollsTheCreditsFromItsActivation) {
  TTeamWindow w;
  const QString file =
      QString::fromStdString(testsupport::TempMachine::read(TNP_SOURCE_DIR "/info/install/cfg/team.txt"));
  EXPECT_EQ(w.creds()->Credits().join("\n") + "\n", file);
  EXPECT_FALSE(w.creds()->Animate());
  EXPECT_EQ(w.creds()->Interval(), 50);
  EXPECT_EQ(w.creds()->CreditsFont().pixelSize(), 15);
  EXPECT_EQ(w.creds()->cursor().shape(), Qt::BlankCursor);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  w.show();
  ASSERT_TRUE(Until([&] { return w.creds()->Animate(); }));
  const QString family = w.creds()->CreditsFont().family();
  if (NQ_FontInstalled("Verdana"))
    EXPECT_EQ(family, "Verdana");
  else
    EXPECT_EQ(family, "Tahoma");  // installed or not: the design font stays
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), w.windowTitle());
  const int before = w.creds()->Offset();
  w.creds()->Step();
  EXPECT_EQ(w.creds()->Offset(), before + 1);
  // The roll starts again once the last line has left the top.
  while (w.creds()->Offset() != 0) w.creds()->Step();
  QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &escape);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(InfoWindowTest, TheLogfileViewerReadsTheFileAgainWhenActivated) {
  const std::string logfile = options->LogfileDir() + "tnpLogfile.txt";
  Write(logfile, "first entry\r\n");
  auto executer = tnpSettings::CoExecuter::Create();
  std::unique_ptr<QWidget> w = CreateInfoWindow("/INFO_LOGFILE", *executer);
  auto* viewer = As<TLogfileViewWindow>(w);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(w->windowTitle(), "Logfile Viewer - Tarnix Pro");
  w->show();
  Settle();
  EXPECT_EQ(viewer->mmo()->toPlainText(), "first entry\n");
  EXPECT_EQ(viewer->grpMain()->title().toStdString(), logfile);
  Write(logfile, "first entry\r\nsecond entry\r\n");
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(w.get(), &activate);
  EXPECT_EQ(viewer->mmo()->toPlainText(), "first entry\nsecond entry\n");
  std::filesystem::remove(Host(logfile));
  QApplication::sendEvent(w.get(), &activate);
  EXPECT_EQ(viewer->mmo()->toPlainText().toStdString(), "File <" + logfile + "> not found or open error!");
}

}  // namespace
