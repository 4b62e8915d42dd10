// The options window offscreen over the suite installed into a machine of its own, every object
// from the registered settings library: each page loads its options and OK writes them into the
// machine's user.reg; Cancel writes nothing; Reset restores the defaults; OK broadcasts once to a
// second program; the lists edited through the dialogs are seen by a second process; German on
// every page; the proxy password never in the clear.
#include "config/OptionsWindow.h"

#include "config/AddEditFavoriteWindow.h"
#include "config/AddEditTool.h"

#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "config/tnpConfig_Strings.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "testsupport/suite_machine.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "runtime/TNXExecuter.h"
#include "runtime/TNXSysEvents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

QApplication& App() {
  static int argc = 1;
  static char name[] = "config_window_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // kept to the end, after Qt's own globals
  return *app;
}

constexpr const char* kBase = "C:\\Program Files\\Tarnix Pro\\";

// One installation for the whole program (the servers it loads stay loaded); every test starts
// from the registry files as the install left them. The machine goes when the program ends.
class Installation {
 public:
  static Installation& Get() {
    if (!current_) {
      current_ = new Installation;
      ::testing::AddGlobalTestEnvironment(new Cleanup);
    }
    return *current_;
  }
  testsupport::SuiteMachine machine;
  std::string pristine_user_reg;

 private:
  struct Cleanup : ::testing::Environment {
    void TearDown() override {
      delete current_;
      current_ = nullptr;
    }
  };
  static inline Installation* current_ = nullptr;

  Installation() {
    setenv("XDG_CONFIG_HOME", (machine.outside() / "config").c_str(), 1);
    fs::create_directories(machine.outside() / "run");
    fs::permissions(machine.outside() / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (machine.outside() / "run").c_str(), 1);
    setenv("TNP_DEBUG_FILE", (machine.outside() / "debug.txt").c_str(), 1);
    tnpResetToolsState();
    (void)machine.InstallSuite();
    pristine_user_reg = testsupport::TempMachine::read(machine.root() / "user.reg");
  }
};

class OptionsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    Installation& i = Get();
    testsupport::TempMachine::write(i.machine.root() / "user.reg", i.pristine_user_reg);
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
    LocalizerInit();
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  void TearDown() override {
    platform::ui::clear_script();
    platform::ui::Localizer::instance().reset();
  }
  static Installation& Get() { return Installation::Get(); }

  std::unique_ptr<TOptionsWindow> Window(const std::string& argument = {}) {
    auto w = std::make_unique<TOptionsWindow>(TOptionsWindowObjects::Create(), argument);
    w->FormActivate();
    return w;
  }
  static platform::com::ComPtr<tnpSettings::IGlobalOptions> Options() { return tnpSettings::CoGlobalOptions::Create(); }

  template <class T>
  static T* Control(const TOptionsWindow& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static std::string UserReg() { return testsupport::TempMachine::read(Get().machine.root() / "user.reg"); }
  // The data of value `name` in the options key of user.reg, as the file writes it.
  static std::string StoredValue(const std::string& name) {
    const std::string reg = UserReg();
    const auto key = reg.find("[Software\\\\Velmora Systems\\\\Tarnix Pro\\\\7.0]");
    if (key == std::string::npos) return "<no options key>";
    const auto end = reg.find("\n[", key);
    const std::string section = reg.substr(key, end == std::string::npos ? std::string::npos : end - key);
    const std::string head = "\n\"" + name + "\"=";
    const auto at = section.find(head);
    if (at == std::string::npos) return "<missing>";
    const auto stop = section.find('\n', at + head.size());
    return section.substr(at + head.size(), stop - at - head.size());
  }
  static std::string Text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  static std::string Dword(unsigned v) {
    char b[32];
    std::snprintf(b, sizeof b, "dword:%08x", v);
    return b;
  }
  static std::vector<std::string> Probe(const QStringList& args) {
    QProcess p;
    p.start(TNP_CONFIG_PROBE, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<std::string> lines;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
      if (!l.isEmpty()) lines.push_back(l.toStdString());
    return lines;
  }
  static std::vector<std::string> Rows(QTreeWidget* view) {
    std::vector<std::string> rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      rows.push_back(view->topLevelItem(i)->text(0).toStdString() + "|" + view->topLevelItem(i)->text(1).toStdString());
    return rows;
  }
  static int Selected(QTreeWidget* view) {
    QTreeWidgetItem* c = view->currentItem();
    return c && c->isSelected() ? view->indexOfTopLevelItem(c) : -1;
  }
  static void Select(QTreeWidget* view, int row) {
    view->setCurrentItem(view->topLevelItem(row));
    view->topLevelItem(row)->setSelected(true);
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> s;
    for (const auto& i : platform::ui::shown()) s.push_back(i.kind + ": " + i.caption + ": " + i.text + " -> " + i.answer);
    return s;
  }
};

TEST_F(OptionsWindowTest, NineteenPagesAndTheFirstPageOfTheCommandLine) {
  auto w = Window();
  const std::vector<std::pair<const char*, const char*>> pages = {
      {"Language", "tabLanguage"}, {"Security", "tabSecurity"}, {"Main Folders", "tabFolders1"},
      {"Backup Folder", "tabFolders2"}, {"Display Font", "tabDisplayFont"}, {"Display Plug-ins", "tabDisplay"},
      {"Tree view Navigation", "tabSimpleTreeViewNavigation"}, {"Logfile Options", "tabLogfile"},
      {"Recording", "tabRecording"}, {"Cache Files", "tabCache"}, {"Favorites", "tabFavorites"},
      {"Programs", "tabPrograms"}, {"Plug-in Editor", "tabPluginEditor"}, {"Debug Messages", "tabDebugMessages"},
      {"Auto Updates", "tabAutoUpdate"}, {"Auto Updates View", "tabAutoUpdateView"},
      {"Auto Updates Proxy", "tabAutoUpdateProxy"}, {"Auto Updates User Sites", "tabAutoUpdateUserSites"},
      {"Reset Configuration", "tabResetConfig"}};
  ASSERT_EQ(w->Tree()->topLevelItemCount(), 19);
  EXPECT_EQ(w->windowTitle().toStdString(), "Options - Tarnix Pro");
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Options - Tarnix Pro");
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(w->Tree()->topLevelItem(i)->text(0).toStdString(), pages[i].first);
    EXPECT_EQ(w->Sheet(i)->objectName().toStdString(), pages[i].second);
    w->Tree()->setCurrentItem(w->Tree()->topLevelItem(i));  // as a click on the node
    EXPECT_EQ(w->ShownPage(), i);
    EXPECT_EQ(w->Pages()->currentIndex(), i);
  }
  EXPECT_FALSE(w->Pages()->tabBar()->isVisibleTo(w.get()));

  const std::vector<std::pair<std::string, int>> arguments = {
      {"", opLanguage},          {"/DO_START", opLanguage},          {"/CONFIG_FAVORITES", opFavorites},
      {"/CONFIG_PROGRAMS", opPrograms}, {"/CONFIG_AUTOUPDATE", opAutoUpdate}, {"/config_programs", opLanguage},
      {"/INFO_TIPS", opLanguage}, {"anything", opLanguage}};
  for (const auto& [argument, page] : arguments) {
    TOptionsWindow started(TOptionsWindowObjects::Create(), argument);
    EXPECT_EQ(started.ShownPage(), page) << argument;
    EXPECT_EQ(started.Tree()->currentItem(), started.Tree()->topLevelItem(page)) << argument;
  }

  // The main window opens this program by the three start kinds: the settings library resolves
  // them to the installed program and its switch.
  const std::vector<std::pair<TTNXExecuterType, std::string>> kinds = {{xexecConfig, "/DO_START"},
                                                                       {xexecConfigFavorites, "/CONFIG_FAVORITES"},
                                                                       {xexecConfigPrograms, "/CONFIG_PROGRAMS"},
                                                                       {xexecConfigAutoUpdate, "/CONFIG_AUTOUPDATE"}};
  for (const auto& [kind, parameter] : kinds) {
    TTNXExecuter executer;
    executer.SetTNXExecute(kind);
    EXPECT_EQ(executer.CMDLine(), std::string(kBase) + "bin\\tnpConfig.exe");
    EXPECT_EQ(executer.Param(), parameter);
  }
  EXPECT_TRUE(fs::exists(Get().machine.c() / "Program Files" / "Tarnix Pro" / "bin" / "tnpConfig"));
}

