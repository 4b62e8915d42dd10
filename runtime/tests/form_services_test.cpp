// Form services: window placements, titles and font, the executer's start kinds, the news
// between programs, and the logfile viewer.
#include "common/tnpTools.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_machine.h"
#include "platform/ui/tests/qt_app.h"
#include "runtime/LogFileViewWindowUnit.h"
#include "runtime/TNXExecuter.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXSysEvents.h"
#include "testsupport/fake_global_options.h"
#include "runtime/tnpRuntime_Strings.h"
#include "platform/ui/localizer.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using platform::com::ComPtr;
using testsupport::FakeGlobalOptions;

namespace {

constexpr const char* kBasePath = "Software\\Velmora Systems\\Tarnix Pro";

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    platform::testing::qt_app();
    platform::reg_reset_cache();
    options_ = platform::com::make_object<FakeGlobalOptions>();
    options_->texts["RegistryBasePath"] = kBasePath;
  }
  ~MachineTest() override { platform::reg_reset_cache(); }
  std::string Section() const { return std::string(kBasePath) + "\\Window Locations\\" + tnpGetEXEName(); }
  void Store(const std::string& name, const std::string& value) {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, Section(), platform::kKeyAllAccess, key), 0u);
    ASSERT_EQ(platform::reg_set_value(key, name, platform::RegValue::from_string(value)), 0u);
  }
  std::optional<std::string> Stored(const std::string& name) {
    platform::RegKey key;
    if (platform::reg_open_key(platform::HKEY_CURRENT_USER, Section(), platform::kKeyRead, key) != 0) return std::nullopt;
    platform::RegValue v;
    if (platform::reg_query_value(key, name, v) != 0) return std::nullopt;
    EXPECT_EQ(v.type, platform::kRegSz);
    return v.as_string();
  }
  testsupport::TempMachine machine_;
  ComPtr<FakeGlobalOptions> options_;
};

ComPtr<tnpSettings::IGlobalOptions> as_options(const ComPtr<FakeGlobalOptions>& fake) {
  return ComPtr<tnpSettings::IGlobalOptions>(fake);
}

TEST(Placement, StoredValuesDecide) {
  struct Case { TNXStoredPlacement stored; bool maximize; bool move; int left, top; std::optional<int> height, width; };
  const Case cases[] = {
      {{}, false, true, 10, 10, {}, {}},                                // nothing stored
      {{1, -5, 30, 0, 640}, false, true, 10, 30, {}, 640},              // left not above 0
      {{2, 50, 50, 300, 300}, false, false, 10, 10, {}, {}},            // saved minimized
      {{3, 50, 50, 300, 300}, true, false, 10, 10, {}, {}},
      {{7, 50, 50, 300, 300}, false, false, 10, 10, {}, {}},
  };
  for (const Case& c : cases) {
    const TNXPlacementAction a = TNXPlacementFromStored(c.stored);
    EXPECT_EQ(a.maximize, c.maximize);
    EXPECT_EQ(a.move, c.move);
    if (a.move) {
      EXPECT_EQ(a.left, c.left);
      EXPECT_EQ(a.top, c.top);
      EXPECT_EQ(a.height, c.height);
      EXPECT_EQ(a.width, c.width);
    }
  }
}

TEST_F(MachineTest, PlacementIsStoredAndRestoredThroughTheRegistry) {
  {
    QWidget form;
    form.setObjectName("frmMain");
    form.setGeometry(120, 80, 500, 400);
    TTNXFormCtrl ctrl(&form, as_options(options_));
    ctrl.SaveFormPlacement();
  }
  EXPECT_EQ(Stored("frmMain Mode"), "1");
  EXPECT_EQ(Stored("frmMain Width"), "500");
  EXPECT_EQ(Stored("frmMain Height"), "400");
  EXPECT_TRUE(Stored("frmMain Left").has_value());
  {
    QWidget form;
    form.setObjectName("frmMain");
    form.resize(200, 100);
    TTNXFormCtrl ctrl(&form, as_options(options_));
    ctrl.Loaded();
    EXPECT_EQ(form.size(), QSize(500, 400));
    EXPECT_EQ(std::to_string(form.x()), *Stored("frmMain Left"));
    // Saving while maximized writes only the mode; the last normal placement stays.
    form.setWindowState(Qt::WindowMaximized);
    ctrl.SaveFormPlacement();
  }
  EXPECT_EQ(Stored("frmMain Mode"), "3");
  EXPECT_EQ(Stored("frmMain Width"), "500");
  {
    QWidget form;
    form.setObjectName("frmMain");
    TTNXFormCtrl ctrl(&form, as_options(options_));
    ctrl.Loaded();
    EXPECT_TRUE(form.windowState().testFlag(Qt::WindowMaximized));
  }
}

