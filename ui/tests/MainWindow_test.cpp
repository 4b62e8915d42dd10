// The main window on a machine of its own, under Qt's offscreen platform: the tree from the
// header cache, opening and applying a plugin, history, marks, status and closing.
#include "ui/MainWindow.h"

#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXSysEvents.h"
#include "runtime/Tnx3Dlg.h"
#include "platform/registry/hive.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "ui/tnpUI_Strings.h"
#include "ui/BrowseList.h"
#include "ui/tests/WindowFixture.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::com::Variant;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_window_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // kept to the end, after Qt's own globals
  return *app;
}

std::string Plugin(const std::string& name, const std::string& path, const std::string& extra = {}) {
  return "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"" + name +
         "\"\r\n" + path + "\"LANGUAGE\"=\"VBScript\"\r\n\"TEXT 1\"=\"On\"\r\n" + extra +
         "\r\nSub Plugin_Initialize()\r\nEnd Sub\r\nSub Plugin_Apply(a, b)\r\nEnd Sub\r\n";
}

class MainWindowTest : public ::testing::Test {
 protected:
  explicit MainWindowTest(bool suitePlugins = true) : m(suitePlugins) { App(); }
  std::unique_ptr<TMainWindow> Window() {
    auto w = std::make_unique<TMainWindow>(m.Objects());
    w->RefreshAll();
    return w;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> s;
    for (const auto& i : platform::ui::shown()) s.push_back(i.kind + ": " + i.text);
    return s;
  }
  ui_test::WindowMachine m;
};

class TreeTest : public MainWindowTest {
 protected:
  TreeTest() : MainWindowTest(false) {}
};

// The road of one request: open a plugin from the tree, change it, apply, and find the change in
// the machine's registry file and in the logfile.
TEST_F(MainWindowTest, AppliesAPluginFromTheTreeIntoTheMachine) {
  auto w = Window();
  EXPECT_EQ(w->PanelText(0), "Finished; ready for tweaking!");
  EXPECT_EQ(w->Tree()->objectName(), "trvMain");
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\explorer-hidden-files.tnp");
  EXPECT_EQ(w->PanelText(0), "Ready");
  EXPECT_EQ(w->windowTitle().toStdString(), "explorer-hidden-files.tnp - " + w->BaseCaption());
  EXPECT_EQ(w->BrowseList().Count(), 1);

  // The user ticks the first box and applies.
  EXPECT_EQ(platform::com::to_string(w->Panel()->GetData(1)), platform::com::to_string(Variant::from_bool(false)));
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->ApplyButton()->click();
  EXPECT_EQ(w->PanelText(0), "Changes have been applied");
  EXPECT_EQ(w->PanelText(1), "Usr ");

  const std::string userReg = engine_test::TestMachine::read(m.machine.root() / "user.reg");
  const auto key = userReg.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Advanced]");
  ASSERT_NE(key, std::string::npos) << userReg;
  EXPECT_NE(userReg.find("\"Hidden\"=dword:00000001", key), std::string::npos) << userReg;
  const std::string log = m.Log();
  EXPECT_NE(log.find("PLUGIN APPLY..: "), std::string::npos) << log;
  EXPECT_NE(log.find("ACTION....: Write [1] to the registry path "
                     "[HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\Hidden]"),
            std::string::npos)
      << log;
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

// A change that needs a log-off shows it in the status bar, and closing offers the log-off;
// without tnpExec in the machine the start fails with the shell's error box.
TEST_F(MainWindowTest, ClosingOffersTheLogoffThePluginAsked) {
  auto w = Window();
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
  w->Panel()->SetData(1, Variant::from_string("150"));
  w->ApplyButton()->click();
  EXPECT_EQ(w->PanelText(2), "LOGOFF");
  platform::ui::set_script({"yes"});
  EXPECT_TRUE(w->FormCloseQuery());
  ASSERT_EQ(w->Starts().size(), 1u);
  EXPECT_EQ(w->Starts()[0].kind, xexecDoLogoff);
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].text.find("Log you off now?"), std::string::npos);
  EXPECT_EQ(shown[1].kind, "box error ok");
  EXPECT_NE(shown[1].text.find(w->Starts()[0].command), std::string::npos) << shown[1].text;
  EXPECT_TRUE(w->Plugin()->FileName().empty()) << "the plugin is unloaded at closing";
}

