// The dialog binder between a plugin object and the panel.
#include "platform/ui/tests/qt_app.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXUrlLabel.h"
#include "runtime/tests/fake_plugin.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::com::ComPtr;
using platform::com::Variant;
using runtime_testing::FakePlugin;
using runtime_testing::FakePluginFile;
using namespace tnpEngine;

namespace {

class BinderTest : public ::testing::Test {
 protected:
  BinderTest() {
    plugin_ = platform::com::make_object<FakePlugin>();
    helper_.SetTnx3Dlg(&panel_);
    helper_.SetTnxDescription(&description_);
    helper_.SetApplyButton(&apply_);
    helper_.SetApplyURLLabel(&apply_label_);
    helper_.BoundPlugin = ComPtr<IPlugin>(plugin_);
    helper_.OnLoadError = [this](TTNX3DlgHelper*, const std::string& e) { log_.push_back("load error: " + e); };
    helper_.OnApplyError = [this](TTNX3DlgHelper*, const std::string& e) { log_.push_back("apply error: " + e); };
    helper_.OnAfterLoad = [this](TTNX3DlgHelper*) { log_.push_back("after load"); };
    helper_.OnAfterApply = [this](TTNX3DlgHelper*) { log_.push_back("after apply"); };
    helper_.OnAfterDataChange = [this](TTNX3DlgHelper*) { log_.push_back("data change"); };
    helper_.OnAfterUserInput = [this](TTNX3DlgHelper*) { log_.push_back("user input"); };
  }
  FakePluginFile& File(const std::string& name, PluginTypeEnum type, int count) {
    FakePluginFile& f = plugin_->files[FakePlugin::upper(name)];
    f.name = "Plugin " + name;
    f.type = type;
    f.count = count;
    f.texts = {"First", "Second", "Third", "Fourth", "Fifth"};
    return f;
  }
  template <class W>
  W* Element(int n) {
    return qobject_cast<W*>(panel_.ItemControls().at(n - 1));
  }

