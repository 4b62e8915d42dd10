#include "runtime/Tnx3Dlg.h"

#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using platform::com::Variant;

namespace {

constexpr int kRowPositionRole = Qt::UserRole + 1;
constexpr int kCheckHeight = 17;
constexpr int kEditHeight = 21;
constexpr int kButtonHeight = 25;
constexpr int kBrowseSize = 21;

QString q(const std::string& s) { return QString::fromStdString(s); }

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// List boxes sort with case ignored, as the Windows list box does.
class SortedRow : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  bool operator<(const QListWidgetItem& other) const override {
    const int c = text().compare(other.text(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : text() < other.text();
  }
};

// Empty and Null count as false, as an unset element value.
bool flag_of(const Variant& v) {
  if (v.is_empty() || v.is_null()) return false;
  return platform::com::to_bool(v);
}

std::string text_of(const Variant& v) {
  if (v.is_empty() || v.is_null()) return {};
  return platform::com::to_string(v);
}

}  // namespace

TTnx3Dlg::TTnx3Dlg(QWidget* parent) : QWidget(parent), file_filter_(5, "All Files|*.*") {
  setObjectName("Tnx3Dlg");
  setMinimumSize(kMinSize, kMinSize);
  resize(309, 165);
  setAutoFillBackground(true);
}

TTnx3Dlg::~TTnx3Dlg() {
  OnDataChange = nullptr;
  FreeItemList();
}

void TTnx3Dlg::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void TTnx3Dlg::SetShowBorder(bool value) {
  if (value == show_border_) return;
  show_border_ = value;
  update();
}

bool TTnx3Dlg::IsEditKind() const {
  return item_style_ >= isEditBox && item_style_ <= isPathEditBox;
}

QListWidget* TTnx3Dlg::ActiveList() const {
  if (item_style_ == isCheckListBox) return check_list_;
  if (item_style_ == isListBox) return list_box_;
  return list_box_ ? list_box_ : check_list_;
}

void TTnx3Dlg::ApplyChildState(QWidget* w) const {
  w->setVisible(items_visible_);
  w->setEnabled(enabled_);
}

void TTnx3Dlg::SetEditWidth(int value) {
  if (value == edit_width_) return;
  edit_width_ = std::clamp(value, 20, 400);
  if (!IsEditKind()) return;
  for (QWidget* w : item_controls_) w->resize(edit_width_, w->height());
  for (QPushButton* b : browse_buttons_) b->move(edit_width_ + 144, b->y());
}

void TTnx3Dlg::SetEditMaxChars(int value) {
  edit_max_chars_ = value;
  if (!IsEditKind()) return;
  for (QWidget* w : item_controls_)
    static_cast<QLineEdit*>(w)->setMaxLength(value > 0 ? value : 32767);
}

void TTnx3Dlg::SetButtonWidth(int value) {
  if (value == button_width_) return;
  button_width_ = std::clamp(value, 20, 400);
  if (item_style_ != isButton && item_style_ != isListBox) return;
  for (QWidget* w : item_controls_) w->resize(button_width_, w->height());
  ArrangeListBox();
}

void TTnx3Dlg::SetListBoxSorted(bool value) {
  list_box_sorted_ = value;
  for (QListWidget* list : {list_box_, check_list_})
    if (list) {
      list->setSortingEnabled(value);
      if (value) list->sortItems();
    }
}

void TTnx3Dlg::SetItemStyle(ItemStyles value) {
  if (value == item_style_) return;
  item_style_ = value;
  FreeItemList();
  if (value == isListBox) SetItemCount(1);
  if (value == isCheckListBox) SetItemCount(0);
}

void TTnx3Dlg::SetFileFilter(std::vector<std::string> rows) { file_filter_ = std::move(rows); }

void TTnx3Dlg::SetItemCount(int value) {
  int target = 0;
  if (item_style_ == isListBox) target = std::clamp(value, 1, 3);
  else if (item_style_ == isCheckListBox) target = 1;
  else target = std::clamp(value, 0, 5);
  if (item_style_ == isCheckListBox) {
    if (!check_list_) AddItem();
    item_count_ = 0;
    return;
  }
  if (target == item_count_) return;
  while (target < item_count_) DeleteItem();
  while (target > item_count_) AddItem();
}

void TTnx3Dlg::SetItemCaptions(std::vector<std::string> rows) {
  item_captions_ = std::move(rows);
  ApplyCaptions();
}

void TTnx3Dlg::ApplyCaptions() {
  for (std::size_t i = 0; i < item_controls_.size(); ++i) {
    const QString text = i < item_captions_.size() ? q(item_captions_[i]) : QString();
    if (IsEditKind()) {
      if (i < item_labels_.size()) {
        item_labels_[i]->setText(text);
        item_labels_[i]->adjustSize();
      }
    } else if (auto* b = qobject_cast<QAbstractButton*>(item_controls_[i])) {
      b->setText(text);
    }
  }
}

void TTnx3Dlg::SetItemSpacing(int value) {
  if (value == item_spacing_) return;
  item_spacing_ = value;
  if (item_count_ <= 0) return;
  next_top_ = 24;
  for (std::size_t i = 0; i < item_controls_.size(); ++i) {
    if (item_style_ != isListBox) {
      item_controls_[i]->move(item_controls_[i]->x(), next_top_);
      if (i < item_labels_.size()) item_labels_[i]->move(item_labels_[i]->x(), next_top_ + 3);
      if (i < browse_buttons_.size()) browse_buttons_[i]->move(browse_buttons_[i]->x(), next_top_);
    }
    next_top_ += item_spacing_;
  }
}

void TTnx3Dlg::SetItemsVisible(bool value) {
  if (value == items_visible_) return;
  items_visible_ = value;
  for (QListWidget* list : {list_box_, check_list_})
    if (list) list->setVisible(value);
  for (QWidget* w : item_controls_) w->setVisible(value);
  for (QLabel* l : item_labels_) l->setVisible(value);
  for (QPushButton* b : browse_buttons_) b->setVisible(value);
}

void TTnx3Dlg::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  for (QListWidget* list : {list_box_, check_list_})
    if (list) list->setEnabled(value);
  for (QWidget* w : item_controls_) w->setEnabled(value);
  for (QLabel* l : item_labels_) l->setEnabled(value);
  for (QPushButton* b : browse_buttons_) b->setEnabled(value);
}

