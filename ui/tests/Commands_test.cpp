// The main window's commands on a machine of its own, offscreen: menus and actions as listed,
// record mode and its file, hives, the plugin actions, the list menus, the search and history
// dialogs, the keys, and a saved record file imported by Wine's regedit where Wine is installed.
#include "ui/MainWindow.h"

#include "common/NQMultiValueList.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/registry/regf_create.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/Tnx3Dlg.h"
#include "ui/SearchWindow.h"
#include "ui/VersionHistoryWindow.h"
#include "ui/tests/WindowFixture.h"
#include "ui/tnpUI_Strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::com::Variant;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_command_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

std::string Plugin(const std::string& name, const std::string& paths, const std::string& header = {}) {
  return "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"1\"\r\n\"NAME\"=\"" + name +
         "\"\r\n" + paths + "\"LANGUAGE\"=\"VBScript\"\r\n\"TEXT 1\"=\"On\"\r\n" + header +
         "\r\nSub Plugin_Initialize()\r\nEnd Sub\r\nSub Plugin_Apply(a, b)\r\nEnd Sub\r\n"
         "Sub Plugin_Terminate()\r\nEnd Sub\r\n";
}

// The items of a menu as "caption" or "-", hidden ones left out.
std::vector<std::string> Items(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* a : menu->actions())
    if (a->isVisible()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

class CommandsTest : public ::testing::Test {
 protected:
  explicit CommandsTest(bool suitePlugins = true) : m(suitePlugins) {
    App();
    m.globalOptions->texts["PluginDir"] = "C:\\Plugins\\";
  }
  std::unique_ptr<TMainWindow> Window() {
    auto w = std::make_unique<TMainWindow>(m.Objects());
    w->RefreshAll();
    return w;
  }
  std::vector<std::string> Kinds() const {
    std::vector<std::string> s;
    for (const auto& i : platform::ui::shown()) s.push_back(i.kind);
    return s;
  }
  ui_test::WindowMachine m;
};

class BareCommandsTest : public CommandsTest {
 protected:
  BareCommandsTest() : CommandsTest(false) {}
};

TEST_F(CommandsTest, MenusToolbarAndActionsAreAsListed) {
  auto w = Window();
  const QMenuBar* bar = w->menuBar();
  std::vector<std::string> titles;
  for (QAction* a : bar->actions()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Selection", "&Extra", "F&avorites", "&Programs", "&Help"}));
  EXPECT_EQ(Items(w->Menu("mnuFile")),
            (std::vector<std::string>{"R&efresh all", "Refresh all (no cache)", "-", "Load user registry...",
                                      "Load computer registry...", "-", "Safe &Mode", "&Record Mode", "-",
                                      "O&ptions...", "-", "E&xit"}));
  EXPECT_EQ(Items(w->Menu("mnuSelection")),
            (std::vector<std::string>{"&Expand current key", "C&ollapse current key", "-", "&Add to Favorites", "-",
                                      "&Information...", "-", "&Edit...", "-", "Delete", "-", "&Close plug-in"}));
  EXPECT_EQ(Items(w->Menu("mnuExtra")),
            (std::vector<std::string>{"Search...", "-", "Plugin History...", "-", "View &Log file...",
                                      "View S&tatistics...", "-", "&Previous item", "&Next item"}));
  EXPECT_EQ(Items(w->Menu("mnuFavorites")), (std::vector<std::string>{"&Manage...", "-", "&Add to Favorites", "-"}));
  EXPECT_EQ(Items(w->Menu("mnuPrograms")), (std::vector<std::string>{"&Manage...", "-"}));
  EXPECT_EQ(Items(w->Menu("mnuHelp")),
            (std::vector<std::string>{"Help", "-", "Tip of the &day", "-", "&Web site", "Web &support", "-", "Team...",
                                      "-", "&About..."}));
  std::vector<std::string> tools;
  for (QAction* a : w->findChild<QToolBar*>("tbtToolbar")->actions())
    tools.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(tools, (std::vector<std::string>{"Back", "Next", "-", "Expand/Collapse all ", "-", "&Information...", "-",
                                             "Safe &Mode", "&Record Mode", "-", "Search...", "-", "Load user registry",
                                             "Load machine registry", "-", "Help"}));
  struct Row {
    const char *name, *category, *caption, *hint, *shortcut;
  } rows[] = {
      {"actItemInfo", "Plugin", "&Information...", "Information", ""},
      {"actItemEdit", "Plugin", "&Edit...", "Edit item", ""},
      {"actItemDelete", "Plugin", "Delete", "", ""},
      {"actItemClose", "Plugin", "&Close plug-in", "", ""},
      {"actItemAddFav", "Plugin", "&Add to Favorites", "", ""},
      {"actKeyExpand", "Folder", "&Expand current key", "", ""},
      {"actKeyCollapse", "Folder", "C&ollapse current key", "", ""},
      {"actToogleSafeMode", "Toggle", "Safe &Mode", "Safe Mode", ""},
      {"actToogleRecordMode", "Toggle", "&Record Mode", "Record Mode", ""},
      {"actToggleRegLoadUser", "Toggle", "Load user registry", "", ""},
      {"actToggleRegLoadMachine", "Toggle", "Load machine registry", "", ""},
      {"actRegLoadUser", "RegLoad", "Load user registry...", "", ""},
      {"actRegLoadMachine", "RegLoad", "Load computer registry...", "", ""},
      {"actShowSearchWindow", "", "Search...", "", "F3"},
      {"actShowPluginHistoryWindow", "", "Plugin History...", "", "F6"},
      {"actShowHelp", "", "Help", "", "F1"},
      {"actShowConfig", "", "O&ptions...", "", "F12"},
      {"actShowConfigFavorites", "", "&Manage...", "", ""},
      {"actShowConfigPrograms", "", "&Manage...", "", ""},
      {"actRefreshAll", "", "R&efresh all", "", "F5"},
      {"actRefreshAllNoCache", "", "Refresh all (no cache)", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QAction* a = w->Action(r.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->property("Category").toString().toStdString(), r.category);
    EXPECT_EQ(a->text().toStdString(), r.caption);
    if (*r.hint) {
      EXPECT_EQ(a->toolTip().toStdString(), r.hint);
    }
    EXPECT_EQ(a->shortcut().toString().toStdString(), r.shortcut);
  }
  EXPECT_EQ(w->findChild<QAction*>("mnuExtraMoveNext")->shortcut(), QKeySequence(Qt::Key_F8));
  EXPECT_EQ(w->findChild<QAction*>("mnuExtraMovePrevious")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
  // The form's services and the tree's hot tracking.
  EXPECT_NE(w->findChild<QObject*>("TNXCursors"), nullptr);
  EXPECT_TRUE(w->Tree()->viewport()->testAttribute(Qt::WA_Hover));
}

// Two applies recorded, saved through the save dialog into a REGEDIT4 file with CR LF lines.
// Cancelling the dialog writes nothing; a folder that cannot be written offers the dialog again.
TEST_F(CommandsTest, RecordModeSavesTheRecordedFile) {
  m.machine.MakeFolder("C:\\Records");
  m.globalOptions->texts["RecordModeDir"] = "C:\\Records\\";
  auto w = Window();
  QAction* record = w->Action("actToogleRecordMode");
  record->trigger();
  EXPECT_TRUE(w->Plugin()->RecordMode());
  EXPECT_TRUE(record->isChecked());
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->ApplyButton()->click();
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
  w->Panel()->SetData(1, Variant::from_string("150"));
  w->ApplyButton()->click();

  platform::ui::set_script({"path C:\\Missing\\rec.txt", "path C:\\Records\\rec"});
  record->trigger();
  EXPECT_FALSE(w->Plugin()->RecordMode());
  EXPECT_FALSE(record->isChecked());
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"save-file", "box error ok", "save-file"}));
  const std::string file = m.machine.Read("C:\\Records\\rec.TXT");
  EXPECT_EQ(file.rfind("REGEDIT4\r\n", 0), 0u) << file;
  EXPECT_NE(file.find("\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced]\r\n"
                      "\"Hidden\"=dword:00000001\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"MenuShowDelay\"=\"150\"\r\n"),
            std::string::npos)
      << file;
  for (std::size_t i = file.find('\n'); i != std::string::npos; i = file.find('\n', i + 1))
    EXPECT_EQ(file[i - 1], '\r') << "line ending at " << i;
  EXPECT_EQ(file, platform::utf8_to_cp1252_lossy(w->Plugin()->RecordModeBuffer()));
  const auto perms = std::filesystem::status(m.machine.Host("C:\\Records\\rec.TXT")).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none)
      << "the record file is its owner's only";

  // Cancel: record mode off and no file.
  record->trigger();
  platform::ui::clear_shown();
  platform::ui::set_script({"cancel"});
  record->trigger();
  EXPECT_FALSE(w->Plugin()->RecordMode());
  EXPECT_FALSE(record->isChecked());
  EXPECT_EQ(Kinds(), std::vector<std::string>{"save-file"});
  std::vector<std::string> names;
  const auto listing = platform::find_files("C:\\Records\\*.*");
  ASSERT_TRUE(listing.has_value());
  for (const auto& f : *listing)
    if (f.name != "." && f.name != "..") names.push_back(f.name);
  EXPECT_EQ(names, std::vector<std::string>{"rec.TXT"});
}