  struct App {
    App() { platform::testing::qt_app(); }
  } app_;
  TTnx3Dlg panel_;
  TTNXItemDescription description_;
  QPushButton apply_;
  TTNXUrlLabel apply_label_;
  TTNX3DlgHelper helper_;
  ComPtr<FakePlugin> plugin_;
  std::vector<std::string> log_;
};

TEST_F(BinderTest, PanelIsConfigured) {
  EXPECT_EQ(panel_.size(), QSize(392, 182));
  EXPECT_EQ(panel_.EditWidth(), 220);
  EXPECT_EQ(panel_.ItemSpacing(), 31);
  EXPECT_TRUE(panel_.ListBoxSorted());
}

TEST_F(BinderTest, EveryKindIsBuiltFromTheHeader) {
  struct Case { PluginTypeEnum type; ItemStyles style; int count; int controls; int button_width; };
  const Case cases[] = {
      {ptypeEditAll, isEditBox, 2, 2, 100},       {ptypeEditNumber, isIntEditBox, 3, 3, 100},
      {ptypeEditFile, isFileEditBox, 1, 1, 100},  {ptypeEditFolder, isPathEditBox, 2, 2, 100},
      {ptypeButton, isButton, 3, 3, 369},         {ptypeCheckbox, isCheckBox, 4, 4, 100},
      {ptypeRadioButton, isRadioGroup, 3, 3, 100}, {ptypeListbox, isListBox, 2, 2, 115},
      {ptypeCheckedListbox, isCheckListBox, 1, 0, 100},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "kind" + std::to_string(++i) + ".tnp";
    FakePluginFile& f = File(name, c.type, c.count);
    f.descriptions = {"About this plugin.", "See http://example.com/help"};
    f.data = {"Text files|*.txt", "INI|*.ini", "", "", ""};
    const bool boolean = c.type == ptypeCheckbox || c.type == ptypeRadioButton;
    f.on_init = [boolean](FakePlugin& p) {
      p.values[1] = Variant::from_string("1");
      p.values[2] = boolean ? Variant::from_bool(false) : Variant::from_string("two");
    };
    panel_.SetButtonWidth(100);
    helper_.Load(name);
    SCOPED_TRACE(name);
    ASSERT_EQ(log_.back(), "after load");
    EXPECT_EQ(panel_.ItemStyle(), c.style);
    EXPECT_EQ(static_cast<int>(panel_.ItemControls().size()), c.controls);
    EXPECT_EQ(panel_.Caption(), " Plugin " + name + " ");
    EXPECT_EQ(panel_.ButtonWidth(), c.button_width);
    EXPECT_EQ(description_.Text(), "About this plugin.\r\n\r\nSee http://example.com/help");
    EXPECT_TRUE(helper_.PluginReady());
    EXPECT_TRUE(panel_.ItemsVisible());
    switch (c.style) {
      case isCheckBox:
        EXPECT_EQ(Element<QCheckBox>(2)->text(), "Second");
        EXPECT_TRUE(Element<QCheckBox>(1)->isChecked());
        break;
      case isRadioGroup:
        EXPECT_TRUE(Element<QRadioButton>(1)->isChecked());
        break;
      case isEditBox:
      case isIntEditBox:
      case isFileEditBox:
      case isPathEditBox:
        EXPECT_EQ(Element<QLineEdit>(1)->text(), "1");
        if (c.count > 1) { EXPECT_EQ(Element<QLineEdit>(2)->text(), "two"); }
        break;
      case isButton:
        EXPECT_EQ(Element<QPushButton>(3)->text(), "Third");
        EXPECT_FALSE(apply_.isEnabled());
        break;
      case isListBox:
      case isCheckListBox:
        EXPECT_EQ(panel_.GetListBoxCount(), 2);
        break;
    }
    if (c.style == isFileEditBox) { EXPECT_EQ(panel_.FileFilter()[1], "INI|*.ini"); }
    if (c.style == isListBox) { EXPECT_FALSE(apply_.isEnabled()); }
    if (c.style == isCheckBox) { EXPECT_TRUE(apply_.isEnabled()); }
  }
}

TEST_F(BinderTest, ValuesAreWrittenBackOnApply) {
  FakePluginFile& f = File("edit.tnp", ptypeEditAll, 2);
  std::vector<std::string> seen;
  f.on_apply = [&](FakePlugin& p, int, int) {
    seen = {platform::com::to_string(p.values[1]), platform::com::to_string(p.values[2]),
            platform::com::to_string(p.values[5])};
  };
  helper_.Load("edit.tnp");
  Element<QLineEdit>(2)->setText("typed");
  apply_.click();
  EXPECT_EQ(seen, (std::vector<std::string>{"", "typed", ""}));
  EXPECT_EQ(plugin_->events.back(), "apply 0 0");

  FakePluginFile& c = File("check.tnp", ptypeCheckbox, 2);
  c.on_apply = [&](FakePlugin& p, int, int) {
    seen = {std::to_string(p.values[1].as_bool()), std::to_string(p.values[2].as_bool()),
            std::to_string(p.values[3].as_bool())};
    p.values[1] = Variant::from_bool(true);  // the script changes a value: the panel follows
    p.dirty = true;
  };
  helper_.Load("check.tnp");
  Element<QCheckBox>(2)->setChecked(true);
  helper_.DoApply();
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "0"}));
  EXPECT_TRUE(Element<QCheckBox>(1)->isChecked());
  EXPECT_EQ(log_.back(), "after apply");
  EXPECT_TRUE(helper_.PluginReady());
}

TEST_F(BinderTest, ButtonPluginAppliesAtOnce) {
  FakePluginFile& f = File("buttons.tnp", ptypeButton, 3);
  std::vector<std::string> pushed;
  f.on_apply = [&](FakePlugin& p, int, int) {
    for (int n = 1; n <= 5; ++n) pushed.push_back(platform::com::to_string(p.values[n]));
  };
  helper_.Load("buttons.tnp");
  Element<QPushButton>(2)->click();
  EXPECT_EQ(plugin_->events.back(), "apply 2 0");
  EXPECT_EQ(pushed, std::vector<std::string>(5, "0"));
  EXPECT_FALSE(apply_.isEnabled());
}