QColor TTnx3Dlg::Color() const { return palette().color(QPalette::Window); }

void TTnx3Dlg::SetColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  p.setColor(QPalette::Button, color);
  setPalette(p);
}

void TTnx3Dlg::SetFontColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::ButtonText, color);
  setPalette(p);
}

// ---- elements ---------------------------------------------------------------------------------

void TTnx3Dlg::AddItem() {
  ++item_count_;
  const int n = item_count_;
  const QString caption =
      static_cast<std::size_t>(n - 1) < item_captions_.size() ? q(item_captions_[n - 1]) : QString();
  const QString number = QString::number(n);
  switch (item_style_) {
    case isCheckBox: {
      auto* box = new QCheckBox(caption, this);
      box->setObjectName("CheckBox" + number);
      box->setGeometry(12, next_top_, width() - 24, kCheckHeight);
      box->setProperty("Tag", n);
      connect(box, &QCheckBox::toggled, this, [this, box] { InternalEvent(box); });
      ApplyChildState(box);
      item_controls_.push_back(box);
      break;
    }
    case isRadioGroup: {
      auto* radio = new QRadioButton(caption, this);
      radio->setObjectName("RadioButton" + number);
      radio->setGeometry(12, next_top_, width() - 24, kCheckHeight);
      radio->setProperty("Tag", n);
      connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
        if (on) InternalEvent(radio);
      });
      ApplyChildState(radio);
      item_controls_.push_back(radio);
      break;
    }
    case isButton: {
      auto* button = new QPushButton(caption, this);
      button->setObjectName("Button" + number);
      button->setGeometry(12, next_top_, button_width_, kButtonHeight);
      button->setProperty("Tag", n);
      connect(button, &QPushButton::clicked, this, [this, button] { InternalEvent(button); });
      ApplyChildState(button);
      item_controls_.push_back(button);
      break;
    }
    case isEditBox:
    case isIntEditBox:
    case isFileEditBox:
    case isPathEditBox: {
      auto* edit = new QLineEdit(this);
      edit->setObjectName("Edit" + number);
      edit->setGeometry(140, next_top_, edit_width_, kEditHeight);
      edit->setMaxLength(edit_max_chars_ > 0 ? edit_max_chars_ : 32767);
      edit->setProperty("Tag", n);
      connect(edit, &QLineEdit::textChanged, this, [this, edit] { InternalEvent(edit); });
      if (item_style_ == isIntEditBox) edit->installEventFilter(this);
      ApplyChildState(edit);
      item_controls_.push_back(edit);
      auto* label = new QLabel(caption, this);
      label->setObjectName("Label" + number);
      label->setBuddy(edit);
      label->move(12, next_top_ + 3);
      label->adjustSize();
      ApplyChildState(label);
      item_labels_.push_back(label);
      if (item_style_ == isFileEditBox || item_style_ == isPathEditBox) {
        auto* browse = new QPushButton("...", this);
        browse->setObjectName("BrowseButton" + number);
        browse->setGeometry(edit_width_ + 144, next_top_, kBrowseSize, kBrowseSize);
        browse->setProperty("Tag", n);
        connect(browse, &QPushButton::clicked, this, [this, browse] { Browse(browse); });
        ApplyChildState(browse);
        browse_buttons_.push_back(browse);
      }
      break;
    }
    case isListBox: {
      if (!list_box_) {
        list_box_ = new QListWidget(this);
        list_box_->setObjectName("ListBox");
        list_box_->setSortingEnabled(list_box_sorted_);
        list_box_->setGeometry(12, next_top_, width() - 24, height() - 65);
        ApplyChildState(list_box_);
      }
      auto* button = new QPushButton(caption, this);
      button->setObjectName("Button" + number);
      button->resize(button_width_, kButtonHeight);
      button->setProperty("Tag", n);
      connect(button, &QPushButton::clicked, this, [this, button] { InternalEvent(button); });
      ApplyChildState(button);
      item_controls_.push_back(button);
      ArrangeListBox();
      break;
    }
    case isCheckListBox: {
      if (!check_list_) {
        check_list_ = new QListWidget(this);
        check_list_->setObjectName("CheckListBox");
        check_list_->setSortingEnabled(list_box_sorted_);
        check_list_->setGeometry(12, next_top_, width() - 24, height() - 34);
        connect(check_list_, &QListWidget::itemChanged, this, [this] {
          if (!filling_) InternalEvent(check_list_);
        });
        ApplyChildState(check_list_);
      }
      break;
    }
  }
  next_top_ += item_spacing_;
}