// Closing with record mode on asks; No keeps the window, the plugin and the recording.
TEST_F(CommandsTest, ClosingWithRecordModeOnAsksFirst) {
  auto w = Window();
  w->Action("actToogleRecordMode")->trigger();
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  platform::ui::set_script({"no", "yes"});
  EXPECT_FALSE(w->FormCloseQuery());
  EXPECT_FALSE(w->Plugin()->FileName().empty());
  EXPECT_TRUE(w->Plugin()->RecordMode());
  EXPECT_TRUE(w->FormCloseQuery());
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text.find("\"Record Mode\" is currently activated."), 0u);
}

// A user hive loaded from the File menu takes the plugin's change; the caption says it is
// loaded; unloading from the toolbar puts the change in the hive file.
TEST_F(CommandsTest, LoadsAUserHiveAndAppliesIntoIt) {
  m.machine.MakeFolder("C:\\Other");
  std::string error;
  ASSERT_TRUE(platform::create_empty_regf(m.machine.Host("C:\\Other\\NTUSER.DAT"), error)) << error;
  SetPluginHiveDialogs({[] { return std::optional<std::string>("C:\\Other\\NTUSER.DAT"); }, nullptr});
  auto w = Window();
  w->Action("actRegLoadUser")->trigger();
  QTest::qWait(150);  // the activation work after the hive dialog: the tree is read again
  EXPECT_EQ(w->PanelText(0), "Finished; ready for tweaking!");
  EXPECT_TRUE(w->Plugin()->RegLoadUser());
  EXPECT_TRUE(w->Action("actToggleRegLoadUser")->isChecked());
  EXPECT_NE(w->windowTitle().toStdString().find("<User registry loaded>"), std::string::npos);
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->ApplyButton()->click();
  EXPECT_EQ(w->PanelText(1), "Usr ");
  w->Action("actToggleRegLoadUser")->trigger();
  EXPECT_FALSE(w->Plugin()->RegLoadUser());
  EXPECT_FALSE(w->Action("actToggleRegLoadUser")->isChecked());
  EXPECT_EQ(w->windowTitle().toStdString().find("<User registry loaded>"), std::string::npos);
  SetPluginHiveDialogs({});
  const std::string userReg = engine_test::TestMachine::read(m.machine.root() / "user.reg");
  EXPECT_EQ(userReg.find("\"Hidden\"=dword:00000001"), std::string::npos) << "the machine's own hive is untouched";
  platform::reg_reset_cache();
  ASSERT_EQ(platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, "Check", m.machine.Host("C:\\Other\\NTUSER.DAT").string()),
            platform::kErrorSuccess);
  platform::RegKey key;
  ASSERT_EQ(platform::reg_open_key(platform::HKEY_LOCAL_MACHINE,
                                   "Check\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                                   platform::kKeyRead, key),
            platform::kErrorSuccess);
  platform::RegValue v;
  ASSERT_EQ(platform::reg_query_value(key, "Hidden", v), platform::kErrorSuccess);
  EXPECT_EQ(v.data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  key = {};
  EXPECT_EQ(platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, "Check"), platform::kErrorSuccess);
}