TEST_F(BinderTest, ListPluginPassesTheSelectedPosition) {
  FakePluginFile& f = File("list.tnp", ptypeListbox, 1);
  f.on_init = [](FakePlugin& p) {
    p.values[1] = Variant::from_string("b");
    p.values[3] = Variant::from_string("a");
  };
  helper_.Load("list.tnp");
  std::vector<std::string> rows;
  panel_.GetListBoxItems(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(helper_.ListValues().size(), 512u);
  EXPECT_EQ(helper_.ListValues()[1], "");
  panel_.SetListBoxSelectedItem(1);  // b
  helper_.DoApply();
  EXPECT_EQ(plugin_->events.back(), "apply 0 1");
  panel_.SetListBoxSelectedItem(0);  // a
  Element<QPushButton>(1)->click();  // the button beneath the list applies at once
  EXPECT_EQ(plugin_->events.back(), "apply 1 3");
  panel_.SetListBoxSelectedItem(-1);
  helper_.DoApply();
  EXPECT_EQ(plugin_->events.back(), "apply 0 0");
}

TEST_F(BinderTest, ListOfFiveHundredTwelveValues) {
  FakePluginFile& f = File("big.tnp", ptypeCheckedListbox, 1);
  f.on_init = [](FakePlugin& p) {
    for (int i = 1; i <= 512; ++i) {
      p.values[i] = Variant::from_string("entry " + std::to_string(i));
      p.values_ex[i] = i % 2 ? Variant::from_bool(true) : Variant::from_string("0");
    }
  };
  std::vector<bool> applied;
  f.on_apply = [&](FakePlugin& p, int, int) {
    for (int i = 1; i <= 512; ++i) applied.push_back(p.values_ex[i].as_bool());
  };
  helper_.Load("big.tnp");
  ASSERT_EQ(panel_.GetListBoxCount(), 512);
  panel_.SetDataEx(1, false);  // "entry 1" sorts first
  helper_.DoApply();
  ASSERT_EQ(applied.size(), 512u);
  EXPECT_FALSE(applied[0]);
  EXPECT_FALSE(applied[1]);
  EXPECT_TRUE(applied[2]);
  EXPECT_TRUE(applied[510]);
  EXPECT_FALSE(applied[511]);
}

TEST_F(BinderTest, EqualTextsKeepTheirOwnPositions) {
  FakePluginFile& f = File("dupes.tnp", ptypeCheckedListbox, 1);
  f.on_init = [](FakePlugin& p) {
    p.values[2] = Variant::from_string("same");
    p.values[5] = Variant::from_string("Same");
    p.values_ex[5] = Variant::from_string("1");
  };
  std::map<int, bool> applied;
  f.on_apply = [&](FakePlugin& p, int, int) {
    applied = {{2, p.values_ex[2].as_bool()}, {5, p.values_ex[5].as_bool()}};
  };
  helper_.Load("dupes.tnp");
  ASSERT_EQ(panel_.GetListBoxCount(), 2);
  int row_of_5 = panel_.GetListBoxItemPosition(0) == 5 ? 0 : 1;
  panel_.SetDataEx(row_of_5 + 1, false);
  panel_.SetDataEx(2 - row_of_5, true);
  helper_.DoApply();
  EXPECT_EQ(applied, (std::map<int, bool>{{2, true}, {5, false}}));
}

TEST_F(BinderTest, LoadingTheShownFileAgainDoesNothing) {
  File("same.tnp", ptypeCheckbox, 1);
  helper_.Load("same.tnp");
  const auto events = plugin_->events;
  log_.clear();
  helper_.Load("SAME.TNP");
  EXPECT_EQ(plugin_->events, events);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(helper_.PluginReady());
}

TEST_F(BinderTest, FailedLoadShowsTheError) {
  File("good.tnp", ptypeCheckbox, 2);
  helper_.Load("good.tnp");
  log_.clear();
  helper_.Load("missing.tnp");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "load error: Plugin file <missing.tnp> not found!");
  EXPECT_EQ(panel_.Caption(), " (No Plug-in loaded) ");
  EXPECT_FALSE(panel_.ItemsVisible());
  EXPECT_FALSE(apply_.isEnabled());
  EXPECT_EQ(description_.Text(), "Plugin file <missing.tnp> not found!");
  // The plugin shown before was unloaded first.
  EXPECT_NE(std::find(plugin_->events.begin(), plugin_->events.end(), "unload"), plugin_->events.end());
  // A file that failed loads again (no "shown already").
  plugin_->files["MISSING.TNP"] = plugin_->files["GOOD.TNP"];
  helper_.Load("missing.tnp");
  EXPECT_EQ(log_.back(), "after load");
}