// An apply writes each hive once; closing writes the window's settings once, and nothing when
// they are as stored.
TEST_F(MainWindowTest, HivesAreWrittenOncePerApplyAndNotForUnchangedSettings) {
  {
    auto w = Window();
    ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
    w->Panel()->SetData(1, Variant::from_bool(true));
    const auto before = platform::registry_detail::hive_saves();
    w->ApplyButton()->click();
    EXPECT_EQ(w->PanelText(0), "Changes have been applied");
    EXPECT_EQ(platform::registry_detail::hive_saves() - before, 1u);
    const auto at_close = platform::registry_detail::hive_saves();
    EXPECT_TRUE(w->FormCloseQuery());
    EXPECT_LE(platform::registry_detail::hive_saves() - at_close, 1u);
  }
  auto again = Window();
  const auto before = platform::registry_detail::hive_saves();
  EXPECT_TRUE(again->FormCloseQuery());
  EXPECT_EQ(platform::registry_detail::hive_saves() - before, 0u) << "nothing changed since the last close";
}

TEST_F(MainWindowTest, HistoryGoesBackAndForwardOverLoadedPlugins) {
  auto w = Window();
  const std::vector<std::string> paths = {"Explorer\\Files and folders\\Show hidden files",
                                          "Explorer\\Menus\\Menu show delay", "Desktop\\Mouse\\Double-click speed"};
  for (const auto& p : paths) ASSERT_TRUE(w->SelectPluginByUIPath(p)) << p;
  EXPECT_EQ(w->BrowseList().Position(), 3);
  w->GoBack();
  w->GoBack();
  EXPECT_EQ(w->NodePath(w->SelectedNode()), paths[0]);
  EXPECT_EQ(w->BrowseList().Position(), 1);
  EXPECT_FALSE(w->BrowseList().CanGoBack());
  w->GoForward();
  EXPECT_EQ(w->NodePath(w->SelectedNode()), paths[1]);
  ASSERT_TRUE(w->SelectPluginByUIPath("System\\Registration\\Registered owner and organisation"));
  EXPECT_EQ(w->BrowseList().Count(), 4);
  EXPECT_EQ(w->BrowseList().Position(), 4);
  w->RefreshAll();
  EXPECT_EQ(w->BrowseList().Count(), 0);
  EXPECT_TRUE(w->Plugin()->FileName().empty());
}

// F8 and Ctrl+F8 open the neighbours in the cache's order; nothing happens at either end.
TEST_F(MainWindowTest, MovesToTheNeighbourItemsOfTheCache) {
  auto objects = m.Objects();
  auto cache = objects.PluginsCacheEx;
  TMainWindow w(std::move(objects));
  w.RefreshAll();
  const int count = cache->Count();
  ASSERT_GT(count, 3);
  ASSERT_TRUE(w.SelectPluginByUIPath(cache->ItemUIPath(2)));
  w.MoveToNeighbourItem(true);
  EXPECT_EQ(w.NodePath(w.SelectedNode()), cache->ItemUIPath(3));
  EXPECT_EQ(w.Plugin()->FileName(), cache->ItemFilename(3));
  w.MoveToNeighbourItem(false);
  w.MoveToNeighbourItem(false);
  EXPECT_EQ(w.NodePath(w.SelectedNode()), cache->ItemUIPath(1));
  w.MoveToNeighbourItem(false);
  EXPECT_EQ(w.NodePath(w.SelectedNode()), cache->ItemUIPath(1));
  ASSERT_TRUE(w.SelectPluginByUIPath(cache->ItemUIPath(count)));
  w.MoveToNeighbourItem(true);
  EXPECT_EQ(w.NodePath(w.SelectedNode()), cache->ItemUIPath(count));
}