TEST_F(CommandsTest, SafeModeFollowsTheSettingsAndInformationUsesTheSlot) {
  auto w = Window();
  w->Action("actToogleSafeMode")->trigger();
  EXPECT_TRUE(m.globalOptions->flags["SafeMode"]);
  EXPECT_TRUE(w->Action("actToogleSafeMode")->isChecked());
  w->Action("actToogleSafeMode")->trigger();
  EXPECT_FALSE(m.globalOptions->flags["SafeMode"]);
  EXPECT_FALSE(w->Action("actToogleSafeMode")->isChecked());

  // Information, Edit and Close without a plugin do nothing.
  w->actItemInfoExecute();
  w->actItemEditExecute();
  w->actItemCloseExecute();
  EXPECT_TRUE(w->Starts().empty());
  EXPECT_TRUE(platform::ui::shown().empty());

  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  w->actItemInfoExecute();
  ASSERT_EQ(w->Starts().size(), 1u);
  EXPECT_EQ(w->Starts()[0].kind, xexecInfoItem);
  EXPECT_EQ(m.globalOptions->texts["ItemInfo"], "C:\\Plugins\\explorer-hidden-files.tnp");
  // tnpInfo is not in this machine: the shell's error box says so.
  EXPECT_EQ(Kinds(), std::vector<std::string>{"box error ok"});
  // Edit: the configured editor gets the plugin file as one argument.
  m.machine.Write("C:\\windows\\notepad.exe", "#!/bin/sh\n");
  std::filesystem::permissions(m.machine.Host("C:\\windows\\notepad.exe"), std::filesystem::perms::owner_all);
  const std::string log = (m.machine.root().parent_path() / "starts.log").string();
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  setenv("TNP_PROCESS_LOG", log.c_str(), 1);
  w->actItemEditExecute();
  unsetenv("TNP_PROCESS_DRY_RUN");
  unsetenv("TNP_PROCESS_LOG");
  const std::string starts = engine_test::TestMachine::read(log);
  EXPECT_NE(starts.find("C:\\windows\\notepad.exe\tC:\\Plugins\\explorer-hidden-files.tnp\n"), std::string::npos)
      << starts;
  w->actItemCloseExecute();
  EXPECT_TRUE(w->Plugin()->FileName().empty());
}

