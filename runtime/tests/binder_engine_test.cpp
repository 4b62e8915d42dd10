// The binder with the engine's own plugin object: plugin files of a machine of their own, their
// script run by the script host, the values shown after initialising and written back on apply.
#include "engine/Plugin.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/registry/registry.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"
#include "runtime/TNX3DlgHelper.h"
#include "testsupport/fake_global_options.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using platform::com::ComPtr;

constexpr const char* kResultKey = "Software\\RuntimeFixture";

// A plugin of the kind with its header lines and body.
std::string PluginFile(int type, int count, const std::string& extra_header, const std::string& body) {
  return "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"" + std::to_string(type) +
         "\"\r\n\"COUNT\"=\"" + std::to_string(count) + "\"\r\n\"NAME\"=\"Kind " + std::to_string(type) +
         "\"\r\n\"UIPATH\"=\"\\Fixture\\\"\r\n\"LANGUAGE\"=\"VBScript\"\r\n\"TEXT 1\"=\"First\"\r\n"
         "\"TEXT 2\"=\"Second\"\r\n\"TEXT 3\"=\"Third\"\r\n\"DESCRIPTION 1\"=\"Fixture of kind " +
         std::to_string(type) + "\"\r\n" + extra_header + "\r\n" + body;
}

// Apply writes elements 1 and 2 and both arguments into the result value.
const std::string kApplyElements =
    "Sub Plugin_Apply(Para1, Para2)\r\n"
    "  RegWriteValue \"HKCU\\Software\\RuntimeFixture\\result\", CStr(GetUIElement(1)) & \"|\" & "
    "CStr(GetUIElement(2)) & \"|\" & Para1 & \"|\" & Para2, 1\r\n"
    "End Sub\r\n";

class BinderEngineTest : public ::testing::Test {
 public:  // the cases' lambdas reach the fixture
  BinderEngineTest() {
    platform::testing::qt_app();
    machine_.MakeFolder("C:\\Logs");
    machine_.MakeFolder("C:\\Backup");
    machine_.MakeFolder("C:\\Plugins");
    options_.data->LogfileDir = "C:\\Logs\\";
    pluginOptions_->texts["PluginDir"] = "C:\\Plugins\\";
    pluginOptions_->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    pluginOptions_->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    pluginOptions_->texts["BackupDir"] = "C:\\Backup\\";
    SetPluginScriptTimeout(2000);
    platform::ui::set_script({});
    plugin_ = platform::com::make_object<TPlugin>(pluginOptions_);
    helper_.SetTnx3Dlg(&panel_);
    helper_.SetApplyButton(&apply_);
    helper_.BoundPlugin = ComPtr<tnpEngine::IPlugin>(plugin_);
    helper_.OnLoadError = [this](TTNX3DlgHelper*, const std::string& e) { errors_.push_back(e); };
    helper_.OnApplyError = [this](TTNX3DlgHelper*, const std::string& e) { errors_.push_back(e); };
  }
  ~BinderEngineTest() override {
    helper_.BoundPlugin.reset();
    plugin_.reset();
    SetPluginScriptTimeout(40000);
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }
  std::string Write(const std::string& name, const std::string& text) {
    machine_.Write("C:\\Plugins\\" + name, text);
    return "C:\\Plugins\\" + name;
  }
  static std::string Result() {
    platform::RegKey key;
    if (platform::reg_open_key(platform::HKEY_CURRENT_USER, kResultKey, platform::kKeyRead, key) != 0) return "(none)";
    platform::RegValue v;
    if (platform::reg_query_value(key, "result", v) != 0) return "(none)";
    return v.as_string();
  }
  template <class W>
  W* Element(int n) {
    return qobject_cast<W*>(panel_.ItemControls().at(n - 1));
  }

  struct App {
    App() { platform::testing::qt_app(); }
  } app_;
  engine_test::TestMachine machine_;
  engine_test::InstalledOptions options_;
  ComPtr<testsupport::FakeGlobalOptions> pluginOptions_ = platform::com::make_object<testsupport::FakeGlobalOptions>();
  ComPtr<TPlugin> plugin_;
  TTnx3Dlg panel_;
  QPushButton apply_;
  TTNX3DlgHelper helper_;
  std::vector<std::string> errors_;
};