struct CheckCase {
  const char* control;
  const char* value;  // in the options key
  bool (tnpSettings::IGlobalOptions::*get)();
  void (tnpSettings::IGlobalOptions::*put)(bool);
};
struct TextCase {
  const char* control;
  const char* value;
  std::string (tnpSettings::IGlobalOptions::*get)();
  void (tnpSettings::IGlobalOptions::*put)(const std::string&);
};
using O = tnpSettings::IGlobalOptions;
const std::vector<CheckCase> kChecks = {
    {"chkSafeMode", "Safe Mode", &O::SafeMode, &O::set_SafeMode},
    {"chkWarningMessages", "Warning Messages", &O::AllowWarningMessages, &O::set_AllowWarningMessages},
    {"chkDisplayWarningPlugins", "Display Sys Critical Plugins", &O::DisplayWarningMessagePlugins,
     &O::set_DisplayWarningMessagePlugins},
    {"chkOnlyOSPlugins", "Display Only OS Match Plugins", &O::DisplayOnlyOSMatchingItems,
     &O::set_DisplayOnlyOSMatchingItems},
    {"chkSimpleTreeViewNavigation", "Simple TreeView Navigation", &O::SimpleTreeViewNavigation,
     &O::set_SimpleTreeViewNavigation},
    {"chkRecModeConfirm", "RecMode Confirm", &O::RecordModeConfirm, &O::set_RecordModeConfirm},
    {"chkCachePlugins", "Cache Plugins", &O::CachePlugins, &O::set_CachePlugins},
    {"chkCacheWizards", "Cache Wizards", &O::CacheWizards, &O::set_CacheWizards},
    {"chkDbgMessages", "Debug Messages", &O::AllowDebugMessages, &O::set_AllowDebugMessages},
    {"chkAutoUpd_ShowCurrent", "AutoUpd Show Current Items", &O::AutoUpd_ShowCurrentItems,
     &O::set_AutoUpd_ShowCurrentItems},
    {"chkAutoUpd_BasicView", "AutoUpd Basic View", &O::AutoUpd_BasicView, &O::set_AutoUpd_BasicView},
    {"chkAutoUpd_ShowWizards", "AutoUpd Show Wizards", &O::AutoUpd_ShowWizards, &O::set_AutoUpd_ShowWizards},
    {"chkAutoUpd_ShowPlugins", "AutoUpd Show Plugins", &O::AutoUpd_ShowPlugins, &O::set_AutoUpd_ShowPlugins},
    {"chkAutoUpd_SelectNewItems", "AutoUpd Auto Select New", &O::AutoUpd_AutoSelectNewItems,
     &O::set_AutoUpd_AutoSelectNewItems},
    {"chkAutoUpd_SelectUpdatedItems", "AutoUpd Auto Select Upd", &O::AutoUpd_AutoSelectUpdatedItems,
     &O::set_AutoUpd_AutoSelectUpdatedItems},
    {"chkAutoUpdUseProxy", "AutoUpd Use Proxy", &O::AutoUpd_UseProxy, &O::set_AutoUpd_UseProxy},
};
const std::vector<TextCase> kTexts = {
    {"ediPlugDir", "Plugin Directory", &O::PluginDir, &O::set_PluginDir},
    {"ediWizardDir", "Wizard Directory", &O::WizardDir, &O::set_WizardDir},
    {"ediBackupDir", "Backup Directory", &O::BackupDir, &O::set_BackupDir},
    {"ediLogfileDir", "Logfile Directory", &O::LogfileDir, &O::set_LogfileDir},
    {"ediRecModeDir", "RecMode Directory", &O::RecordModeDir, &O::set_RecordModeDir},
    {"ediPluginEditor", "Edit Plugin Cmd", &O::EditPluginCommand, &O::set_EditPluginCommand},
    {"ediAutoUpdatesProxyServerName", "AutoUpd Proxy Server", &O::AutoUpd_ProxyServer, &O::set_AutoUpd_ProxyServer},
    {"ediAutoUpdProxyUsername", "AutoUpd Proxy Username", &O::AutoUpd_ProxyUsername, &O::set_AutoUpd_ProxyUsername},
    {"ediAutoUpdatesUserSite1", "AutoUpd User Site 1", &O::AutoUpd_UserSite1, &O::set_AutoUpd_UserSite1},
    {"ediAutoUpdatesUserSite2", "AutoUpd User Site 2", &O::AutoUpd_UserSite2, &O::set_AutoUpd_UserSite2},
};

// Every page shows its stored options, whatever they are, and OK writes what the controls hold.
TEST_F(OptionsWindowTest, EveryPageLoadsItsOptionsAndOkWritesThemToTheRegistry) {
  auto o = Options();
  for (bool stored : {true, false}) {
    for (const CheckCase& c : kChecks) ((*o).*c.put)(stored);
    for (const TextCase& c : kTexts) ((*o).*c.put)(std::string("C:\\Loaded\\") + c.control + (stored ? "1\\" : "0\\"));
    o->set_AutoUpd_ProxyPort(stored ? 3128 : 0);
    o->set_LogfileLevel(stored ? 0 : 1);
    auto w = Window();
    for (const CheckCase& c : kChecks) EXPECT_EQ(Control<QCheckBox>(*w, c.control)->isChecked(), stored) << c.control;
    for (const TextCase& c : kTexts)
      EXPECT_EQ(Control<QLineEdit>(*w, c.control)->text().toStdString(),
                std::string("C:\\Loaded\\") + c.control + (stored ? "1\\" : "0\\"));
    EXPECT_EQ(Control<QLineEdit>(*w, "ediAutoUpdatesProxyServerPort")->text().toStdString(), stored ? "3128" : "0");
    EXPECT_EQ(Control<QRadioButton>(*w, stored ? "optLogfileNone" : "optLogfileOnlyEvents")->isChecked(), true);
  }

  auto w = Window();
  for (const CheckCase& c : kChecks) Control<QCheckBox>(*w, c.control)->setChecked(true);
  for (const TextCase& c : kTexts) Control<QLineEdit>(*w, c.control)->setText((std::string("C:\\Saved\\") + c.control + "\\").c_str());
  Control<QLineEdit>(*w, "ediAutoUpdatesProxyServerPort")->setText("8080");
  Control<QRadioButton>(*w, "optLogfileAll")->setChecked(true);
  Control<QPushButton>(*w, "btnOK")->click();
  EXPECT_TRUE(w->Closed());
  for (const CheckCase& c : kChecks) EXPECT_EQ(StoredValue(c.value), Dword(1)) << c.value;
  for (const TextCase& c : kTexts) EXPECT_EQ(StoredValue(c.value), Text(std::string("C:\\Saved\\") + c.control + "\\")) << c.value;
  EXPECT_EQ(StoredValue("AutoUpd Proxy Port"), Dword(8080));
  EXPECT_EQ(StoredValue("Logfile Level"), Dword(2));

  // And everything off again.
  w = Window();
  for (const CheckCase& c : kChecks) Control<QCheckBox>(*w, c.control)->setChecked(false);
  Control<QRadioButton>(*w, "optLogfileNone")->setChecked(true);
  w->btnOKClick();
  for (const CheckCase& c : kChecks) EXPECT_EQ(StoredValue(c.value), Dword(0)) << c.value;
  EXPECT_EQ(StoredValue("Logfile Level"), Dword(0));
  EXPECT_TRUE(Shown().empty()) << Shown().front();
}