// Every command that starts a program of the suite goes to the executer with its kind; a
// program that is missing fails visibly.
TEST_F(CommandsTest, SuiteProgramsStartThroughTheExecuter) {
  auto w = Window();
  struct Row {
    const char* name;
    TTNXExecuterType kind;
  } rows[] = {{"mnuHelpAbout", xexecInfoAbout},        {"mnuHelpTeam", xexecInfoTeam},
              {"mnuHelpTips", xexecInfoTips},          {"mnuExtraViewLogfile", xexecInfoLogfile},
              {"mnuExtraViewStats", xexecInfoStats},   {"actShowConfig", xexecConfig},
              {"actShowConfigFavorites", xexecConfigFavorites}, {"actShowConfigPrograms", xexecConfigPrograms},
              {"actShowHelp", xexecHelpMain},          {"mnuHelpWeb", xexecWebHomepage},
              {"mnuHelpSupport", xexecWebSupport},     {"mnuHelpPartnerSite", xexecLinkPartnersite}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    platform::ui::clear_shown();
    QAction* a = w->findChild<QAction*>(r.name);
    ASSERT_NE(a, nullptr);
    a->trigger();
    ASSERT_FALSE(w->Starts().empty());
    EXPECT_EQ(w->Starts().back().kind, r.kind);
    EXPECT_EQ(Kinds(), std::vector<std::string>{"box error ok"});
  }
}

// The Programs list: a "-" entry is a separator, the items keep their entry numbers as tags, and a
// click starts that entry's program; favorites added show at once and open their plugin.
TEST_F(CommandsTest, ListMenusFollowTheLists) {
  m.programs->rows = {{"Editor", "C:\\windows\\notepad.exe"}, {"-", ""}, {"Calculator", "C:\\windows\\calc.exe"}};
  auto w = Window();
  QMenu* programs = w->Menu("mnuPrograms");
  EXPECT_EQ(Items(programs), (std::vector<std::string>{"&Manage...", "-", "Editor", "-", "Calculator"}));
  std::vector<int> tags;
  for (QAction* a : programs->actions()) tags.push_back(a->property("Tag").toInt());
  EXPECT_EQ(tags, (std::vector<int>{32001, 32001, 1, 0, 3}));
  programs->actions().back()->trigger();
  ASSERT_EQ(w->Starts().size(), 1u);
  EXPECT_EQ(w->Starts()[0].command, "C:\\windows\\calc.exe");
  EXPECT_EQ(w->PanelText(0), "External program started...");
  EXPECT_EQ(Kinds(), std::vector<std::string>{"box error ok"}) << "calc.exe is not in this machine";
  w->mnuProgramsClick(32001);
  EXPECT_EQ(w->Starts().size(), 1u) << "the submenu's own tag does nothing";
  m.programs->rows.pop_back();
  w->ReadProgramsMenu();
  EXPECT_EQ(Items(programs), (std::vector<std::string>{"&Manage...", "-", "Editor", "-"}));

  QMenu* favorites = w->Menu("mnuFavorites");
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  w->Action("actItemAddFav")->trigger();
  w->Action("actItemAddFav")->trigger();
  EXPECT_EQ(w->PanelText(0), "Favorite has been added...");
  EXPECT_EQ(Items(favorites), (std::vector<std::string>{"&Manage...", "-", "&Add to Favorites", "-",
                                                        "Show hidden files", "Show hidden files"}));
  EXPECT_EQ(m.favorites->rows[0].second, "explorer-hidden-files.tnp");
  w->actItemCloseExecute();
  favorites->actions().back()->trigger();
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\explorer-hidden-files.tnp");
}

// The installation's default favourites all name plugins that the suite ships.
TEST_F(CommandsTest, DefaultFavoritesOpen) {
  TNQMultiValueList defaults;
  const std::string ini = engine_test::TestMachine::read(TNP_SOURCE_DIR "/settings/install/cfg/favorites.ini");
  m.machine.Write("C:\\favorites.ini", ini);
  defaults.LoadFromIni("C:\\favorites.ini", "Favorites");
  ASSERT_GT(defaults.Count(), 0);
  for (int i = 0; i < defaults.Count(); ++i) m.favorites->rows.emplace_back(defaults.GetItemValue(i, 0), defaults.GetItemValue(i, 1));
  auto w = Window();
  for (int i = 1; i <= defaults.Count(); ++i) {
    SCOPED_TRACE(defaults.GetItemValue(i - 1, 1));
    w->mnuFavoritesClick(i);
    EXPECT_EQ(platform::name_part(w->Plugin()->FileName()), defaults.GetItemValue(i - 1, 1));
  }
  EXPECT_TRUE(platform::ui::shown().empty());
}