void TTnx3Dlg::DeleteItem() {
  if (item_count_ < 1) return;
  --item_count_;
  if (!item_controls_.empty()) {
    delete item_controls_.back();
    item_controls_.pop_back();
  }
  if (IsEditKind() && !item_labels_.empty()) {
    delete item_labels_.back();
    item_labels_.pop_back();
  }
  if ((item_style_ == isFileEditBox || item_style_ == isPathEditBox) && !browse_buttons_.empty()) {
    delete browse_buttons_.back();
    browse_buttons_.pop_back();
  }
  if (item_style_ == isListBox) ArrangeListBox();
  next_top_ -= item_spacing_;
}

void TTnx3Dlg::ArrangeListBox() {
  if (item_style_ != isListBox || !list_box_) return;
  const QRect list = list_box_->geometry();
  const int top = list.y() + list.height() + 8;
  const int half = button_width_ / 2;
  const int left_edge = list.x();
  const int centred = list.x() + list.width() / 2 - half;
  const int right = list.x() + list.width() - button_width_;
  const std::size_t count = item_controls_.size();
  for (std::size_t i = 0; i < count; ++i) {
    int left = left_edge;
    if (count == 1) left = centred;
    else if (count == 2) left = i == 0 ? left_edge : right;
    else left = i == 0 ? left_edge : (i == 1 ? centred : right);
    item_controls_[i]->move(left, top);
  }
}

void TTnx3Dlg::FreeItemList() {
  for (QWidget* w : item_controls_) delete w;
  for (QLabel* l : item_labels_) delete l;
  for (QPushButton* b : browse_buttons_) delete b;
  item_controls_.clear();
  item_labels_.clear();
  browse_buttons_.clear();
  delete list_box_;
  list_box_ = nullptr;
  delete check_list_;
  check_list_ = nullptr;
  item_count_ = 0;
  next_top_ = 24;
}

std::string TTnx3Dlg::BrowseInitialFolder(const std::string& text) {
  const std::size_t sep = text.find_last_of("\\:");
  const std::size_t dot = text.rfind('.');
  const bool has_extension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  if (!has_extension) return text;
  return sep == std::string::npos ? std::string() : text.substr(0, sep + 1);
}

void TTnx3Dlg::Browse(QObject* sender) {
  const int tag = sender ? sender->property("Tag").toInt() : 0;
  QLineEdit* edit = EditAt(tag);
  if (!edit) return;
  const std::string text = edit->text().toStdString();
  std::optional<std::string> chosen;
  if (item_style_ == isFileEditBox) {
    platform::ui::FileDialogRequest request;
    request.owner = this;
    request.caption = caption_file_;
    request.filter = static_cast<std::size_t>(tag - 1) < file_filter_.size() ? file_filter_[tag - 1] : "";
    if (!text.empty()) request.initial_dir = BrowseInitialFolder(text);
    chosen = platform::ui::open_file_dialog(request);
  } else if (item_style_ == isPathEditBox) {
    platform::ui::FolderDialogRequest request;
    request.owner = this;
    request.caption = caption_path_;
    request.initial_dir = text;
    chosen = platform::ui::folder_dialog(request);
  }
  if (chosen) edit->setText(q(*chosen));
  edit->setFocus();
}