TEST_F(OptionsWindowTest, TheLogLevelAndThePortAsTheyAreStoredAndTyped) {
  auto o = Options();
  // A level beyond 2 shows as the last button; saving writes 2.
  o->set_LogfileLevel(5);
  auto w = Window();
  EXPECT_TRUE(Control<QRadioButton>(*w, "optLogfileAll")->isChecked());
  w->btnOKClick();
  EXPECT_EQ(StoredValue("Logfile Level"), Dword(2));

  const std::vector<std::pair<const char*, int>> ports = {{"", 0}, {"abc", 0}, {"80x", 0}, {" 8080", 8080},
                                                          {"99999", 99999}, {"-1", -1}, {"+21", 21}};
  for (const auto& [text, port] : ports) {
    w = Window();
    auto* edit = Control<QLineEdit>(*w, "ediAutoUpdatesProxyServerPort");
    EXPECT_EQ(edit->maxLength(), 5);
    edit->setText(text);
    w->btnOKClick();
    EXPECT_EQ(o->AutoUpd_ProxyPort(), port) << text;
  }
}

// The folder, editor and font buttons go through the dialog services; the font is written at
// once, the others only with OK.
TEST_F(OptionsWindowTest, FolderEditorAndFontDialogs) {
  auto o = Options();
  const std::string plugins_before = o->PluginDir();
  auto w = Window();
  platform::ui::set_script({"path C:\\Plugins2", "cancel", "path C:\\windows\\notepad.exe", "font DejaVu Sans, 11"});
  w->btnBrowsePlugDirClick();
  EXPECT_EQ(Control<QLineEdit>(*w, "ediPlugDir")->text().toStdString(), "C:\\Plugins2");
  w->btnBrowseWizardDirClick();  // cancelled: the edit keeps its text
  EXPECT_EQ(Control<QLineEdit>(*w, "ediWizardDir")->text().toStdString(), o->WizardDir());
  w->btnPluginEditorSelectClick();
  EXPECT_EQ(Control<QLineEdit>(*w, "ediPluginEditor")->text().toStdString(), "C:\\windows\\notepad.exe");
  w->btnSelectFontClick();
  EXPECT_EQ(Control<QLineEdit>(*w, "ediFont")->text().toStdString(), "DejaVu Sans, 11");
  EXPECT_EQ(o->PluginDir(), plugins_before) << "folders wait for OK";
  w->btnCancelClick();
  EXPECT_EQ(StoredValue("Default UI Font Name"), Text("DejaVu Sans"));
  EXPECT_EQ(StoredValue("Default UI Font Size"), Dword(11));
  EXPECT_EQ(o->PluginDir(), plugins_before);
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, "folder");
  EXPECT_EQ(shown[2].kind, "open-file");
  EXPECT_EQ(shown[3].kind, "font");
}

TEST(FolderDialogPreset, OnlyATextOfMoreThanThreeCharacters) {
  EXPECT_EQ(FolderDialogPreset(""), "");
  EXPECT_EQ(FolderDialogPreset("C:\\"), "");
  EXPECT_EQ(FolderDialogPreset("C:\\P"), "C:\\P");
  EXPECT_EQ(FolderDialogPreset("C:\\ü"), "C:\\ü");  // characters, not bytes
  EXPECT_EQ(FolderDialogPreset("Ä:\\"), "");
}