// Delete: a plugin with two paths loses both nodes and its file; a plugin file outside the plugin
// folder, or one that cannot be deleted, stays and the user is told.
TEST_F(BareCommandsTest, DeleteRemovesTheFileAndEveryNode) {
  m.machine.Write("C:\\Plugins\\two.tnp", Plugin("Two", "\"UIPATH 1\"=\"A\"\r\n\"UIPATH 2\"=\"B\"\r\n"));
  m.machine.Write("C:\\Plugins\\other.tnp", Plugin("Other", "\"UIPATH\"=\"A\"\r\n"));
  m.machine.Write("C:\\Plugins\\locked.tnp", Plugin("Locked", "\"UIPATH\"=\"C\"\r\n"));
  auto w = Window();
  ASSERT_TRUE(w->SelectPluginByUIPath("A\\Other"));
  ASSERT_TRUE(w->SelectPluginByUIPath("B\\Two"));
  platform::ui::set_script({"no", "yes"});
  w->actItemDeleteExecute();
  EXPECT_TRUE(m.machine.Exists("C:\\Plugins\\two.tnp")) << "No keeps it";
  w->actItemDeleteExecute();
  EXPECT_FALSE(m.machine.Exists("C:\\Plugins\\two.tnp"));
  EXPECT_TRUE(w->Plugin()->FileName().empty());
  EXPECT_FALSE(w->SelectPluginByUIPath("A\\Two"));
  EXPECT_FALSE(w->SelectPluginByUIPath("B\\Two"));
  EXPECT_EQ(w->SelectedNode(), w->RootNode());
  EXPECT_FALSE(w->CategoryEnabled("Plugin"));

  // A file without write permission counts as read-only, for root too.
  std::filesystem::permissions(m.machine.Host("C:\\Plugins\\locked.tnp"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ASSERT_TRUE(w->SelectPluginByUIPath("C\\Locked"));
  platform::ui::clear_shown();
  platform::ui::set_script({"yes"});
  w->actItemDeleteExecute();
  EXPECT_TRUE(m.machine.Exists("C:\\Plugins\\locked.tnp"));
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"box question yes-no", "box error ok"}));
  EXPECT_TRUE(w->SelectPluginByUIPath("C\\Locked")) << "its node stays while the file does";

  // A plugin folder setting that does not hold the file: nothing outside it is deleted.
  m.globalOptions->texts["PluginDir"] = "C:\\Elsewhere\\";
  ASSERT_TRUE(w->SelectPluginByUIPath("A\\Other"));
  platform::ui::clear_shown();
  platform::ui::set_script({"yes"});
  w->actItemDeleteExecute();
  EXPECT_TRUE(m.machine.Exists("C:\\Plugins\\other.tnp"));
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"box question yes-no", "box error ok"}));
}

// Refresh with and without the cache: the flag stays for later refreshes.
TEST_F(BareCommandsTest, RefreshWithoutCacheReadsThePluginFiles) {
  m.machine.Write("C:\\Plugins\\a.tnp", Plugin("A", "\"UIPATH\"=\"X\"\r\n"));
  auto w = Window();
  m.machine.Write("C:\\Plugins\\a.tnp", Plugin("Renamed", "\"UIPATH\"=\"X\"\r\n"));
  w->Action("actRefreshAllNoCache")->trigger();
  EXPECT_TRUE(w->BypassCache);
  EXPECT_TRUE(w->SelectPluginByUIPath("X\\Renamed"));
  w->Action("actRefreshAll")->trigger();
  EXPECT_FALSE(w->BypassCache);
}

