#include <gtest/gtest.h>
#include <sodium.h>

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/file.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"
#include "runtime/TNXSysEvents.h"
#include "update/MainWindowU.h"
#include "update/TNUPAuthenticity.h"
#include "update/tests/http_server.h"
#include "update/tests/update_fixture.h"
#include "update/tests/zip_builder.h"

namespace {
namespace fs = std::filesystem;
using platform::testing::TempMachine;

// The suite installed in the fixture's machine, with update sites on the tests' web server,
// signed lists and an offscreen window.
class UpdateWindow : public update_testing::EngineMachine {
 protected:
  UpdateWindow() : root(machine.outside() / "site"), server((fs::create_directories(root), root)) {
    platform::testing::qt_app();
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine.root().c_str(), 1);
    setenv("TNP_PROCESS_DRY_RUN", "1", 1);
    setenv("TNP_PROCESS_LOG", (machine.outside() / "process.log").c_str(), 1);
    tnpResetToolsState();
    std::string cfg = TempMachine::read(TNP_SOURCE_DIR "/common/install/cfg/system.cfg");
    auto set = [&](const std::string& key, const std::string& value) {
      const auto at = cfg.find(key + "=");
      cfg.replace(at, cfg.find('\n', at) - at, key + "=" + value);
    };
    set("AutoUpdate_Site1", server.url("/lists/updates.xml"));
    set("AutoUpdate_Site2", server.url("/lists/mirror.xml"));
    machine.Write("C:\\Program Files\\Tarnix Pro\\cfg\\system.cfg", cfg);
    machine.MakeFolder("C:\\Program Files\\Tarnix Pro\\bin");

    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    settings->flags["AutoUpd_BasicView"] = true;
    objects.CreateGlobalOptions = [this] { return platform::com::ComPtr<tnpSettings::IGlobalOptions>(settings); };
    objects.CreatePlugin = [] { return platform::com::ComPtr<tnpEngine::IPlugin>(platform::com::make_object<TPlugin>()); };
    objects.CreateWizard = [] { return platform::com::ComPtr<tnpEngine::IWizard>(platform::com::make_object<TWizard>()); };
    objects.PublisherKey = [this] { return std::optional<std::string>(std::string(reinterpret_cast<char*>(pk), sizeof pk)); };
    platform::ui::clear_shown();
  }
  ~UpdateWindow() override {
    for (const char* v : {"TNP_PROGRAM_DIR", "TNP_MACHINE", "TNP_PROCESS_DRY_RUN", "TNP_PROCESS_LOG"}) unsetenv(v);
    tnpResetToolsState();
    platform::ui::clear_script();
  }
  void publish(const std::string& name, const std::string& bytes, bool sign) {
    TempMachine::write(root / "lists" / name, bytes);
    if (!sign) return;
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
    TempMachine::write(root / "lists" / (name + ".sig"), std::string(reinterpret_cast<char*>(sig), sizeof sig));
  }
  static std::string list(const std::string& items) {
    return "<?xml version=\"1.0\"?>\n<tarnix-pro-updates-v1><update-items>" + items + "</update-items></tarnix-pro-updates-v1>\n";
  }
  static std::string item(const std::string& name, const std::string& url, const std::string& version,
                          const std::string& digest, const std::string& text = "") {
    return "<update-item filename=\"" + name + "\" url=\"" + url + "\" version=\"" + version +
           "\" dateadded=\"20261229\" sha256=\"" + digest + "\">" + text + "</update-item>";
  }
  // For a look at the window under a display: TNP_SCREENSHOT_DIR=<folder> saves it there.
  static void screenshot(QWidget& window, const std::string& name) {
    if (const char* dir = std::getenv("TNP_SCREENSHOT_DIR")) window.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
  }
  [[nodiscard]] std::vector<std::string> boxes() const {
    std::vector<std::string> texts;
    for (const auto& s : platform::ui::shown()) texts.push_back(s.text);
    return texts;
  }

  fs::path root;
  update_testing::HttpServer server;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  TUpdateObjects objects;
};