// ---- events -----------------------------------------------------------------------------------

void TTnx3Dlg::InternalEvent(QObject* sender) {
  Variant value;
  switch (item_style_) {
    case isCheckBox:
    case isRadioGroup:
      value = Variant::from_bool(static_cast<QAbstractButton*>(sender)->isChecked());
      break;
    case isButton:
      value = Variant::from_string(static_cast<QAbstractButton*>(sender)->text().toStdString());
      break;
    case isListBox:
    case isCheckListBox: {
      QListWidget* list = item_style_ == isListBox ? list_box_ : check_list_;
      QListWidgetItem* row = list ? list->currentItem() : nullptr;
      const bool selected = row && row->isSelected();
      value = Variant::from_string(selected ? row->text().toStdString() : std::string());
      break;
    }
    case isEditBox:
    case isIntEditBox:
    case isFileEditBox:
    case isPathEditBox:
      value = Variant::from_string(static_cast<QLineEdit*>(sender)->text().toStdString());
      break;
    default:
      value = Variant::from_i4(0);
  }
  if (OnDataChange) {
    const std::uint32_t tag = static_cast<std::uint32_t>(sender->property("Tag").toInt());
    OnDataChange(sender, tag, item_style_, value);
  }
}

bool TTnx3Dlg::IntEditAccepts(const QString& typed) {
  for (QChar c : typed) {
    if (c == QChar(8)) continue;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
    if (c < QChar('0') || c > QChar('9')) return false;
  }
  return true;
}

bool TTnx3Dlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && item_style_ == isIntEditBox) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->text().isEmpty() && !IntEditAccepts(key->text())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- data -------------------------------------------------------------------------------------

bool TTnx3Dlg::ListIndexValid(int index) const {
  const QListWidget* list = ActiveList();
  return list && list->count() > 0 && index >= 1 && index <= list->count();
}

QLineEdit* TTnx3Dlg::EditAt(int index) const {
  if (!IsEditKind() || index < 1 || index > static_cast<int>(item_controls_.size())) return nullptr;
  return static_cast<QLineEdit*>(item_controls_[index - 1]);
}

Variant TTnx3Dlg::GetData(int index) const {
  switch (item_style_) {
    case isCheckBox:
    case isRadioGroup:
      if (index >= 1 && index <= static_cast<int>(item_controls_.size()))
        return Variant::from_bool(static_cast<QAbstractButton*>(item_controls_[index - 1])->isChecked());
      return Variant::from_bool(false);
    case isEditBox:
    case isIntEditBox:
    case isFileEditBox:
    case isPathEditBox:
      if (QLineEdit* edit = EditAt(index)) return Variant::from_string(edit->text().toStdString());
      return Variant::from_string("");
    case isListBox:
    case isCheckListBox:
      if ((item_style_ == isListBox ? list_box_ : check_list_) && ListIndexValid(index))
        return Variant::from_string(ActiveList()->item(index - 1)->text().toStdString());
      return Variant::from_string("");
    default:
      return Variant::from_i4(0);
  }
}

void TTnx3Dlg::SetData(int index, const Variant& value, bool focus_edit) {
  switch (item_style_) {
    case isCheckBox:
      if (index >= 1 && index <= static_cast<int>(item_controls_.size()))
        static_cast<QCheckBox*>(item_controls_[index - 1])->setChecked(flag_of(value));
      break;
    case isRadioGroup:
      if (index >= 1 && index <= static_cast<int>(item_controls_.size()) && flag_of(value))
        static_cast<QRadioButton*>(item_controls_[index - 1])->setChecked(true);
      break;
    case isEditBox:
    case isIntEditBox:
    case isFileEditBox:
    case isPathEditBox:
      if (QLineEdit* edit = EditAt(index)) {
        edit->setText(q(text_of(value)));
        if (focus_edit) edit->setFocus();
      }
      break;
    case isListBox:
    case isCheckListBox:
      if (ListIndexValid(index)) {
        filling_ = true;
        ActiveList()->item(index - 1)->setText(q(text_of(value)));
        filling_ = false;
      }
      break;
    default:
      break;
  }
}

bool TTnx3Dlg::GetDataEx(int index) const {
  if (item_style_ != isCheckListBox || !check_list_ || !ListIndexValid(index)) return false;
  return check_list_->item(index - 1)->checkState() == Qt::Checked;
}