// The apply key and the Apply button's letter in English and in German; Tab from the tree goes
// to the plugin's fields first, so Tab and Space never apply untouched values.
TEST_F(CommandsTest, ApplyKeyAndTabOrderInEveryLanguage) {
  m.machine.Write("C:\\lang\\tnpUI.DE", engine_test::TestMachine::read(TNP_SOURCE_DIR "/ui/install/lang/tnpUI.DE"));
  auto& localizer = platform::ui::Localizer::instance();
  localizer.set_folder(m.machine.Host("C:\\lang"));
  localizer.init();
  struct Lang {
    const char* code;
    Qt::Key letter;
  } langsToTry[] = {{"", Qt::Key_A}, {"DE", static_cast<Qt::Key>(0xDC)}};  // Alt+A, Alt+Ü
  for (const Lang& l : langsToTry) {
    SCOPED_TRACE(*l.code ? l.code : "EN");
    localizer.switch_to(l.code);
    TMainWindow w(m.Objects());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.RootNode()->childCount() > 0; }, 5000))
        << (platform::ui::shown().empty() ? "" : platform::ui::shown().back().text);
    ASSERT_TRUE(w.SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
    // Tab order: the tree, the plugin's edit, the Apply button.
    w.Tree()->setFocus();
    QWidget* next = w.Tree()->nextInFocusChain();
    while (next && !(next->focusPolicy() & Qt::TabFocus && next->isVisible())) next = next->nextInFocusChain();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(w.Panel()->isAncestorOf(next)) << next->objectName().toStdString();

    w.Panel()->SetData(1, Variant::from_string("210"));
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(w.PanelText(0), tnpUIStr(usApplied));
    EXPECT_NE(engine_test::TestMachine::read(m.machine.root() / "user.reg").find("\"MenuShowDelay\"=\"210\""),
              std::string::npos);
    w.Panel()->SetData(1, Variant::from_string("220"));
    w.ShowStatus("");
    QTest::keyClick(&w, l.letter, Qt::AltModifier);
    EXPECT_EQ(w.PanelText(0), tnpUIStr(usApplied));
    // F9 while Apply is disabled does nothing.
    w.ApplyButton()->setEnabled(false);
    w.ShowStatus("");
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(w.PanelText(0), "");
    // With nothing to apply, Alt+A opens the Favorites menu ("F&avorites").
    if (!*l.code) {
      QTest::keyClick(&w, l.letter, Qt::AltModifier);
      EXPECT_TRUE(QTest::qWaitFor([&] { return w.Menu("mnuFavorites")->isVisible(); }, 2000));
      w.Menu("mnuFavorites")->close();
    }
    platform::ui::set_script({"no"});
    w.hide();
  }
  localizer.switch_to("");
  localizer.reset();
}

// Tab from the tree reaches the plugin's first box, so Space ticks it instead of applying the
// values the user has not touched.
TEST_F(CommandsTest, TabThenSpaceNeverAppliesUntouchedValues) {
  TMainWindow w(m.Objects());
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.RootNode()->childCount() > 0; }, 5000));
  ASSERT_TRUE(w.SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  w.Tree()->setFocus();
  w.ShowStatus("");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), w.ApplyButton());
  ASSERT_TRUE(w.Panel()->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_NE(w.PanelText(0), "Changes have been applied");
  EXPECT_EQ(engine_test::TestMachine::read(m.machine.root() / "user.reg").find("\"Hidden\"=dword"), std::string::npos);
  EXPECT_EQ(platform::com::to_string(w.Panel()->GetData(1)), platform::com::to_string(Variant::from_bool(true)));
  w.hide();
}