TEST_F(BinderTest, DisabledAndDangerousDisplays) {
  FakePluginFile& f = File("off.tnp", ptypeCheckbox, 2);
  f.disabled = true;
  f.warning = "Careful!";
  helper_.Load("off.tnp");
  EXPECT_EQ(panel_.Caption(), " Plugin off.tnp (Disabled) ");
  EXPECT_FALSE(panel_.Enabled());
  EXPECT_FALSE(Element<QCheckBox>(1)->isEnabled());
  EXPECT_FALSE(apply_.isEnabled());
  EXPECT_EQ(panel_.Color(), QColor(255, 153, 0));
  EXPECT_EQ(panel_.palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_TRUE(helper_.PluginReady());  // set at the end of every successful load
  File("on.tnp", ptypeCheckbox, 1);
  helper_.Load("on.tnp");
  EXPECT_EQ(panel_.Color(), QApplication::palette().color(QPalette::Button));
  EXPECT_TRUE(panel_.Enabled());
}

TEST_F(BinderTest, ApplyFailureShowsTheError) {
  FakePluginFile& f = File("bad.tnp", ptypeEditAll, 1);
  f.on_apply = [](FakePlugin&, int, int) { throw std::runtime_error("Script error in Plugin_Apply"); };
  helper_.Load("bad.tnp");
  helper_.DoApply();
  EXPECT_EQ(log_.back(), "apply error: Script error in Plugin_Apply");
  EXPECT_EQ(description_.Text(), "Script error in Plugin_Apply");
  EXPECT_FALSE(panel_.ItemsVisible());
  EXPECT_FALSE(helper_.PluginReady());
}

TEST_F(BinderTest, ElementEventsDuringLoadAndUnload) {
  FakePluginFile& f = File("events.tnp", ptypeCheckbox, 2);
  f.on_init = [](FakePlugin& p) { p.values[1] = Variant::from_bool(true); };
  helper_.Load("events.tnp");
  // The value shown during the load is a change, but no user input.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "data change"), 1);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "user input"), 0);
  log_.clear();
  Element<QCheckBox>(2)->click();
  EXPECT_EQ(log_, (std::vector<std::string>{"data change", "user input"}));
  log_.clear();
  plugin_->files["EVENTS.TNP"].on_unload = [this](FakePlugin&) { Element<QCheckBox>(2)->click(); };
  plugin_->current.on_unload = plugin_->files["EVENTS.TNP"].on_unload;
  helper_.Unload();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(panel_.Caption(), " (No Plug-in loaded) ");
}

TEST_F(BinderTest, WorkAskedForInsideAnEventWaitsUntilThePluginIsIdle) {
  File("next.tnp", ptypeCheckbox, 1);
  FakePluginFile& f = File("first.tnp", ptypeEditAll, 1);
  f.on_apply = [this](FakePlugin&, int, int) {
    helper_.Load("next.tnp");  // as a timer pumped by a box inside the event would
    helper_.DoApply();         // a nested apply is dropped
  };
  helper_.Load("first.tnp");
  helper_.DoApply();
  EXPECT_EQ(plugin_->events.back(), "apply 0 0");
  EXPECT_EQ(std::count(plugin_->events.begin(), plugin_->events.end(), "apply 0 0"), 1);
  EXPECT_EQ(panel_.Caption(), " Plugin first.tnp ");
  QTest::qWait(20);
  EXPECT_EQ(panel_.Caption(), " Plugin next.tnp ");
  EXPECT_EQ(plugin_->file_name, "next.tnp");
}

TEST_F(BinderTest, ApplyLinkAppliesInsteadOfOpening) {
  File("link.tnp", ptypeEditAll, 1);
  helper_.Load("link.tnp");
  apply_label_.SetCaption("www.example.com");
  apply_label_.Click();
  EXPECT_EQ(plugin_->events.back(), "apply 0 0");
}

}  // namespace