TEST_F(OptionsWindowTest, CancelAndTheCloseButtonWriteNothing) {
  auto w = Window();
  const std::string before = UserReg();
  for (const CheckCase& c : kChecks) {
    auto* box = Control<QCheckBox>(*w, c.control);
    box->setChecked(!box->isChecked());
  }
  for (const TextCase& c : kTexts) Control<QLineEdit>(*w, c.control)->setText("C:\\Changed\\");
  Control<QRadioButton>(*w, "optLogfileNone")->setChecked(true);
  Control<QPushButton>(*w, "btnCancel")->click();
  EXPECT_TRUE(w->Closed());
  EXPECT_EQ(UserReg(), before);

  w = Window();
  Control<QCheckBox>(*w, "chkSafeMode")->setChecked(true);
  w->close();
  EXPECT_EQ(UserReg(), before);
}

// Keyboard only: arrows choose the page, Tab reaches its controls, Enter is OK, Escape Cancel.
TEST_F(OptionsWindowTest, KeyboardOnly) {
  auto w = Window();
  const std::string before = UserReg();
  w->show();
  QApplication::setActiveWindow(w.get());
  w->Tree()->setFocus();
  QTest::keyClick(w->Tree(), Qt::Key_Down);
  QTest::keyClick(w->Tree(), Qt::Key_Down);
  EXPECT_EQ(w->ShownPage(), opFolders1);
  auto* edit = Control<QLineEdit>(*w, "ediPlugDir");
  std::string path;
  for (int i = 0; i < 3 && QApplication::focusWidget() != edit; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    path += QApplication::focusWidget()->objectName().toStdString() + " ";
  }
  ASSERT_EQ(QApplication::focusWidget(), edit) << path;
  edit->selectAll();
  QTest::keyClicks(edit, "C:\\Typed\\");
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_TRUE(w->Closed());
  EXPECT_EQ(UserReg(), before);

  w = Window();
  w->show();
  QApplication::setActiveWindow(w.get());
  w->SelectPage(opFolders1);
  edit = Control<QLineEdit>(*w, "ediPlugDir");
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "C:\\Typed\\");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(w->Closed());
  EXPECT_EQ(StoredValue("Plugin Directory"), Text("C:\\Typed\\"));
}

TEST_F(OptionsWindowTest, ResetRestoresTheDefaultsAndKeepsLanguageAndLists) {
  auto o = Options();
  auto favorites = tnpSettings::CoFavorites::Create();
  const std::string plugins = o->PluginDir();
  o->set_SafeMode(true);
  o->set_LogfileLevel(0);
  o->set_PluginDir("C:\\Elsewhere\\");
  o->set_AutoUpd_ProxyServer("proxy.example");
  o->set_UILanguageCode("DE");
  favorites->Add("Mine", "mine.tnp");
  const int favorite_count = favorites->Count();

  // "No" changes nothing and keeps the window open.
  platform::ui::set_script({"no"});
  auto w = Window();
  w->btnResetConfigClick();
  EXPECT_FALSE(w->Closed());
  EXPECT_TRUE(o->SafeMode());

  platform::ui::set_script({"yes"});
  Control<QCheckBox>(*w, "chkCachePlugins")->setChecked(false);  // not written by a reset
  Control<QPushButton>(*w, "btnResetConfig")->click();
  EXPECT_TRUE(w->Closed());
  EXPECT_FALSE(o->SafeMode());
  EXPECT_EQ(o->LogfileLevel(), 1);
  EXPECT_EQ(o->PluginDir(), plugins);
  EXPECT_EQ(o->AutoUpd_ProxyServer(), "");
  EXPECT_TRUE(o->CachePlugins());
  EXPECT_EQ(StoredValue("Safe Mode"), Dword(0));
  EXPECT_EQ(StoredValue("Language"), Text("DE"));
  EXPECT_EQ(favorites->Count(), favorite_count);
  const auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1].text.find("Warning! By reseting your configuration"), std::string::npos);
}

// Pumps the event loop until the peer printed `line` (true) or time ran out.
bool WaitFor(QProcess& peer, std::vector<std::string>& lines, const std::string& line) {
  for (int i = 0; i < 600; ++i) {
    for (const auto& l : lines)
      if (l == line) return true;
    QTest::qWait(50);
    while (peer.canReadLine()) lines.push_back(peer.readLine().trimmed().toStdString());
  }
  return false;
}

TEST_F(OptionsWindowTest, OkBroadcastsTheChangeOnceToASecondProgram) {
  QProcess peer;
  peer.start(TNP_SYSEVENTS_PEER, {});
  ASSERT_TRUE(peer.waitForStarted(5000));
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitFor(peer, lines, "ready"));

  auto cancelled = Window();
  cancelled->btnCancelClick();
  auto w = Window();
  ASSERT_TRUE(w->SysEvents()->Connected());
  int own = 0;
  w->SysEvents()->OnConfigChange = [&](TTNXSysEvents*) { ++own; };
  w->btnOKClick();
  ASSERT_TRUE(WaitFor(peer, lines, "config"));
  // A marker sent afterwards: once it arrived, every earlier broadcast has arrived too.
  TTNXSysEvents marker;
  marker.ExecNewItemInstalled();
  ASSERT_TRUE(WaitFor(peer, lines, "newitem"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "config"), 1);
  EXPECT_EQ(own, 0) << "the sender ignores its own broadcast";
  peer.write("quit\n");
  EXPECT_TRUE(peer.waitForFinished(5000));
}