// Alt+Left and Alt+Right go back and forward; Shift+F10 and the Menu key open the tree's popup.
TEST_F(CommandsTest, KeyboardReachesHistoryAndThePopup) {
  TMainWindow w(m.Objects());
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.RootNode()->childCount() > 0; }, 5000));
  ASSERT_TRUE(w.SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
  ASSERT_TRUE(w.SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(w.Plugin()->FileName(), "C:\\Plugins\\explorer-menu-delay.tnp");
  QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(w.Plugin()->FileName(), "C:\\Plugins\\explorer-hidden-files.tnp");
  w.Tree()->setFocus();
  QTest::keyClick(w.Tree(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(w.SelectionPopups(), 1);
  QTest::keyClick(w.Tree(), Qt::Key_Menu);
  EXPECT_EQ(w.SelectionPopups(), 2);
  EXPECT_TRUE(w.Action("actItemDelete")->isEnabled());
  w.hide();
}

// Poor colour: the 16-colour node images and a toolbar of captions; the status bar's first
// panel follows twice the width of panel 1.
TEST_F(CommandsTest, LowColourImagesAndTheStatusBarRule) {
  auto w = Window();
  EXPECT_FALSE(w->LowColourImages());
  w->ChooseImageLists(8);
  EXPECT_TRUE(w->LowColourImages());
  EXPECT_EQ(w->findChild<QToolBar*>("tbtToolbar")->toolButtonStyle(), Qt::ToolButtonTextOnly);
  w->RefreshAll();
  const QImage image = w->RootNode()->child(0)->icon(0).pixmap(16, 16).toImage();
  int colours = 0;
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) seen.insert(image.pixel(x, y));
  colours = static_cast<int>(seen.size());
  EXPECT_LE(colours, 16);
  w->show();
  w->resize(900, 600);
  QLabel* panel1 = w->findChild<QLabel*>("StatusPanel1");
  ASSERT_NE(panel1, nullptr);
  panel1->setFixedWidth(120);
  w->resize(901, 600);
  QTest::qWait(20);
  EXPECT_EQ(w->findChild<QLabel*>("StatusPanel0")->maximumWidth(), w->statusBar()->width() - 240);
  w->hide();
}

// The plugins of the suite: the boot-menu time-out shows what it stored; removing a start-up
// entry from an empty list says that nothing was removed.
TEST_F(CommandsTest, SuitePluginsShowWhatTheyDid) {
  m.machine.Write("C:\\boot.ini", "[boot loader]\r\ntimeout=30\r\n");
  m.pluginOptions->flags["AllowMessages"] = true;
  auto w = Window();
  ASSERT_TRUE(w->SelectPluginByFileName("boot-menu-timeout.tnp"));
  w->Panel()->SetData(1, Variant::from_string("5000"));
  w->ApplyButton()->click();
  EXPECT_NE(m.machine.Read("C:\\boot.ini").find("timeout=999"), std::string::npos);
  EXPECT_EQ(platform::com::to_string(w->Panel()->GetData(1)), "999");

  ASSERT_TRUE(w->SelectPluginByFileName("startup-remove-run.tnp"));
  platform::ui::clear_shown();
  w->Helper()->Apply(1);  // what the list's change event does, here with no row to choose
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("nothing was removed"), std::string::npos);
}

// Search: the query finds the plugin, a click on the hit opens it after the pending refresh;
// Escape during a search stops it and keeps the window; folding is the same on both sides.
TEST_F(BareCommandsTest, SearchFindsAndOpensAPlugin) {
  m.machine.Write("C:\\Plugins\\open.tnp",
                  Plugin("Open files", "\"UIPATH\"=\"Files\"\r\n", "\"DESCRIPTION 1\"=\"Öffnen der Datei\"\r\n"));
  m.machine.Write("C:\\Plugins\\other.tnp", Plugin("Something else", "\"UIPATH\"=\"Files\"\r\n"));
  TMainWindow w(m.Objects());
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.RootNode()->childCount() > 0; }, 5000));
  platform::ui::set_script({"set ediQuery ÖFFNEN", "click btnStart", "set lstResults open.tnp"});
  w.actShowSearchWindowExecute();
  ASSERT_NE(w.SearchWindow(), nullptr);
  EXPECT_EQ(w.SearchWindow()->SelectedFile, "C:\\Plugins\\open.tnp");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Plugin()->FileName().empty(); }, 5000));
  EXPECT_EQ(w.Plugin()->FileName(), "C:\\Plugins\\open.tnp");
  ASSERT_EQ(w.SearchWindow()->Results()->topLevelItemCount(), 1);
  EXPECT_EQ(w.SearchWindow()->Results()->topLevelItem(0)->text(1).toStdString(), "DESCRIPTION 1");
  EXPECT_EQ(w.SearchWindow()->Results()->topLevelItem(0)->text(2).toStdString(), "Öffnen der Datei");

  // Escape while searching stops the search; the window stays open with the rows so far.
  TSearchWindow& s = *w.SearchWindow();
  s.show();
  int files = 0;
  s.OnFileSearched = [&] {
    if (++files == 1) s.reject();
  };
  s.findChild<QLineEdit*>("ediQuery")->setText("e");
  s.btnStartClick();
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(s.isVisible());
  EXPECT_TRUE(s.findChild<QPushButton*>("btnStart")->isEnabled());
  EXPECT_FALSE(s.findChild<QPushButton*>("btnStop")->isEnabled());
  s.OnFileSearched = nullptr;
  s.reject();
  EXPECT_FALSE(s.isVisible());
  w.hide();
}