TEST_F(UpdateWindow, RefreshAndUpdateJourney) {
  const std::string desk = plugin_text("2.0");
  machine.Write("C:\\Plugins\\Same.tnp", plugin_text("1.0"));
  TempMachine::write(root / "lists" / "items" / "Desk.zip", ziptest::build({{.name = "Desk.tnp", .content = desk, .method = 8}}));
  publish("updates.xml",
          list(item("Desk.tnp", "items/Desk.zip", "2.0", tnupSha256Hex(desk), "Changes the desktop") +
               item("Same.tnp", "items/Same.tnp", "1.0", "00") +
               "<update-item filename=\"trp:redirect\" url=\"http://site.test/moved.html\"/>"),
          true);
  // The mirror's list is not signed: refused, its item never offered.
  publish("mirror.xml", list(item("Evil.tnp", "items/Desk.zip", "9.0", tnupSha256Hex(desk))), false);

  platform::ui::set_script({"ok", "ok"});
  TfrmMain window(objects);
  window.timMain->stop();
  window.show();
  window.Refresh();
  ASSERT_EQ(window.ItemList.Count(), 1);
  EXPECT_EQ(window.ItemList.Item(1).FileName, "Desk.tnp");
  EXPECT_EQ(window.ItemList.Item(1).StatusText, "NEW");
  ASSERT_EQ(window.lstvMain->topLevelItemCount(), 1);
  EXPECT_EQ(window.RowImage(0), 1);  // selected in the basic view
  screenshot(window, "update-basic.png");
  EXPECT_TRUE(window.btnStartUpdate->isEnabled());
  EXPECT_EQ(window.pbSteps->value(), 99);
  const std::string log = window.Logfile.GetText();
  EXPECT_NE(log.find("List refused, its signature is missing or does not match: " + server.url("/lists/mirror.xml")),
            std::string::npos);
  EXPECT_NE(log.find("Added download site: " + server.url("/lists/updates.xml")), std::string::npos);
  // The trusted list's redirect was opened (the opener only logs in tests).
  EXPECT_NE(TempMachine::read(machine.outside() / "process.log").find("http://site.test/moved.html"), std::string::npos);
  EXPECT_EQ(boxes(), std::vector<std::string>{
                         "Some updates are available. You should perform an update by clicking on the \"Start Update "
                         "process\" button."});

  // A running main window hears of the installed item.
  TTNXSysEvents listener;
  int arrived = 0;
  listener.OnNewItemInstalled = [&](TTNXSysEvents*) { ++arrived; };
  window.StartUpdate();
  EXPECT_EQ(machine.Read("C:\\Plugins\\Desk.tnp"), desk);
  for (int i = 0; i < 200 && arrived == 0 && listener.Connected(); ++i) {
    listener.ProcessPending();
    if (arrived == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(listener.Connected());
  EXPECT_EQ(arrived, 1);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1], "Update process completed, 1 file(s) have been installed. Please select \"Show logfile\" for "
                        "details or \"File -> Check for New/Updated Items\" to check if any updates are available.");
  EXPECT_EQ(window.staCurrentOperation->text().toStdString(), "Job done");
  EXPECT_EQ(window.pagCtrl->currentWidget(), window.sheetControl);
}

TEST_F(UpdateWindow, EmptyAndRefusedLists) {
  // No signatures anywhere: nothing is read, the warning shows and nothing can be started.
  publish("updates.xml", list(item("Desk.tnp", "x.zip", "1", "00")), false);
  platform::ui::set_script({"ok"});
  TfrmMain window(objects);
  window.timMain->stop();
  window.Refresh();
  EXPECT_EQ(window.ItemList.Count(), 0);
  EXPECT_FALSE(window.btnStartUpdate->isEnabled());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].rfind("The list of updated items is empty!", 0), 0u);
}

TEST_F(UpdateWindow, AdvancedViewSelectionAndSorting) {
  settings->flags["AutoUpd_BasicView"] = false;
  const bool german = std::getenv("TNP_SCREENSHOT_DIR") && std::getenv("TNP_SCREENSHOT_GERMAN");
  if (german) {
    platform::ui::Localizer::instance().set_folder(TNP_SOURCE_DIR "/update/install/lang");
    platform::ui::Localizer::instance().init();
    platform::ui::Localizer::instance().switch_to("DE");
  }
  publish("updates.xml",
          list(item("B.tnp", "b.zip", "1", "00", "Second") + item("A.tnw", "a.zip", "1", "00", "First")), true);
  publish("mirror.xml", "", false);
  TfrmMain window(objects);
  window.timMain->stop();
  EXPECT_FALSE(window.btnSwitchToAdvancedView->isVisibleTo(&window));
  window.Refresh();
  ASSERT_EQ(window.lstvMain->topLevelItemCount(), 2);
  if (german) {
    window.SelectNew();
    window.ShowDescription(0);
    screenshot(window, "update-advanced-de.png");
    platform::ui::Localizer::instance().switch_to("");
    return;
  }
  // Advanced view without auto-selection options: nothing selected, and starting says so.
  EXPECT_EQ(window.RowImage(0), 0);
  platform::ui::set_script({"ok"});
  window.StartUpdate();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Unable to perform an update since no items have been selected. Please select the items you want to retrieve.");
  window.ToggleRow(1);
  EXPECT_EQ(window.RowImage(1), 1);
  window.DeselectAll();
  EXPECT_EQ(window.RowImage(1), 0);
  window.SelectNew();
  EXPECT_EQ(window.RowImage(0) + window.RowImage(1), 2);
  // Type column: sorted, then sorting off.
  window.ShowDescription(1);
  screenshot(window, "update-advanced.png");
  window.SortByColumn(1);
  EXPECT_EQ(window.lstvMain->topLevelItem(0)->text(1).toStdString(), "PLUG");
  EXPECT_EQ(window.SortColumn(), 1);
  window.SortByColumn(1);
  EXPECT_EQ(window.SortColumn(), -1);
  window.ShowDescription(0);
  EXPECT_EQ(window.mmoDescription->toPlainText().toStdString(), "Second (B.tnp)");
  window.ShowDescription(-1);
  EXPECT_EQ(window.mmoDescription->toPlainText().toStdString(), "");
}

}  // namespace