// A press opens a node only on its icon or caption, not in the space beyond it.
TEST_F(MainWindowTest, APressOnTheCaptionOpensThePlugin) {
  auto w = Window();
  w->resize(900, 700);
  w->show();
  w->Tree()->expandAll();
  QTreeWidgetItem* node = nullptr;
  for (QTreeWidgetItemIterator it(w->Tree()); *it; ++it)
    if (w->NodeFileName(*it) == "C:\\Plugins\\mouse-double-click.tnp") node = *it;
  ASSERT_NE(node, nullptr);
  w->Tree()->scrollToItem(node);
  const QRect r = w->Tree()->visualItemRect(node);
  QTest::mouseClick(w->Tree()->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 2, r.center().y()));
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  QTest::mouseClick(w->Tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\mouse-double-click.tnp");
  w->hide();
}

TEST(BrowseList, FlagsFollowThePosition) {
  TBrowseList l;
  EXPECT_EQ(l.Position(), -1);
  l.Add("7");
  EXPECT_FALSE(l.CanGoBack() || l.CanGoForward());
  l.Add("9");
  l.Add("12");
  EXPECT_TRUE(l.CanGoBack() && !l.CanGoForward());
  l.Add("9");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_TRUE(l.CanGoBack() && l.CanGoForward());
  l.Add("7");
  EXPECT_TRUE(!l.CanGoBack() && l.CanGoForward());
  EXPECT_THROW((void)l.GetEntry(4), std::out_of_range);
  l.Clear();
  EXPECT_EQ(l.Position(), -1);
}

// Folders merge without regard to case under the caption seen first; an item with the path and
// name of an earlier one lands on its node and its file wins; the tree keeps the items' order.
TEST_F(TreeTest, FoldersMergeAndLaterItemsWin) {
  auto w = Window();
  w->ClearTree();
  w->AddPluginNode({"Explorer", "Files", "One"}, "C:\\Plugins\\a.tnp", false);
  w->AddPluginNode({"explorer", "FILES", "one"}, "C:\\Plugins\\b.tnp", false);
  w->AddPluginNode({"Explorer", "Two"}, "C:\\Plugins\\c.tnp", true);
  w->AddPluginNode({"Desktop", "Two"}, "C:\\Plugins\\c.tnp", true);
  // A plugin whose path and name form the folder of another is a plugin and a folder at once.
  w->AddPluginNode({"Explorer", "Two", "Three"}, "C:\\Plugins\\d.tnp", false);
  QTreeWidgetItem* root = w->RootNode();
  EXPECT_EQ(root->text(0).toStdString(), "All Tarnix Pro Plugins");
  EXPECT_EQ(TMainWindow::NodeImage(root), tiRoot);
  ASSERT_EQ(root->childCount(), 2);
  QTreeWidgetItem* explorer = root->child(0);
  EXPECT_EQ(explorer->text(0).toStdString(), "Explorer");
  EXPECT_EQ(TMainWindow::NodeImage(explorer), tiFolder);
  EXPECT_EQ(TMainWindow::NodeSelectedImage(explorer), tiFolderOpen);
  ASSERT_EQ(explorer->childCount(), 2);
  QTreeWidgetItem* files = explorer->child(0);
  EXPECT_EQ(files->text(0).toStdString(), "Files");
  ASSERT_EQ(files->childCount(), 1);
  EXPECT_EQ(files->child(0)->text(0).toStdString(), "One");
  EXPECT_EQ(w->NodeFileName(files->child(0)), "C:\\Plugins\\b.tnp");
  EXPECT_EQ(TMainWindow::NodeImage(files->child(0)), tiPlugin);
  EXPECT_EQ(TMainWindow::NodeSelectedImage(files->child(0)), tiPluginSelected);
  QTreeWidgetItem* two = explorer->child(1);
  EXPECT_EQ(TMainWindow::NodeImage(two), tiPluginWarning);
  EXPECT_EQ(w->NodeFileName(two->child(0)), "C:\\Plugins\\d.tnp");
  EXPECT_EQ(w->NodeFileName(root->child(1)->child(0)), "C:\\Plugins\\c.tnp");
  EXPECT_EQ(w->NodePath(two->child(0)), "Explorer\\Two\\Three");
}