// The lists are written at once by the dialogs and the buttons; a second process sees every
// change, and the window sees the second process's.
TEST_F(OptionsWindowTest, TheListsEditedHereAreSeenByASecondProcess) {
  auto w = Window();
  auto* tools = Control<QTreeWidget>(*w, "lvTools");
  const auto initial = Rows(tools);
  ASSERT_GE(initial.size(), 3u);
  EXPECT_EQ(Probe({"programs"}), initial);
  EXPECT_EQ(tools->headerItem()->text(0).toStdString(), "Name");
  EXPECT_EQ(tools->headerItem()->text(1).toStdString(), "Execute");
  EXPECT_EQ(tools->header()->sectionSize(0), 180);

  // Unsaved edits on another page survive the dialogs.
  Control<QCheckBox>(*w, "chkSafeMode")->setChecked(true);
  Control<QLineEdit>(*w, "ediBackupDir")->setText("C:\\Unsaved\\");

  // Nothing selected: Edit, Delete and the moves do nothing.
  w->btnToolEditClick();
  w->btnToolDeleteClick();
  w->btnToolMoveUpClick();
  w->btnToolMoveDownClick();
  EXPECT_TRUE(platform::ui::shown().empty());
  EXPECT_EQ(Rows(tools), initial);

  platform::ui::set_script({"set ediName My Editor", "set ediEXE C:\\windows\\notepad.exe", "accept",
                            "set ediName -", "set ediEXE", "click btnOK", "set ediName Dropped", "cancel"});
  Control<QPushButton>(*w, "btnToolAdd")->click();
  Control<QPushButton>(*w, "btnToolAdd")->click();
  Control<QPushButton>(*w, "btnToolAdd")->click();
  auto expected = initial;
  expected.push_back("My Editor|C:\\windows\\notepad.exe");
  expected.push_back("-|");
  EXPECT_EQ(Rows(tools), expected);
  EXPECT_EQ(Probe({"programs"}), expected);
  const auto dialogs = platform::ui::shown();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, "modal AddEditTool");
  EXPECT_EQ(dialogs[0].caption, "Options - Tarnix Pro") << "the program dialog shows the application's title";

  // Edit the first row (the dialog starts with its texts); move it down and up; the first row
  // does not move up.
  Select(tools, 0);
  platform::ui::set_script({"set ediName Renamed", "accept"});
  w->btnToolEditClick();
  expected[0] = "Renamed|" + expected[0].substr(expected[0].find('|') + 1);
  EXPECT_EQ(Rows(tools), expected);
  EXPECT_EQ(Selected(tools), 0);
  w->btnToolMoveUpClick();
  EXPECT_EQ(Selected(tools), 0);
  EXPECT_EQ(Rows(tools), expected);
  w->btnToolMoveDownClick();
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(Rows(tools), expected);
  EXPECT_EQ(Selected(tools), 1);
  EXPECT_EQ(Probe({"programs"}), expected);

  // Deleting the last row leaves no row selected.
  Select(tools, static_cast<int>(expected.size()) - 1);
  w->btnToolDeleteClick();
  expected.pop_back();
  EXPECT_EQ(Rows(tools), expected);
  EXPECT_EQ(Selected(tools), -1);
  EXPECT_EQ(Probe({"programs"}), expected);

  // Favorites: added through the dialog, one added by the second process shows at the refill.
  auto* favorites = Control<QTreeWidget>(*w, "lvFavorites");
  EXPECT_EQ(favorites->headerItem()->text(1).toStdString(), "File Name");
  auto fav = Rows(favorites);
  platform::ui::clear_shown();
  platform::ui::set_script({"set ediName Hidden files", "set ediFile explorer-hidden-files.tnp", "accept"});
  w->btnAddFavClick();
  fav.push_back("Hidden files|explorer-hidden-files.tnp");
  EXPECT_EQ(Probe({"favorites"}), fav);
  EXPECT_EQ(platform::ui::shown().at(0).caption, "Add/Edit Favorite");
  ASSERT_TRUE(Probe({"favorites-add", "From elsewhere", "elsewhere.tnp"}).empty());
  Select(favorites, 0);
  w->btnFavMoveDownClick();
  std::swap(fav[0], fav[1]);
  fav.push_back("From elsewhere|elsewhere.tnp");
  EXPECT_EQ(Rows(favorites), fav);
  EXPECT_EQ(Probe({"favorites"}), fav);
  Select(favorites, 1);
  platform::ui::set_script({"set ediFile other.tnp", "accept"});
  emit favorites->itemDoubleClicked(favorites->topLevelItem(1), 0);  // a double-click edits
  fav[1] = fav[1].substr(0, fav[1].find('|')) + "|other.tnp";
  EXPECT_EQ(Probe({"favorites"}), fav);
  w->btnDeleteFavClick();
  fav.erase(fav.begin() + 1);
  EXPECT_EQ(Rows(favorites), fav);
  EXPECT_EQ(Probe({"favorites"}), fav);

  EXPECT_TRUE(Control<QCheckBox>(*w, "chkSafeMode")->isChecked());
  EXPECT_EQ(Control<QLineEdit>(*w, "ediBackupDir")->text().toStdString(), "C:\\Unsaved\\");
  // Cancel keeps the lists as they were written.
  w->btnCancelClick();
  EXPECT_EQ(Probe({"favorites"}), fav);
  EXPECT_FALSE(Options()->SafeMode());
}

