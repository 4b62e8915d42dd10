// The plugin dialog panel: element kinds, geometry, data access, lists and browsing.
#include "testsupport/temp_machine.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/qt_app.h"
#include "runtime/Tnx3Dlg.h"

#include <QCheckBox>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using platform::com::Variant;

namespace {

struct Change {
  std::uint32_t index;
  ItemStyles style;
  Variant data;
};

class PanelTest : public ::testing::Test {
 protected:
  PanelTest() {
    platform::testing::qt_app();
    panel_.OnDataChange = [this](QObject*, std::uint32_t index, ItemStyles style, const Variant& data) {
      changes_.push_back({index, style, data});
    };
  }
  void Build(ItemStyles style, int count, std::vector<std::string> captions = {"One", "Two", "Three", "Four", "Five"}) {
    panel_.SetItemStyle(style);
    panel_.SetItemCaptions(std::move(captions));
    panel_.SetItemCount(count);
  }
  struct App {
    App() {
      // Qt's table of input devices must come before the test's application object, so that it
      // is still there when the application's keyboard device goes at exit.
      (void)QInputDevice::devices();
      platform::testing::qt_app();
    }
  } app_;
  TTnx3Dlg panel_;
  std::vector<Change> changes_;
};

TEST_F(PanelTest, InitialState) {
  EXPECT_EQ(panel_.Caption(), " Velmora Systems Rulez ");
  EXPECT_EQ(panel_.width(), 309);
  EXPECT_EQ(panel_.height(), 165);
  EXPECT_EQ(panel_.EditWidth(), 173);
  EXPECT_EQ(panel_.ButtonWidth(), 100);
  EXPECT_EQ(panel_.ItemSpacing(), 25);
  EXPECT_EQ(panel_.ItemStyle(), isCheckBox);
  EXPECT_EQ(panel_.ItemCount(), 0);
  EXPECT_EQ(panel_.NextTop(), 24);
  EXPECT_EQ(panel_.FileFilter(), std::vector<std::string>(5, "All Files|*.*"));
}

TEST_F(PanelTest, ItemCountIsClampedByKind) {
  struct Case { ItemStyles style; int asked; int count; std::size_t controls; };
  const Case cases[] = {
      {isEditBox, 7, 5, 5}, {isCheckBox, -3, 0, 0}, {isListBox, 0, 1, 1},
      {isListBox, 9, 3, 3}, {isCheckListBox, 4, 0, 0}, {isButton, 2, 2, 2},
  };
  for (const Case& c : cases) {
    TTnx3Dlg panel;
    panel.SetItemStyle(c.style);
    panel.SetItemCount(c.asked);
    EXPECT_EQ(panel.ItemCount(), c.count) << int(c.style) << " " << c.asked;
    EXPECT_EQ(panel.ItemControls().size(), c.controls) << int(c.style);
    if (c.style == isCheckListBox) { EXPECT_NE(panel.CheckListBox(), nullptr); }
    if (c.style == isListBox) { EXPECT_NE(panel.ListBox(), nullptr); }
  }
}

TEST_F(PanelTest, ElementGeometryByKind) {
  panel_.resize(392, 182);
  Build(isCheckBox, 3);
  ASSERT_EQ(panel_.ItemControls().size(), 3u);
  EXPECT_EQ(panel_.ItemControls()[1]->geometry().topLeft(), QPoint(12, 49));
  EXPECT_EQ(panel_.ItemControls()[1]->width(), 392 - 24);
  EXPECT_EQ(static_cast<QCheckBox*>(panel_.ItemControls()[2])->text(), "Three");
  EXPECT_EQ(panel_.ItemControls()[2]->property("Tag").toInt(), 3);
  EXPECT_EQ(panel_.NextTop(), 24 + 3 * 25);

  Build(isFileEditBox, 2);
  ASSERT_EQ(panel_.ItemLabels().size(), 2u);
  ASSERT_EQ(panel_.BrowseButtons().size(), 2u);
  EXPECT_EQ(panel_.NextTop(), 24 + 2 * 25);  // a new kind starts again at 24
  EXPECT_EQ(panel_.ItemControls()[1]->geometry(), QRect(140, 49, 173, 21));
  EXPECT_EQ(panel_.ItemLabels()[1]->pos(), QPoint(12, 52));
  EXPECT_EQ(panel_.ItemLabels()[1]->text(), "Two");
  EXPECT_EQ(panel_.BrowseButtons()[1]->geometry(), QRect(173 + 144, 49, 21, 21));
  EXPECT_EQ(panel_.BrowseButtons()[1]->property("Tag").toInt(), 2);

  panel_.SetEditWidth(500);
  EXPECT_EQ(panel_.EditWidth(), 400);
  for (QWidget* w : panel_.ItemControls()) EXPECT_EQ(w->width(), 400);
  for (QPushButton* b : panel_.BrowseButtons()) EXPECT_EQ(b->x(), 544);

  panel_.SetItemSpacing(31);
  EXPECT_EQ(panel_.ItemControls()[1]->y(), 55);
  EXPECT_EQ(panel_.ItemLabels()[1]->y(), 58);
  EXPECT_EQ(panel_.BrowseButtons()[1]->y(), 55);
  EXPECT_EQ(panel_.NextTop(), 24 + 2 * 31);

  // Same kind again keeps the elements; shrinking removes the last one with its label and button.
  QWidget* first = panel_.ItemControls()[0];
  panel_.SetItemStyle(isFileEditBox);
  EXPECT_EQ(panel_.ItemControls()[0], first);
  panel_.SetItemCount(1);
  EXPECT_EQ(panel_.ItemLabels().size(), 1u);
  EXPECT_EQ(panel_.BrowseButtons().size(), 1u);
  EXPECT_EQ(panel_.NextTop(), 24 + 31);
}

TEST_F(PanelTest, ListBoxButtonsAreArranged) {
  panel_.resize(392, 182);
  panel_.show();
  panel_.SetButtonWidth(115);
  Build(isListBox, 1);
  QListWidget* list = panel_.ListBox();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->geometry(), QRect(12, 24, 368, 182 - 65));
  const int top = 24 + 117 + 8;
  EXPECT_EQ(panel_.ItemControls()[0]->pos(), QPoint(12 + 184 - 57, top));  // centred
  panel_.SetItemCount(2);
  EXPECT_EQ(panel_.ItemControls()[0]->x(), 12);
  EXPECT_EQ(panel_.ItemControls()[1]->x(), 12 + 368 - 115);
  panel_.SetItemCount(3);
  EXPECT_EQ(panel_.ItemControls()[1]->x(), 139);
  EXPECT_EQ(panel_.ItemControls()[2]->x(), 265);
  panel_.resize(500, 300);  // the list follows the panel and the buttons follow the list
  EXPECT_EQ(list->geometry(), QRect(12, 24, 476, 235));
  EXPECT_EQ(panel_.ItemControls()[2]->pos(), QPoint(12 + 476 - 115, 24 + 235 + 8));
}