TEST_F(MachineTest, PlacementEdgeValues) {
  Store("frmA Mode", "1");
  Store("frmA Left", "-5");
  Store("frmA Top", "abc");  // not a number: as missing
  Store("frmA Width", "333");
  QWidget form;
  form.setObjectName("frmA");
  form.resize(200, 150);
  TTNXFormCtrl ctrl(&form, as_options(options_));
  ctrl.LoadFormPlacement();
  EXPECT_EQ(form.pos(), QPoint(10, 10));
  EXPECT_EQ(form.size(), QSize(333, 150));

  Store("frmB Mode", "2");
  Store("frmB Left", "400");
  QWidget minimized;
  minimized.setObjectName("frmB");
  minimized.move(77, 66);
  TTNXFormCtrl ctrl_b(&minimized, as_options(options_));
  ctrl_b.LoadFormPlacement();
  EXPECT_EQ(minimized.pos(), QPoint(77, 66));

  // LoadWindowSize false: the form keeps its place.
  QWidget kept;
  kept.setObjectName("frmA");
  kept.move(55, 44);
  TTNXFormCtrl ctrl_c(&kept, as_options(options_));
  ctrl_c.SetLoadWindowSize(false);
  ctrl_c.Loaded();
  EXPECT_EQ(kept.pos(), QPoint(55, 44));
}

TEST_F(MachineTest, WithoutOptionsNothingIsStored) {
  QWidget form;
  form.setObjectName("frmMain");
  TTNXFormCtrl ctrl(&form, nullptr);
  EXPECT_EQ(ctrl.WindowLocationsKey(), "");
  ctrl.SaveFormPlacement();
  platform::RegKey key;
  EXPECT_NE(platform::reg_open_key(platform::HKEY_CURRENT_USER, "Window Locations", platform::kKeyRead, key), 0u);
  options_->fail_base_path = true;
  TTNXFormCtrl failing(&form, as_options(options_));
  EXPECT_EQ(failing.WindowLocationsKey(), "");
}

TEST_F(MachineTest, FontAndTitles) {
  options_->texts["DefaultUIFontName"] = "DejaVu Sans";
  options_->numbers["DefaultUIFontSize"] = 13;
  QWidget form;
  form.setWindowTitle("Options - $appname1");
  TTNXFormCtrl ctrl(&form, as_options(options_));
  ctrl.SetReconfigureFont(true);
  EXPECT_EQ(form.font().family(), "DejaVu Sans");
  EXPECT_EQ(form.font().pointSize(), 13);
  ctrl.SetLoadWindowSize(false);
  ctrl.SetShowFormTitleAsAppTitle(true);
  ctrl.Loaded();
  EXPECT_EQ(form.windowTitle().toStdString(), tnpTranslateAppNameString("Options - $appname1"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), form.windowTitle());
  // The two title properties never both stay true.
  ctrl.SetShowAppTitleAsFormTitle(true);
  EXPECT_TRUE(ctrl.ShowAppTitleAsFormTitle());
  EXPECT_FALSE(ctrl.ShowFormTitleAsAppTitle());
  ctrl.SetShowFormTitleAsAppTitle(true);
  EXPECT_FALSE(ctrl.ShowAppTitleAsFormTitle());
  // No options object: the font stays.
  QWidget other;
  const QFont before = other.font();
  TTNXFormCtrl bare(&other, nullptr);
  bare.SetReconfigureFont(true);
  EXPECT_EQ(other.font(), before);
}

// The settings library's resolver for the tests: a start kind names a program, a suite switch
// names its start kind.
class FakeExecuter : public platform::com::Object<tnpSettings::IExecuterImpl> {
 public:
  std::int32_t get_ExecType() override { return type_; }
  void put_ExecType(std::int32_t v) override {
    type_ = v;
    command_ = v == 0 ? "" : "C:\\Program Files\\Tarnix Pro\\bin\\prog" + std::to_string(v) + ".exe";
    parameter_ = v == 0x2000002 ? "/CONFIG_PROGRAMS" : (v == 0x40 ? "/INFO_STATISTICS" : "/DO_START");
    puts.push_back(v);
  }
  std::string get_CommandLine() override { return command_; }
  void put_CommandLine(const std::string& v) override { command_ = v; }
  std::string get_Parameter1() override { return parameter_; }
  void put_Parameter1(const std::string& v) override {
    if (v == "/CONFIG_PROGRAMS") put_ExecType(0x2000002);
    else if (v == "/INFO_STATISTICS") put_ExecType(0x40);
    else {
      type_ = 0;
      parameter_ = v;
    }
  }
  std::vector<std::int32_t> puts;

 private:
  std::int32_t type_ = 0;
  std::string command_, parameter_;
};