// German on every page: each text of the window and the dialogs comes from the language file,
// and no caption of a named control is left without a German text.
TEST_F(OptionsWindowTest, GermanShowsOnEveryPageAndInBothDialogs) {
  Options()->set_UILanguageCode("DE");
  platform::ui::Localizer::instance().reset();
  LocalizerInit();
  ASSERT_EQ(CurrentLanguage(), "DE");
  const std::string file = testsupport::TempMachine::read(TNP_SOURCE_DIR "/config/install/lang/tnpConfig.DE");
  const platform::ui::LanguageTable table = platform::ui::parse_language_file(file, "tnpConfig.DE");
  const auto section = [&](const std::string& name) -> const std::map<std::string, std::string>& {
    for (const auto& [k, v] : table)
      if (platform::iequals(k, name)) return v;
    static const std::map<std::string, std::string> none;
    return none;
  };
  const auto german = [&](const std::string& form, const std::string& key) -> std::string {
    for (const auto& [k, v] : section(form))
      if (platform::iequals(k, key)) return v;
    return "<none>";
  };
  // Every named control that shows a caption has its German one.
  const auto check_form_texts = [&](QWidget* form, const std::string& name) {
    for (QObject* child : form->findChildren<QObject*>()) {
      const std::string object = child->objectName().toStdString();
      if (object.empty() || child->property("tnpKeepTexts").toBool()) continue;
      QString shown;
      if (auto* b = qobject_cast<QAbstractButton*>(child)) shown = b->text();
      else if (auto* l = qobject_cast<QLabel*>(child)) shown = l->text();
      else if (auto* g = qobject_cast<QGroupBox*>(child)) shown = g->title();
      else if (auto* t = qobject_cast<QTabWidget*>(child->parent() ? child->parent()->parent() : nullptr))
        shown = t->tabText(t->indexOf(static_cast<QWidget*>(child)));
      else continue;
      if (shown.isEmpty() || shown == "...") continue;
      EXPECT_EQ(shown.toStdString(), german(name, object + ".Caption")) << name << "." << object;
    }
  };
  const auto check_form = [&](QWidget* form, const std::string& name) {
    EXPECT_EQ(form->windowTitle().toStdString(), tnpTranslateAppNameString(german(name, "Caption")));
    check_form_texts(form, name);
  };
  auto w = Window();
  check_form(w.get(), "OptionsWindow");
  for (int i = 0; i < kOptionsPageCount; ++i) {
    const std::string caption = german("OptionsWindow", w->Sheet(i)->objectName().toStdString() + ".Caption");
    EXPECT_EQ(w->Tree()->topLevelItem(i)->text(0).toStdString(), caption);
    w->SelectPage(i);
    EXPECT_EQ(Control<QLabel>(*w, "lblPageTitle")->text().toStdString(), caption);
  }
  EXPECT_EQ(Control<QTreeWidget>(*w, "lvTools")->headerItem()->text(1).toStdString(), german("Strings", "65501"));
  EXPECT_EQ(Control<QTreeWidget>(*w, "lvFavorites")->headerItem()->text(1).toStdString(), german("Strings", "65502"));
  for (TnpConfigStr id : {csResetWarning, csAskChangeLanguage, csLanguageChanged, csBadLanguageCode, csSelectFolder})
    EXPECT_EQ(tnpConfigStr(id), german("Strings", std::to_string(id)));
  // The language in force is selected and described.
  auto* languages = Control<QListWidget>(*w, "lstLanguages");
  ASSERT_NE(languages->currentItem(), nullptr);
  EXPECT_EQ(languages->currentItem()->text().toStdString(), "Deutsch");
  EXPECT_EQ(Control<QLabel>(*w, "lblLangFileName")->text().toStdString(), "German.trc");
  EXPECT_EQ(Control<QLabel>(*w, "lblLangIntName")->text().toStdString(), "German");

  // Both dialogs, as the buttons make them.
  TAddEditTool tool(Options(), w.get());
  check_form_texts(&tool, "AddEditTool");
  EXPECT_EQ(tool.windowTitle().toStdString(), "Optionen - Tarnix Pro") << "the program dialog shows the application's title";
  TAddEditFavoriteWindow favorite(Options(), w.get());
  check_form(&favorite, "AddEditFavoriteWindow");
}