// By file name: the first node in tree order opens, and the status says there are more.
TEST_F(TreeTest, SelectsByFileNameTheFirstOfSeveralNodes) {
  m.machine.Write("C:\\Plugins\\c.tnp",
                  Plugin("Two", "\"UIPATH 1\"=\"Explorer\"\r\n\"UIPATH 2\"=\"Desktop\"\r\n", "\"WARNING\"=\"1\"\r\n"));
  auto w = Window();
  QTreeWidgetItem* first = nullptr;
  for (QTreeWidgetItemIterator it(w->Tree()); *it && !first; ++it)
    if (!w->NodeFileName(*it).empty()) first = *it;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(w->SelectPluginByFileName("c:\\elsewhere\\C.TNP"));
  EXPECT_EQ(w->SelectedNode(), first);
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\c.tnp");
  EXPECT_EQ(w->PanelText(0), "This plugin has more than one path so it appears several times inside the tree "
                             "view. Tarnix has activated the first occurence of this plugin.");
  EXPECT_FALSE(w->SelectPluginByFileName("missing.tnp"));
  EXPECT_EQ(Shown().back().substr(0, 11), "box warning");
  EXPECT_EQ(w->SelectedNode(), first) << "no change of selection";
}

// A plugin that fails is marked; opening it again asks first, and No leaves it unloaded.
TEST_F(TreeTest, FailedPluginsAreMarkedAndAskBeforeTheyRunAgain) {
  m.machine.Write("C:\\Plugins\\bad.tnp",
                  "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"1\"\r\n"
                  "\"NAME\"=\"Bad\"\r\n\"UIPATH\"=\"Tests\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n\r\n"
                  "Sub Plugin_Initialize()\r\n  x = 1 / 0\r\nEnd Sub\r\n");
  auto w = Window();
  ASSERT_TRUE(w->SelectPluginByUIPath("Tests\\Bad"));
  QTreeWidgetItem* bad = w->SelectedNode();
  EXPECT_EQ(TMainWindow::NodeImage(bad), tiPluginFailed);
  EXPECT_EQ(w->PanelText(0), "Failure while executing plugin");
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back().substr(0, 9), "box error");

  platform::ui::set_script({"no"});
  w->ActivateNode(bad, Qt::LeftButton);
  EXPECT_EQ(w->PanelText(0), "Plugin \"C:\\Plugins\\bad.tnp\" not started");
}

TEST_F(TreeTest, AnEmptyPluginFolderSaysSo) {
  auto w = Window();
  EXPECT_EQ(w->RootNode()->childCount(), 0);
  ASSERT_FALSE(Shown().empty());
  EXPECT_NE(Shown().back().find("No plugins could be found."), std::string::npos);
  EXPECT_FALSE(w->CategoryEnabled("Plugin"));
  EXPECT_FALSE(w->CategoryEnabled("Folder"));
}

// Showing the window arms the start-up timer, whose run fills the tree.
TEST_F(MainWindowTest, FirstShowFillsTheTree) {
  TMainWindow w(m.Objects());
  EXPECT_EQ(w.RootNode()->childCount(), 0);
  w.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.RootNode() && w.RootNode()->childCount() > 0; }, 5000));
  EXPECT_TRUE(w.RootNode()->isExpanded());
  EXPECT_TRUE(w.Starts().empty());
  w.hide();
}

// After the first fill: the tip of the day starts (its error box while tnpInfo is not installed), or on
// a BartPE CD the warning that names the two hive commands shows instead.
TEST_F(MainWindowTest, FirstFillStartsTheTipOrWarnsOnBartPE) {
  m.globalOptions->flags["DisplayTipOfDay"] = true;
  {
    TMainWindow w(m.Objects());
    w.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Starts().empty(); }, 5000));
    EXPECT_EQ(w.Starts()[0].kind, xexecInfoTips);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !platform::ui::shown().empty(); }, 5000));
    EXPECT_EQ(platform::ui::shown().back().kind, "box error ok");
    w.hide();
  }
  m.globalOptions->flags["BartPE_Active"] = true;
  platform::ui::clear_shown();
  TMainWindow w(m.Objects());
  w.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !platform::ui::shown().empty(); }, 5000));
  EXPECT_TRUE(w.Starts().empty());
  const std::string text = platform::ui::shown().back().text;
  EXPECT_NE(text.find("<Load user registry...> and <Load computer registry...> (inside the &File menu)"),
            std::string::npos)
      << text;
  w.hide();
}