TEST_F(PanelTest, MinimumSize) {
  panel_.resize(80, 50);
  EXPECT_EQ(panel_.size(), QSize(100, 100));
}

TEST_F(PanelTest, DataDefaultsAndRanges) {
  Build(isButton, 2);
  EXPECT_EQ(panel_.GetData(1), Variant::from_i4(0));
  Build(isEditBox, 2);
  EXPECT_EQ(panel_.GetData(1), Variant::from_string(""));
  EXPECT_EQ(panel_.GetData(6), Variant::from_string(""));
  panel_.SetData(2, Variant::from_string("text"));
  EXPECT_EQ(panel_.GetData(2), Variant::from_string("text"));
  panel_.SetData(3, Variant::from_string("ignored"));  // no third element
  Build(isCheckBox, 2);
  EXPECT_EQ(panel_.GetData(0), Variant::from_bool(false));
  panel_.SetData(2, Variant::from_i4(1));
  EXPECT_EQ(panel_.GetData(2), Variant::from_bool(true));
  panel_.SetData(2, Variant::from_bool(false));
  EXPECT_EQ(panel_.GetData(2), Variant::from_bool(false));
  // A radio group keeps its choice when told false.
  Build(isRadioGroup, 3);
  panel_.SetData(2, Variant::from_bool(true));
  panel_.SetData(2, Variant::from_bool(false));
  EXPECT_EQ(panel_.GetData(2), Variant::from_bool(true));
  panel_.SetData(3, Variant::from_bool(true));
  EXPECT_EQ(panel_.GetData(2), Variant::from_bool(false));
  EXPECT_EQ(panel_.GetData(3), Variant::from_bool(true));
}