TEST(Executer, StartKindsMapOneToOne) {
  using namespace tnpSettings;
  EXPECT_EQ(TNXExecuterTypeToExecuteEnum(xexecInfoTips), execInfoTips);
  EXPECT_EQ(TNXExecuterTypeToExecuteEnum(xexecInfoStats), 0x40);
  EXPECT_EQ(TNXExecuterTypeToExecuteEnum(xexecAutoUpdate_UsingStart), 0x800000);
  EXPECT_EQ(TNXExecuterTypeToExecuteEnum(xexecBartPEEnabler), 0x2000007);
  std::set<std::int32_t> seen;
  for (int k = 0; k < kTNXExecuterTypeCount; ++k) {
    const auto type = static_cast<TTNXExecuterType>(k);
    const ExecuteEnum value = TNXExecuterTypeToExecuteEnum(type);
    EXPECT_TRUE(seen.insert(value).second) << k;
    EXPECT_EQ(TNXExecuteEnumToExecuterType(value), type) << k;
  }
  EXPECT_FALSE(TNXExecuteEnumToExecuterType(3).has_value());
}

TEST(Executer, SettersAskTheResolver) {
  auto fake = platform::com::make_object<FakeExecuter>();
  TTNXExecuter executer{ComPtr<tnpSettings::IExecuter>(fake)};
  executer.SetExecuteType(xexecInfoStats);
  EXPECT_EQ(fake->puts.back(), 0x40);
  EXPECT_EQ(executer.CMDLine(), "C:\\Program Files\\Tarnix Pro\\bin\\prog64.exe");
  EXPECT_EQ(executer.Param(), "/INFO_STATISTICS");
  executer.SetParam("/CONFIG_PROGRAMS");
  EXPECT_EQ(executer.ExecuteType(), xexecConfigPrograms);
  EXPECT_EQ(executer.Param(), "/CONFIG_PROGRAMS");
  executer.SetParam("C:\\some\\file.txt");
  EXPECT_EQ(executer.ExecuteType(), xexecNoTarnixApp);
  EXPECT_EQ(executer.Param(), "C:\\some\\file.txt");
  EXPECT_EQ(executer.CMDLine(), "C:\\Program Files\\Tarnix Pro\\bin\\prog33554434.exe");  // unchanged
}

TEST(Executer, NoResolverFailsConstruction) {
  EXPECT_THROW(TTNXExecuter(ComPtr<tnpSettings::IExecuter>()), std::exception);
}

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::qt_app();
    runtime_dir_ = machine_.outside() / "run";
    std::filesystem::create_directories(runtime_dir_);
    std::filesystem::permissions(runtime_dir_, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    setenv("TNP_MACHINE", machine_.root().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TNP_MACHINE");
  }
  // Pumps the event loop until the peer printed `line` (true) or time ran out.
  static bool WaitFor(QProcess& peer, std::vector<std::string>& lines, const std::string& line) {
    for (int i = 0; i < 250; ++i) {
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      QTest::qWait(20);
      while (peer.canReadLine()) lines.push_back(peer.readLine().trimmed().toStdString());
    }
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  testsupport::TempMachine machine_;
  std::filesystem::path runtime_dir_;
};

TEST_F(PeerTest, BroadcastReachesTheOtherProgramAndNotTheSender) {
  TTNXSysEvents events;
  ASSERT_TRUE(events.Connected());
  EXPECT_NE(events.NewItemMessage(), 0u);
  EXPECT_NE(events.ConfigChangeMessage(), events.NewItemMessage());
  int config = 0, new_items = 0;
  events.OnConfigChange = [&](TTNXSysEvents*) { ++config; };
  events.OnNewItemInstalled = [&](TTNXSysEvents*) { ++new_items; };

  QProcess peer;
  peer.start(TNP_SYSEVENTS_PEER, {});
  ASSERT_TRUE(peer.waitForStarted(5000));
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitFor(peer, lines, "ready"));

  events.ExecConfigChange();
  ASSERT_TRUE(WaitFor(peer, lines, "config"));
  QTest::qWait(100);
  EXPECT_EQ(config, 0);  // our own broadcast is no news

  events.ExecNewItemInstalled();
  ASSERT_TRUE(WaitFor(peer, lines, "newitem"));

  // The peer's broadcast reaches us, and not the peer itself as news.
  lines.clear();
  peer.write("config\n");
  ASSERT_TRUE(WaitFor(peer, lines, "sent config"));
  for (int i = 0; i < 100 && config == 0; ++i) QTest::qWait(20);
  EXPECT_EQ(config, 1);
  QTest::qWait(100);
  while (peer.canReadLine()) lines.push_back(peer.readLine().trimmed().toStdString());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "config"), 0);
  // A second broadcast from the same program is news again.
  peer.write("config\n");
  for (int i = 0; i < 100 && config < 2; ++i) QTest::qWait(20);
  EXPECT_EQ(config, 2);
  EXPECT_EQ(new_items, 0);

  // WM_WININICHANGE from anyone, the sender included, reaches the windows.
  std::vector<std::string> sections;
  events.OnSettingChange = [&](TTNXSysEvents*, const std::string& s) { sections.push_back(s); };
  auto bus = platform::MessageBus::open();
  ASSERT_TRUE(bus);
  ASSERT_TRUE(bus->broadcast(platform::kWmWinIniChange, 0, 0, "Environment"));
  ASSERT_TRUE(WaitFor(peer, lines, "setting Environment"));
  for (int i = 0; i < 100 && sections.empty(); ++i) QTest::qWait(20);
  EXPECT_EQ(sections, (std::vector<std::string>{"Environment"}));

  peer.write("quit\n");
  EXPECT_TRUE(peer.waitForFinished(5000));
}