// Another program's news that an item was installed, or that the options changed, rebuilds the
// tree: the shown plugin is unloaded and the history emptied.
TEST_F(MainWindowTest, TheSuiteMessagesReloadTheTree) {
  auto w = Window();
  TTNXSysEvents other;
  ASSERT_TRUE(other.Connected());
  for (const bool newItem : {true, false}) {
    SCOPED_TRACE(newItem ? "new item" : "config change");
    ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
    ASSERT_EQ(w->BrowseList().Count(), 1);
    if (newItem) other.ExecNewItemInstalled();
    else other.ExecConfigChange();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->BrowseList().Count() == 0; }, 5000));
    EXPECT_TRUE(w->Plugin()->FileName().empty());
    EXPECT_GT(w->RootNode()->childCount(), 0);
  }
}

// With simple navigation, a folder opened by a click closes the folders beside it at the next
// expansion; the first expansion after a refresh closes nothing.
TEST_F(TreeTest, SimpleNavigationClosesTheFoldersBeside) {
  m.globalOptions->flags["SimpleTreeViewNavigation"] = true;
  auto w = Window();
  w->ClearTree();
  w->AddPluginNode({"A", "One"}, "C:\\Plugins\\a.tnp", false);
  w->AddPluginNode({"B", "Two"}, "C:\\Plugins\\b.tnp", false);
  w->AddPluginNode({"C", "Three"}, "C:\\Plugins\\c.tnp", false);
  QTreeWidgetItem* a = w->RootNode()->child(0);
  QTreeWidgetItem* b = w->RootNode()->child(1);
  QTreeWidgetItem* c = w->RootNode()->child(2);
  c->setExpanded(true);  // open before, not by a click
  w->ActivateNode(a, Qt::LeftButton);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(c->isExpanded());
  w->ActivateNode(b, Qt::LeftButton);
  EXPECT_TRUE(b->isExpanded());
  EXPECT_FALSE(a->isExpanded());
  EXPECT_FALSE(c->isExpanded());
  w->ActivateNode(b, Qt::LeftButton);
  EXPECT_FALSE(b->isExpanded()) << "a click on an open folder closes it";
}

// A right click on a plugin that is not the loaded one leaves only Delete of the plugin actions;
// nothing is loaded.
TEST_F(MainWindowTest, RightClickOnAnotherPluginOffersOnlyDelete) {
  auto w = Window();
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
  QTreeWidgetItem* loaded = w->SelectedNode();
  ASSERT_TRUE(w->SelectPluginByUIPath("Desktop\\Mouse\\Double-click speed"));
  QTreeWidgetItem* other = w->SelectedNode();
  w->ActivateNode(loaded, Qt::RightButton);
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\mouse-double-click.tnp");
  const auto action = [&](const char* name) { return w->findChild<QAction*>(name); };
  EXPECT_FALSE(action("actItemInfo")->isEnabled());
  EXPECT_TRUE(action("actItemDelete")->isEnabled());
  w->ActivateNode(other, Qt::RightButton);
  EXPECT_TRUE(action("actItemInfo")->isEnabled());
  w->ActivateNode(w->RootNode(), Qt::RightButton);
  EXPECT_TRUE(w->RootNode()->isExpanded());
  EXPECT_FALSE(action("actItemInfo")->isEnabled() || action("actItemDelete")->isEnabled());
}