TEST_F(PanelTest, EveryChangeIsReported) {
  Build(isCheckBox, 2);
  static_cast<QCheckBox*>(panel_.ItemControls()[1])->click();
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].index, 2u);
  EXPECT_EQ(changes_[0].style, isCheckBox);
  EXPECT_EQ(changes_[0].data, Variant::from_bool(true));
  changes_.clear();
  Build(isButton, 3);
  static_cast<QPushButton*>(panel_.ItemControls()[2])->click();
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].index, 3u);
  EXPECT_EQ(changes_[0].data, Variant::from_string("Three"));
  changes_.clear();
  Build(isIntEditBox, 1);
  static_cast<QLineEdit*>(panel_.ItemControls()[0])->setText("42");
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].data, Variant::from_string("42"));
  changes_.clear();
  // A list-box button reports its own number and the selected row's text.
  Build(isListBox, 2, {"Apply", "Remove"});
  panel_.AddListBoxItem("0beta", 7);
  panel_.AddListBoxItem("0alpha", 3);
  static_cast<QPushButton*>(panel_.ItemControls()[1])->click();
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].index, 2u);
  EXPECT_EQ(changes_[0].data, Variant::from_string(""));
  panel_.SetListBoxSelectedItem(1);
  static_cast<QPushButton*>(panel_.ItemControls()[0])->click();
  EXPECT_EQ(changes_[1].index, 1u);
  EXPECT_EQ(changes_[1].data, Variant::from_string("beta"));
  EXPECT_EQ(panel_.GetListBoxSelectedPosition(), 7);
}

// Typing, as the keyboard delivers it to the edit (through the panel's filter).
// A keyboard of the test's own: Qt's primary keyboard would outlive the application object of
// the test program and crash it at exit.
void type(QWidget* edit, const QString& text) {
  const QInputDevice keyboard("test keyboard", 1, QInputDevice::DeviceType::Keyboard);
  for (QChar c : text) {
    const int key = c == QChar(8) ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0, 0, 0, QString(c), false, 1, &keyboard);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, 0, 0, 0, QString(c), false, 1, &keyboard);
    QApplication::sendEvent(edit, &release);
  }
}

TEST_F(PanelTest, IntegerEditTakesOnlyDigits) {
  Build(isIntEditBox, 1);
  auto* edit = static_cast<QLineEdit*>(panel_.ItemControls()[0]);
  type(edit, "12a3");
  EXPECT_EQ(edit->text(), "123");
  type(edit, QString(QChar(8)));
  EXPECT_EQ(edit->text(), "12");
  edit->setText("x9");  // text set or pasted is not filtered
  EXPECT_EQ(edit->text(), "x9");
  Build(isEditBox, 1);
  auto* plain = static_cast<QLineEdit*>(panel_.ItemControls()[0]);
  type(plain, "a1");
  EXPECT_EQ(plain->text(), "a1");
}

TEST_F(PanelTest, ListRowsFlagsAndPositions) {
  Build(isCheckListBox, 0);
  panel_.AddListBoxItem("1checked", 2);
  panel_.AddListBoxItem("0plain", 1);
  panel_.AddListBoxItem("xother", 5);
  panel_.AddListBoxItem("   ", 9);
  ASSERT_EQ(panel_.GetListBoxCount(), 3);
  std::vector<std::string> rows;
  panel_.GetListBoxItems(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"checked", "other", "plain"}));  // sorted, case ignored
  EXPECT_TRUE(panel_.GetDataEx(1));
  EXPECT_FALSE(panel_.GetDataEx(2));
  EXPECT_FALSE(panel_.GetDataEx(3));
  EXPECT_FALSE(panel_.GetDataEx(4));
  EXPECT_EQ(panel_.GetListBoxItemPosition(1), 5);
  panel_.SetDataEx(3, true);
  EXPECT_TRUE(panel_.GetDataEx(3));
  EXPECT_TRUE(changes_.empty());  // the panel's own check marks are no user change
  panel_.CheckListBox()->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(changes_.size(), 1u);
  EXPECT_EQ(panel_.GetListBoxSelectedItem(), 0);
  EXPECT_TRUE(panel_.DelListBoxItem("PLAIN"));
  EXPECT_FALSE(panel_.DelListBoxItem("plain"));

  Build(isListBox, 1);
  panel_.AddListBoxItem("1One");
  panel_.AddListBoxItem("0Two");
  panel_.AddListBoxItem("0Three");
  panel_.GetListBoxItems(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"One", "Three", "Two"}));
  panel_.SetData(2, Variant::from_string("Middle"));  // the sorted list keeps its order
  panel_.GetListBoxItems(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"Middle", "One", "Two"}));
  panel_.SetData(4, Variant::from_string("none"));
  EXPECT_EQ(panel_.GetListBoxCount(), 3);

  Build(isEditBox, 2);
  EXPECT_EQ(panel_.GetListBoxSelectedItem(), -1);
  EXPECT_EQ(panel_.GetListBoxCount(), -1);
}

