// tnpUI's window over the suite installed into a machine of its own: every object comes from the
// registered COM servers, as in the installed program. A plugin opened from the tree is changed
// and applied; the change is in the machine's registry file and in the logfile.
#include "ui/MainWindow.h"

#include "common/tnpTools.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "testsupport/suite_machine.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "runtime/Tnx3Dlg.h"
#include "ui/VersionHistoryWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::com::Variant;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_installed_window_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // kept to the end, after Qt's own globals
  return *app;
}

class InstalledWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    platform::ui::Localizer::instance().reset();
    const auto report = machine.InstallSuite();
    ASSERT_FALSE(report.com_servers.empty());
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }
  void TearDown() override {
    platform::ui::clear_script();
  }
  // The test program stands for tnpUI in the installation's bin folder.
  testsupport::SuiteMachine machine;
};

TEST_F(InstalledWindowTest, AppliesAnInstalledPluginThroughTheRegisteredServers) {
  auto objects = TMainWindowObjects::Create();
  objects.GlobalOptions->set_LogfileLevel(2);
  // The install step copies no empty folders; the suite's setup made the logfile folder.
  ASSERT_EQ(objects.GlobalOptions->LogfileDir(), "C:\\Program Files\\Tarnix Pro\\logs\\");
  fs::create_directories(machine.c() / "Program Files" / "Tarnix Pro" / "logs");
  auto w = std::make_unique<TMainWindow>(std::move(objects));
  w->RefreshAll();
  EXPECT_GE(w->RootNode()->childCount(), 5);
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Files and folders\\Show file extensions"));
  EXPECT_EQ(w->Plugin()->FileName(), "C:\\Program Files\\Tarnix Pro\\plugins\\explorer-file-extensions.tnp");
  w->Panel()->SetData(1, Variant::from_bool(true));
  w->ApplyButton()->click();
  EXPECT_EQ(w->PanelText(0), "Changes have been applied");

  const std::string userReg = testsupport::TempMachine::read(machine.root() / "user.reg");
  const auto key = userReg.find("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Advanced]");
  ASSERT_NE(key, std::string::npos) << userReg;
  EXPECT_NE(userReg.find("\"HideFileExt\"=dword:00000000", key), std::string::npos) << userReg;

  const fs::path logfile = machine.c() / "Program Files" / "Tarnix Pro" / "logs" / "tnpLogfile.txt";
  ASSERT_TRUE(fs::exists(logfile));
  const std::string log = testsupport::TempMachine::read(logfile);
  EXPECT_NE(log.find("PLUGIN APPLY..: "), std::string::npos) << log;
  EXPECT_NE(log.find("ACTION....: Write [0] to the registry path "
                     "[HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\HideFileExt]"),
            std::string::npos)
      << log;
  EXPECT_TRUE(w->FormCloseQuery());
  w.reset();
}

// The installed lists and dialogs through the registered servers: the default favourites all
// open, a favourite added is in the menu at once, the plugin history of a fresh installation lists
// nothing, and a start of a program that is not installed yet fails with the shell's error box.
TEST_F(InstalledWindowTest, InstalledListsAndDialogsWork) {
  auto w = std::make_unique<TMainWindow>(TMainWindowObjects::Create());
  w->RefreshAll();
  QMenu* favorites = w->Menu("mnuFavorites");
  std::vector<QAction*> items;
  for (QAction* a : favorites->actions())
    if (a->property("Tag").toInt() >= 1 && a->property("Tag").toInt() < 32000) items.push_back(a);
  ASSERT_EQ(items.size(), 3u);
  for (QAction* a : items) {
    SCOPED_TRACE(a->text().toStdString());
    w->actItemCloseExecute();
    a->trigger();
    EXPECT_FALSE(w->Plugin()->FileName().empty());
  }
  EXPECT_TRUE(platform::ui::shown().empty()) << platform::ui::shown().front().text;
  ASSERT_TRUE(w->SelectPluginByUIPath("Explorer\\Menus\\Menu show delay"));
  w->Action("actItemAddFav")->trigger();
  EXPECT_EQ(favorites->actions().back()->text().toStdString(), "Menu show delay");
  EXPECT_EQ(favorites->actions().back()->property("Tag").toInt(), 4);

  platform::ui::set_script({"click btnStart", "reject"});
  w->actShowPluginHistoryWindowExecute();
  ASSERT_NE(w->HistoryWindow(), nullptr);
  EXPECT_EQ(w->HistoryWindow()->Choice()->currentText().toStdString(), "Tarnix Pro 7.0");
  EXPECT_EQ(w->HistoryWindow()->Results()->topLevelItemCount(), 0) << "the shipped snapshot is the installed state";

  platform::ui::clear_shown();
  // A program that is installed is only recorded, not run, so no window of it stays behind.
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  w->findChild<QAction*>("mnuHelpAbout")->trigger();
  unsetenv("TNP_PROCESS_DRY_RUN");
  ASSERT_EQ(w->Starts().size(), 1u);
  EXPECT_EQ(w->Starts()[0].param, "/INFO_ABOUT");
  if (!fs::exists(machine.c() / "Program Files" / "Tarnix Pro" / "bin" / "tnpInfo")) {
    ASSERT_EQ(platform::ui::shown().size(), 1u);
    EXPECT_EQ(platform::ui::shown()[0].kind, "box error ok");
  }
  EXPECT_TRUE(w->FormCloseQuery());
}

}  // namespace