TEST(SysEvents, OwnMessagesAreToldBySenderId) {
  platform::testing::qt_app();
  testsupport::TempMachine machine;
  const auto run = machine.outside() / "run";
  std::filesystem::create_directories(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  TTNXSysEvents events;
  int config = 0;
  events.OnConfigChange = [&](TTNXSysEvents*) { ++config; };
  platform::BusMessage own{events.ConfigChangeMessage(), 0, 0, "", events.EndpointId(), 1};
  platform::BusMessage other{events.ConfigChangeMessage(), 0, 0, "", "another", 2};
  events.Dispatch(own);
  events.Dispatch(own);  // not only the first echo: every own message is ignored
  EXPECT_EQ(config, 0);
  events.Dispatch(other);
  EXPECT_EQ(config, 1);
  unsetenv("XDG_RUNTIME_DIR");
}

class LogViewTest : public MachineTest {
 protected:
  void SetUp() override {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine_.root().c_str(), 1);
    tnpResetToolsState();
    testsupport::TempMachine::write(machine_.c() / "Program Files" / "Tarnix Pro" / "cfg" / "system.cfg",
                                          "LogFile_Current=tnp.log\r\n");
    std::filesystem::create_directories(machine_.c() / "logs");
    options_->texts["LogfileDir"] = "C:\\logs\\";
  }
  void TearDown() override {
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
  }
};

TEST_F(LogViewTest, ReadsTheLogfileAtEveryActivation) {
  TLogfileViewWindow window(TLogfileViewWindow::Variant::Info);
  window.CreateOptions = [this] { return as_options(options_); };
  EXPECT_EQ(window.size(), QSize(766, 496));
  EXPECT_EQ(window.mmo()->isReadOnly(), true);
  window.FormActivate();
  EXPECT_EQ(window.mmo()->toPlainText().toStdString(), "File <C:\\logs\\tnp.log> not found or open error!");
  testsupport::TempMachine::write(machine_.c() / "logs" / "tnp.log", "first entry\r\n");
  window.FormActivate();
  EXPECT_EQ(window.mmo()->toPlainText().toStdString(), "first entry\n");
  EXPECT_EQ(window.grpMain()->title().toStdString(), "C:\\logs\\tnp.log");

  TLogfileViewWindow update(TLogfileViewWindow::Variant::Update);
  EXPECT_EQ(update.size(), QSize(800, 536));
  EXPECT_EQ(update.windowTitle(), "Automatic Updates Logfile");
  EXPECT_EQ(update.grpMain()->title(), " Logfile ");
}

}  // namespace

namespace {

TEST(RuntimeTexts, GermanFileCoversTheTexts) {
  platform::testing::qt_app();
  auto& localizer = platform::ui::Localizer::instance();
  localizer.reset();
  localizer.set_folder(TNP_SOURCE_DIR "/runtime/install/lang");
  localizer.init();
  localizer.switch_to("DE");
  EXPECT_EQ(tnpRuntimeStr(rsNoPluginLoaded), " (Kein Plug-in geladen) ");
  EXPECT_EQ(tnpRuntimeStr(rsPluginDisabled), "(Deaktiviert) ");
  EXPECT_EQ(tnpRuntimeStr(rsLogNotFound), "Datei <%1> nicht gefunden oder Fehler beim Öffnen!");
  {
    TLogfileViewWindow window(TLogfileViewWindow::Variant::Info);
    EXPECT_EQ(window.grpMain()->title(), " Logdatei ");
  }
  localizer.switch_to("");
  EXPECT_EQ(tnpRuntimeStr(rsNoPluginLoaded), " (No Plug-in loaded) ");
  localizer.reset();
}

}  // namespace