TEST_F(PanelTest, FiveHundredTwelveRowsKeepTheirPositions) {
  Build(isListBox, 1);
  for (int p = 1; p <= 512; ++p) panel_.AddListBoxItem("0value " + std::to_string(1000 - p), p);
  ASSERT_EQ(panel_.GetListBoxCount(), 512);
  EXPECT_EQ(panel_.GetData(1), Variant::from_string("value 488"));
  EXPECT_EQ(panel_.GetListBoxItemPosition(0), 512);
  EXPECT_EQ(panel_.GetListBoxItemPosition(511), 1);
}

TEST_F(PanelTest, EnabledAndVisibleReachEveryChild) {
  Build(isPathEditBox, 2);
  panel_.SetEnabled(false);
  panel_.SetItemsVisible(false);
  EXPECT_TRUE(panel_.isEnabled());
  for (QWidget* w : panel_.ItemControls()) EXPECT_FALSE(w->isEnabled());
  for (QLabel* l : panel_.ItemLabels()) EXPECT_FALSE(l->isEnabled());
  for (QPushButton* b : panel_.BrowseButtons()) EXPECT_TRUE(b->isHidden());
  panel_.SetItemCount(3);  // a new element takes the panel's state
  EXPECT_FALSE(panel_.ItemControls()[2]->isEnabled());
  EXPECT_TRUE(panel_.ItemControls()[2]->isHidden());
}

TEST_F(PanelTest, CaptionsFollowTheirList) {
  Build(isEditBox, 3, {"A", "B"});
  EXPECT_EQ(panel_.ItemLabels()[2]->text(), "");
  panel_.SetItemCaptions({"X", "Y", "Z"});
  EXPECT_EQ(panel_.ItemLabels()[0]->text(), "X");
  EXPECT_EQ(panel_.ItemLabels()[2]->text(), "Z");
}

TEST_F(PanelTest, BrowseUsesTheDialogServices) {
  testsupport::TempMachine machine;
  std::filesystem::create_directories(machine.c() / "data");
  testsupport::TempMachine::write(machine.c() / "data" / "x.ini", "");
  Build(isFileEditBox, 2);
  panel_.SetCaptionFile("Pick a file");
  panel_.SetFileFilter({"All|*.*", "INI files|*.ini", "", "", ""});
  panel_.SetData(2, Variant::from_string("C:\\windows\\win.ini"));
  platform::ui::clear_shown();
  platform::ui::set_script({"path C:\\data\\x.ini", "cancel"});
  panel_.Browse(panel_.BrowseButtons()[1]);
  EXPECT_EQ(panel_.GetData(2), Variant::from_string("C:\\data\\x.ini"));
  panel_.Browse(panel_.BrowseButtons()[1]);  // cancelled: the text stays
  EXPECT_EQ(panel_.GetData(2), Variant::from_string("C:\\data\\x.ini"));
  auto shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "open-file");
  EXPECT_EQ(shown[0].caption, "Pick a file");

  Build(isPathEditBox, 1);
  panel_.SetCaptionPath("Pick a folder");
  platform::ui::clear_shown();
  platform::ui::set_script({"path C:\\data"});
  panel_.Browse(panel_.BrowseButtons()[0]);
  EXPECT_EQ(platform::com::to_string(panel_.GetData(1)).rfind("C:\\data", 0), 0u);
  shown = platform::ui::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "folder");
  EXPECT_EQ(shown[0].caption, "Pick a folder");
  platform::ui::clear_script();
}

TEST(PanelRules, BrowseInitialFolder) {
  EXPECT_EQ(TTnx3Dlg::BrowseInitialFolder("C:\\windows\\win.ini"), "C:\\windows\\");
  EXPECT_EQ(TTnx3Dlg::BrowseInitialFolder("C:\\windows"), "C:\\windows");
  EXPECT_EQ(TTnx3Dlg::BrowseInitialFolder("C:\\my.dir\\sub"), "C:\\my.dir\\sub");
  EXPECT_EQ(TTnx3Dlg::BrowseInitialFolder("file.txt"), "");
}

}  // namespace