void TTnx3Dlg::SetDataEx(int index, bool value, bool /*ignored*/) {
  if (item_style_ != isCheckListBox || !check_list_ || !ListIndexValid(index)) return;
  filling_ = true;
  check_list_->item(index - 1)->setCheckState(value ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

void TTnx3Dlg::SetEditFocus(int index) {
  if (index > item_count_) return;
  if (QLineEdit* edit = EditAt(index)) edit->setFocus();
}

// ---- lists ------------------------------------------------------------------------------------

QListWidgetItem* TTnx3Dlg::MakeRow(const QString& text, int position, bool checkable, bool checked) {
  auto* row = new SortedRow(text);
  row->setData(kRowPositionRole, position);
  if (checkable) {
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
  return row;
}

void TTnx3Dlg::AddListBoxItem(const std::string& text, int position) {
  QListWidget* list = ActiveList();
  if (!list || blank(text)) return;
  const QString all = q(text);
  const bool checked = all.at(0) == QChar('1');
  filling_ = true;
  list->addItem(MakeRow(all.mid(1), position, list == check_list_, checked));
  filling_ = false;
}

bool TTnx3Dlg::DelListBoxItem(const std::string& text) {
  QListWidget* list = ActiveList();
  if (!list) return false;
  const QString wanted = q(text);
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) {
      delete list->takeItem(i);
      return true;
    }
  }
  return false;
}

void TTnx3Dlg::ClearListBox() {
  if (QListWidget* list = ActiveList()) list->clear();
}

int TTnx3Dlg::GetListBoxCount() const {
  const QListWidget* list = ActiveList();
  return list ? list->count() : -1;
}

int TTnx3Dlg::GetListBoxSelectedItem() const {
  const QListWidget* list = ActiveList();
  if (!list) return -1;
  const QListWidgetItem* row = list->currentItem();
  return row && row->isSelected() ? list->row(row) + 1 : 0;
}

void TTnx3Dlg::SetListBoxSelectedItem(int row) {
  QListWidget* list = ActiveList();
  if (!list) return;
  if (row < 0 || row >= list->count()) {
    list->clearSelection();
    list->setCurrentRow(-1);
    return;
  }
  list->setCurrentRow(row);
}

void TTnx3Dlg::GetListBoxItems(std::vector<std::string>& strings) const {
  strings.clear();
  const QListWidget* list = ActiveList();
  if (!list) return;
  for (int i = 0; i < list->count(); ++i) strings.push_back(list->item(i)->text().toStdString());
}

void TTnx3Dlg::SetListBoxItems(const std::vector<std::string>& strings) {
  QListWidget* list = ActiveList();
  if (!list) return;
  filling_ = true;
  list->clear();
  for (const std::string& s : strings) list->addItem(MakeRow(q(s), kNoPosition, list == check_list_, false));
  filling_ = false;
}

int TTnx3Dlg::GetListBoxItemPosition(int row) const {
  const QListWidget* list = ActiveList();
  if (!list || row < 0 || row >= list->count()) return kNoPosition;
  return list->item(row)->data(kRowPositionRole).toInt();
}

int TTnx3Dlg::GetListBoxSelectedPosition() const {
  const int selected = GetListBoxSelectedItem();
  return selected > 0 ? GetListBoxItemPosition(selected - 1) : kNoPosition;
}

bool TTnx3Dlg::GetListBoxItemChecked(int row) const {
  const QListWidget* list = ActiveList();
  if (!list || list != check_list_ || row < 0 || row >= list->count()) return false;
  return list->item(row)->checkState() == Qt::Checked;
}

// ---- painting and size ------------------------------------------------------------------------

void TTnx3Dlg::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!show_border_) return;
  QPainter p(this);
  const QRect frame(1, 6, width() - 2, height() - 7);  // left 1, top 6, right = width, bottom = height
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(frame);
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(frame.translated(-1, -1));
  const QString text = q(caption_);
  const QFontMetrics fm(font());
  const QRect text_rect(8, 0, fm.horizontalAdvance(text), fm.height());
  p.fillRect(text_rect, palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, text);
}

void TTnx3Dlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (item_count_ > 0 && (item_style_ == isCheckBox || item_style_ == isRadioGroup))
    for (QWidget* w : item_controls_) w->resize(width() - 24, w->height());
  if (list_box_) {
    list_box_->resize(width() - 24, height() - 65);
    ArrangeListBox();
  }
  if (check_list_) check_list_->resize(width() - 24, height() - 34);
  update();
}