// The history: a snapshot against the plugin folder gives new, updated, downgraded and deleted
// rows, sorted by name; the check boxes filter at the next Start; a deleted row cannot be opened.
TEST_F(BareCommandsTest, HistoryListsTheChangesSinceASnapshot) {
  const std::string versioned = "\"UIPATH\"=\"H\"\r\n";
  m.machine.Write("C:\\Plugins\\same.tnp", Plugin("Same", versioned, "\"VERSION\"=\"1.0\"\r\n"));
  m.machine.Write("C:\\Plugins\\newer.tnp", Plugin("Newer", versioned, "\"VERSION\"=\"1.1\"\r\n"));
  m.machine.Write("C:\\Plugins\\older.tnp", Plugin("Older", versioned, "\"VERSION\"=\"1.1\"\r\n"));
  m.machine.Write("C:\\Plugins\\Text.tnp", Plugin("Text", versioned, "\"VERSION\"=\"1.00\"\r\n"));
  m.machine.Write("C:\\Plugins\\added.tnp", Plugin("Added", versioned, "\"VERSION\"=\"1.0\"\r\n"));
  const std::string sep = std::string(kMultiValueSeparator);
  m.machine.Write("C:\\Base\\cfg\\system.cfg", "VersionHistoryCfg-File=cfg\\history.ini\r\nVersionHistoryCfg-PlugSection=Plugins\r\n");
  m.machine.Write("C:\\Base\\cfg\\history.ini", "[Plugins]\r\n1=First" + sep + "cfg\\first.ini\r\n2=Second" + sep +
                                                     "cfg\\second.ini\r\n");
  m.machine.Write("C:\\Base\\cfg\\second.ini", "[Plugins]\r\n1=same.tnp" + sep + "1.0\r\n2=newer.tnp" + sep +
                                                    "1.0\r\n3=older.tnp" + sep + "1.2\r\n4=text.tnp" + sep +
                                                    "1.0\r\n5=gone.tnp" + sep + "1.0\r\n");
  setenv("TNP_PROGRAM_DIR", "C:\\Base\\bin", 1);
  tnpResetToolsState();
  m.globalOptions->texts["BasePath"] = "C:\\Base\\";
  auto w = Window();
  platform::ui::set_script({"click btnStart", "set lstResults added.tnp"});
  w->actShowPluginHistoryWindowExecute();
  TVersionHistoryWindow& h = *w->HistoryWindow();
  EXPECT_EQ(h.Choice()->count(), 2);
  EXPECT_EQ(h.Choice()->currentText().toStdString(), "Second") << "the last snapshot is preselected";
  EXPECT_EQ(h.RowTexts(), (std::vector<std::string>{"added.tnp: New file!", "gone.tnp: Deleted!",
                                                    "newer.tnp: Updated to 1.1 from 1.0",
                                                    "older.tnp: Downgraded to 1.1 from 1.2",
                                                    "text.tnp: Downgraded to 1.00 from 1.0"}));
  EXPECT_EQ(h.SelectedFile, "added.tnp");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Plugin()->FileName().empty(); }, 5000));
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Plugins\\added.tnp");

  h.findChild<QCheckBox*>("chkUpdatesFiles")->setChecked(false);
  h.btnStartClick();
  EXPECT_EQ(h.RowTexts(), (std::vector<std::string>{"added.tnp: New file!", "gone.tnp: Deleted!"}));
  h.SelectedFile.clear();
  h.lstResultsClick(h.Results()->topLevelItem(1));
  EXPECT_TRUE(h.SelectedFile.empty()) << "a deleted plugin cannot be opened";
  unsetenv("TNP_PROGRAM_DIR");
  tnpResetToolsState();
}

// A record file that the window saved imports with Wine's regedit into a fresh Wine prefix and
// gives the same values.
TEST_F(CommandsTest, WineRegeditImportsTheSavedFile) {
  const QString wine = QStandardPaths::findExecutable("wine");
  const QString wineboot = QStandardPaths::findExecutable("wineboot");
  if (wine.isEmpty() || wineboot.isEmpty()) GTEST_SKIP() << "Wine is not installed";
  m.machine.MakeFolder("C:\\Records");
  auto w = Window();
  w->Action("actToogleRecordMode")->trigger();
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
  w->Panel()->SetData(1, Variant::from_string("175"));
  w->ApplyButton()->click();
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show hidden files"));
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->ApplyButton()->click();
  platform::ui::set_script({"path C:\\Records\\rec.txt"});
  w->Action("actToogleRecordMode")->trigger();
  ASSERT_TRUE(m.machine.Exists("C:\\Records\\rec.txt"));

  const std::filesystem::path prefix = m.machine.root().parent_path() / "wineprefix";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("WINEPREFIX", QString::fromStdString(prefix.string()));
  env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
  env.insert("WINEDEBUG", "-all");
  env.insert("DISPLAY", "");
  const auto run = [&](const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(240000)) {
      p.kill();
      return -1;
    }
    return p.exitCode();
  };
  ASSERT_EQ(run(wineboot, {"-i"}), 0);
  std::filesystem::copy_file(m.machine.Host("C:\\Records\\rec.txt"), prefix / "drive_c" / "rec.txt");
  EXPECT_EQ(run(wine, {"regedit", "/s", "C:\\rec.txt"}), 0);
  run(QStandardPaths::findExecutable("wineserver"), {"-w"});
  const std::string userReg = engine_test::TestMachine::read(prefix / "user.reg");
  const auto desktop = userReg.find("[Control Panel\\\\Desktop]");
  ASSERT_NE(desktop, std::string::npos);
  EXPECT_NE(userReg.find("\"MenuShowDelay\"=\"175\"", desktop), std::string::npos);
  const auto advanced = userReg.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Advanced]");
  ASSERT_NE(advanced, std::string::npos);
  EXPECT_NE(userReg.find("\"Hidden\"=dword:00000001", advanced), std::string::npos);
}

}  // namespace