TEST_F(BinderEngineTest, EveryKindShowsAndWritesBack) {
  struct Case {
    int type, count;
    std::string init;                         // body of Plugin_Initialize
    std::function<void(BinderEngineTest&)> user;  // what the user does; ends with the apply
    std::string result;
    ItemStyles style;
  };
  auto apply = [](BinderEngineTest& t) { t.apply_.click(); };
  const Case cases[] = {
      {1, 2, "SetUIElement 1, \"old\"\r\nSetUIElement 2, \"two\"",
       [&](BinderEngineTest& t) {
         EXPECT_EQ(t.Element<QLineEdit>(1)->text(), "old");
         t.Element<QLineEdit>(1)->setText("new text");
         apply(t);
       },
       "new text|two|0|0", isEditBox},
      {2, 1, "SetUIElement 1, 42",
       [&](BinderEngineTest& t) {
         EXPECT_EQ(t.Element<QLineEdit>(1)->text(), "42");
         t.Element<QLineEdit>(1)->setText("17");
         apply(t);
       },
       "17||0|0", isIntEditBox},
      {3, 1, "SetUIElement 1, \"C:\\a.txt\"",
       [&](BinderEngineTest& t) {
         EXPECT_EQ(t.panel_.FileFilter()[0], "Text files|*.txt");
         EXPECT_EQ(t.Element<QLineEdit>(1)->text(), "C:\\a.txt");
         apply(t);
       },
       "C:\\a.txt||0|0", isFileEditBox},
      {4, 1, "SetUIElement 1, \"C:\\windows\"",
       [&](BinderEngineTest& t) {
         t.Element<QLineEdit>(1)->setText("C:\\temp");
         apply(t);
       },
       "C:\\temp||0|0", isPathEditBox},
      {5, 2, "",
       [&](BinderEngineTest& t) {
         EXPECT_FALSE(t.apply_.isEnabled());
         t.Element<QPushButton>(2)->click();  // applies at once
       },
       "0|0|2|0", isButton},
      {6, 2, "SetUIElement 2, True",
       [&](BinderEngineTest& t) {
         EXPECT_FALSE(t.Element<QCheckBox>(1)->isChecked());
         EXPECT_TRUE(t.Element<QCheckBox>(2)->isChecked());
         t.Element<QCheckBox>(1)->click();
         apply(t);
       },
       "True|True|0|0", isCheckBox},
      {7, 3, "SetUIElement 3, True",
       [&](BinderEngineTest& t) {
         EXPECT_TRUE(t.Element<QRadioButton>(3)->isChecked());
         t.Element<QRadioButton>(2)->click();
         apply(t);
       },
       "False|True|0|0", isRadioGroup},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string extra = c.type == 3 ? "\"DATA 1\"=\"Text files|*.txt\"\r\n" : "";
    const std::string body = "Sub Plugin_Initialize()\r\n" + c.init + "\r\nEnd Sub\r\n" + kApplyElements +
                             "Sub Plugin_Terminate()\r\nEnd Sub\r\n";
    const std::string path = Write("kind" + std::to_string(++n) + ".tnp", PluginFile(c.type, c.count, extra, body));
    helper_.Load(path);
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(panel_.ItemStyle(), c.style);
    EXPECT_EQ(panel_.Caption(), " Kind " + std::to_string(c.type) + " ");
    EXPECT_TRUE(helper_.PluginReady());
    c.user(*this);
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(Result(), c.result);
  }
}

TEST_F(BinderEngineTest, ListPluginsWithFiveHundredTwelveValues) {
  const std::string list = Write(
      "list.tnp", PluginFile(8, 1, "",
                             "Sub Plugin_Initialize()\r\n"
                             "  For i = 1 To 512\r\n    SetUIElement i, \"value \" & (1000 - i)\r\n  Next\r\n"
                             "End Sub\r\n"
                             "Sub Plugin_Apply(Para1, Para2)\r\n"
                             "  RegWriteValue \"HKCU\\Software\\RuntimeFixture\\result\", Para1 & \"|\" & Para2 & "
                             "\"|\" & GetUIElement(Para2), 1\r\n"
                             "End Sub\r\nSub Plugin_Terminate()\r\nEnd Sub\r\n"));
  helper_.Load(list);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(panel_.GetListBoxCount(), 512);
  EXPECT_EQ(platform::com::to_string(panel_.GetData(1)), "value 488");  // sorted: position 512 first
  panel_.SetListBoxSelectedItem(0);
  Element<QPushButton>(1)->click();  // the button beneath the list applies at once
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Result(), "1|512|value 488");

  const std::string checks = Write(
      "checks.tnp", PluginFile(9, 1, "",
                               "Sub Plugin_Initialize()\r\n"
                               "  SetUIElement 1, \"x\"\r\n  SetUIElementEx 1, True\r\n"
                               "  SetUIElement 2, \"y\"\r\n  SetUIElement 3, \"x\"\r\n"
                               "End Sub\r\n"
                               "Sub Plugin_Apply(Para1, Para2)\r\n"
                               "  RegWriteValue \"HKCU\\Software\\RuntimeFixture\\result\", CStr(GetUIElementEx(1)) & "
                               "\"|\" & CStr(GetUIElementEx(2)) & \"|\" & CStr(GetUIElementEx(3)), 1\r\n"
                               "End Sub\r\nSub Plugin_Terminate()\r\nEnd Sub\r\n"));
  helper_.Load(checks);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(panel_.GetListBoxCount(), 3);
  // Rows "x", "x", "y": each x stands for its own position.
  for (int row = 0; row < 3; ++row) {
    const int position = panel_.GetListBoxItemPosition(row);
    if (position == 1) { EXPECT_TRUE(panel_.GetListBoxItemChecked(row)); }
    panel_.SetDataEx(row + 1, position != 1);
  }
  apply_.click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Result(), "False|True|True");
}

TEST_F(BinderEngineTest, ScriptErrorsReachTheDisplay) {
  const std::string bad = Write("bad.tnp", PluginFile(1, 1, "",
                                                      "Sub Plugin_Initialize()\r\nEnd Sub\r\n"
                                                      "Sub Plugin_Apply(Para1, Para2)\r\n  x = 1 / 0\r\nEnd Sub\r\n"
                                                      "Sub Plugin_Terminate()\r\nEnd Sub\r\n"));
  helper_.Load(bad);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  apply_.click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Kind 1"), std::string::npos) << errors_[0];
  EXPECT_FALSE(panel_.ItemsVisible());
  helper_.Load("C:\\Plugins\\missing.tnp");
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_NE(errors_[1].find("missing.tnp"), std::string::npos) << errors_[1];
  EXPECT_EQ(panel_.Caption(), " (No Plug-in loaded) ");
}

}  // namespace