// A plugin whose unload event fails never keeps the window from closing.
TEST_F(TreeTest, AFailingTerminateDoesNotKeepTheWindowOpen) {
  m.machine.Write("C:\\Plugins\\stuck.tnp",
                  "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"1\"\r\n"
                  "\"NAME\"=\"Stuck\"\r\n\"UIPATH\"=\"Tests\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n\r\n"
                  "Sub Plugin_Initialize()\r\nEnd Sub\r\nSub Plugin_Terminate()\r\n  Err.Raise 5\r\nEnd Sub\r\n");
  auto w = Window();
  ASSERT_TRUE(w->SelectPluginByUIPath("Tests\\Stuck"));
  EXPECT_TRUE(w->FormCloseQuery());
  EXPECT_TRUE(w->Starts().empty()) << "nothing asked for a restart or a log-off";
}

// Without an argument the program ends at once and shows no window.
TEST(Program, EndsWithoutArguments) {
  QProcess p;
  p.start(TNP_BINARY_DIR "/bin/tnpUI", {});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

TEST(UITexts, GermanFileCoversEveryText) {
  const std::string file = TNP_SOURCE_DIR "/ui/install/lang/tnpUI.DE";
  const auto table = platform::ui::parse_language_file(engine_test::TestMachine::read(file), file);
  // The string table, the texts of the main window's menus, toolbar and Apply button, and the
  // search and history dialogs.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_TRUE(table.count(platform::fold_case("SearchWindow")));
  EXPECT_TRUE(table.count(platform::fold_case("VersionHistoryWindow")));
  const auto strings = table.find(platform::fold_case("Strings"));
  ASSERT_NE(strings, table.end());
  const auto form = table.find(platform::fold_case("MainWindow"));
  ASSERT_NE(form, table.end());
  EXPECT_TRUE(form->second.count(platform::fold_case("btnApply.Caption")));
  EXPECT_TRUE(form->second.count(platform::fold_case("mnuFile.Caption")));
  std::set<int> german;
  for (const auto& [key, value] : strings->second) german.insert(std::stoi(key));
  const std::set<int> ids = {usBartPE1, usBartPE2, usBartPE3, usPluginNotInTree, usRecordModeExit,
                             usRecordModeExitNote, usRestartNeeded, usRestartNow, usRestart, usLogoffNeeded,
                             usLogoffNow, usLogoff, usUserBranch, usMachineBranch, usUserHiveLoaded,
                             usMachineHivesLoaded, usRootCaption, usReady, usFinished, usReadingPlugins,
                             usNoPlugins, usPluginFailedBefore, usPluginNotStarted, usLoadingPlugin,
                             usPluginFailure, usApplying, usApplied, usErrorLoadingPlugins, usSeveralPaths,
                             usProgramStarted, usFavoriteAdded, usDeletePlugin, usReadingPrograms, usDeleteOutside,
                             usDeleteFailed, usRecordSaveFailed, usColumnFilename, usColumnBlock, usColumnFound,
                             usColumnStatus, usHistoryUpdated, usHistoryDowngraded,
                             usHistoryNewFile, usHistoryDeleted};

  EXPECT_EQ(german, ids);

  engine_test::TestMachine machine;
  machine.Write("C:\\lang\\tnpUI.DE", engine_test::TestMachine::read(file));
  auto& localizer = platform::ui::Localizer::instance();
  localizer.set_folder(machine.Host("C:\\lang"));
  localizer.init();
  localizer.switch_to("DE");
  EXPECT_EQ(tnpUIStr(usRootCaption), "Alle Tarnix Pro Plugins");
  EXPECT_EQ(tnpUIStr(usErrorLoadingPlugins), "Fehler beim Laden der Plugins: ");
  localizer.switch_to("");
  EXPECT_EQ(tnpUIStr(usRootCaption), "All Tarnix Pro Plugins");
  localizer.reset();

  // Every command of the main window with a caption has its German caption.
  App();
  ui_test::WindowMachine wm(false);
  TMainWindow w(wm.Objects());
  for (QAction* a : w.findChildren<QAction*>()) {
    const std::string name = a->objectName().toStdString();
    if (name.empty() || a->text().isEmpty()) continue;
    EXPECT_TRUE(form->second.count(platform::fold_case(name + ".Caption"))) << name;
  }
}

}  // namespace