// The language list: every language file, the one in force selected; Switch writes the code
// after asking; a code that is no language code is refused.
TEST_F(OptionsWindowTest, LanguageFilesAndTheSwitch) {
  const fs::path lang = Get().machine.c() / "Program Files" / "Tarnix Pro" / "lang";
  const auto write = [&](const char* name, const std::string& ext, const std::string& title) {
    testsupport::TempMachine::write(lang / name, "[TRC]\r\nEXT=" + ext + "\r\nTitle=" + title +
                                                           "\r\nTitle-Int=" + title + " int\r\n");
  };
  write("Zweites.trc", "de", "Deutsch 2");
  write("Bad.trc", "..\\x", "Bad");
  struct Cleanup {
    fs::path lang;
    ~Cleanup() {
      fs::remove(lang / "Zweites.trc");
      fs::remove(lang / "Bad.trc");
    }
  } cleanup{lang};
  Options()->set_UILanguageCode("DE");
  platform::ui::Localizer::instance().reset();
  LocalizerInit();
  auto w = Window();
  auto* list = Control<QListWidget>(*w, "lstLanguages");
  std::vector<std::string> titles;
  for (int i = 0; i < list->count(); ++i) titles.push_back(list->item(i)->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Bad", "English", "Deutsch", "Deutsch 2"}));
  EXPECT_EQ(list->currentRow(), 3) << "of two files with the code in force the later one is selected";
  EXPECT_EQ(Control<QLabel>(*w, "lblLangFileName")->text().toStdString(), "Zweites.trc");
  EXPECT_EQ(Control<QLabel>(*w, "lblLangNotice")->text().toStdString(), "") << "a missing key reads as empty";
  EXPECT_EQ(w->LanguageRows().Count(), 4);
  // Filling again (as at a new activation) lists each file once.
  w->FillLanguageList();
  EXPECT_EQ(list->count(), 4);

  list->setCurrentRow(1);
  EXPECT_EQ(Control<QLabel>(*w, "lblLangIntName")->text().toStdString(), "English");
  platform::ui::set_script({"no", "yes", "ok"});
  w->btnSwitchLangClick();
  EXPECT_EQ(Options()->UILanguageCode(), "DE");
  Control<QPushButton>(*w, "btnSwitchLang")->click();
  EXPECT_EQ(StoredValue("Language"), Text("EN"));
  // The running program keeps its language; Cancel keeps the new one.
  EXPECT_EQ(Control<QPushButton>(*w, "btnCancel")->text().toStdString(), "Abbrechen");
  w->btnCancelClick();
  EXPECT_EQ(StoredValue("Language"), Text("EN"));
  auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].text, tnpConfigStr(csLanguageChanged));
  EXPECT_EQ(shown[2].text.rfind("Die Sprache wurde geändert.", 0), 0u) << shown[2].text;

  platform::ui::clear_shown();
  platform::ui::set_script({"ok"});
  w = Window();
  Control<QListWidget>(*w, "lstLanguages")->setCurrentRow(0);
  w->btnSwitchLangClick();
  EXPECT_EQ(StoredValue("Language"), Text("EN"));
  shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "box error ok");
  EXPECT_NE(shown[0].text.find("Bad.trc"), std::string::npos) << shown[0].text;
}

// The proxy password shows masked, is stored encrypted and is never in a registry file, the
// logfile or the debugger output in the clear.
TEST_F(OptionsWindowTest, TheProxyPasswordIsNeverInTheClear) {
  const std::string secret = "Pr0xy-S3cret!";
  auto o = Options();
  o->set_LogfileLevel(2);
  auto w = Window();
  auto* edit = Control<QLineEdit>(*w, "ediAutoUpdProxyPassword");
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  edit->setText(QString::fromStdString(secret));
  w->show();
  EXPECT_EQ(edit->displayText().toStdString(), std::string(secret.size(), '*'));
  w->btnOKClick();
  EXPECT_EQ(o->AutoUpd_ProxyPassword(), secret);

  std::string hex;
  for (unsigned char c : secret) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x,", c);
    hex += b;
  }
  hex.pop_back();
  std::vector<fs::path> files;
  for (const fs::path& root : {Get().machine.root(), Get().machine.outside()})
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && it->path().extension() != ".so" && it->path().filename() != "user-data.key")
        files.push_back(it->path());
  int hives = 0;
  for (const fs::path& f : files) {
    const std::string bytes = testsupport::TempMachine::read(f);
    hives += f.extension() == ".reg";
    EXPECT_EQ(bytes.find(secret), std::string::npos) << f;
    EXPECT_EQ(bytes.find(hex), std::string::npos) << f;
  }
  EXPECT_GE(hives, 3);
  EXPECT_NE(StoredValue("AutoUpd Proxy Password").rfind("hex:", 0), std::string::npos) << StoredValue("AutoUpd Proxy Password");
}

}  // namespace
