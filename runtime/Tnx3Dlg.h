// The panel on which a plugin's dialog is generated: a framed, captioned container with up to
// five elements of one kind, or one list of up to 512 values.
#pragma once

#include "platform/com/variant.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

enum ItemStyles : std::uint8_t {
  isCheckBox = 0,
  isEditBox = 1,
  isIntEditBox = 2,
  isFileEditBox = 3,
  isPathEditBox = 4,
  isButton = 5,
  isListBox = 6,
  isCheckListBox = 7,
  isRadioGroup = 8
};

// (Sender, ItemIndex: the sender's element number, ItemStyle, Data)
using TDataChangeEvent =
    std::function<void(QObject* sender, std::uint32_t item_index, ItemStyles item_style, const platform::com::Variant& data)>;

class TTnx3Dlg : public QWidget {
  Q_OBJECT

 public:
  // Element position kept with each list row when the host gives none.
  static constexpr int kNoPosition = 0;
  static constexpr int kMinSize = 100;

  explicit TTnx3Dlg(QWidget* parent = nullptr);
  ~TTnx3Dlg() override;

  // Published properties.
  [[nodiscard]] const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  [[nodiscard]] bool ShowBorder() const { return show_border_; }
  void SetShowBorder(bool value);
  TDataChangeEvent OnDataChange;
  [[nodiscard]] int EditWidth() const { return edit_width_; }
  void SetEditWidth(int value);
  [[nodiscard]] int EditMaxChars() const { return edit_max_chars_; }
  void SetEditMaxChars(int value);
  [[nodiscard]] int ButtonWidth() const { return button_width_; }
  void SetButtonWidth(int value);
  [[nodiscard]] bool ListBoxSorted() const { return list_box_sorted_; }
  void SetListBoxSorted(bool value);
  [[nodiscard]] ItemStyles ItemStyle() const { return item_style_; }
  void SetItemStyle(ItemStyles value);
  [[nodiscard]] const std::vector<std::string>& FileFilter() const { return file_filter_; }
  void SetFileFilter(std::vector<std::string> rows);
  [[nodiscard]] int ItemCount() const { return item_count_; }
  void SetItemCount(int value);
  [[nodiscard]] const std::vector<std::string>& ItemCaptions() const { return item_captions_; }
  void SetItemCaptions(std::vector<std::string> rows);
  [[nodiscard]] int ItemSpacing() const { return item_spacing_; }
  void SetItemSpacing(int value);
  [[nodiscard]] bool ItemsVisible() const { return items_visible_; }
  void SetItemsVisible(bool value);
  [[nodiscard]] const std::string& CaptionFile() const { return caption_file_; }
  void SetCaptionFile(std::string value) { caption_file_ = std::move(value); }
  [[nodiscard]] const std::string& CaptionPath() const { return caption_path_; }
  void SetCaptionPath(std::string value) { caption_path_ = std::move(value); }
  // The children's enabled state; the panel itself stays enabled.
  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  [[nodiscard]] QColor Color() const;
  void SetColor(const QColor& color);
  void SetFontColor(const QColor& color);

  // Element access, 1-based; out-of-range indexes are ignored (getters answer their default).
  [[nodiscard]] platform::com::Variant GetData(int index) const;
  void SetData(int index, const platform::com::Variant& value, bool focus_edit = false);
  [[nodiscard]] bool GetDataEx(int index) const;
  void SetDataEx(int index, bool value, bool ignored = false);
  void SetEditFocus(int index);

  // List operations; nothing (or -1) without a list. The first character of an added text is its
  // check flag ("1" checked); `position` is the element position the row stands for.
  void AddListBoxItem(const std::string& text, int position = kNoPosition);
  bool DelListBoxItem(const std::string& text);
  void ClearListBox();
  [[nodiscard]] int GetListBoxCount() const;
  [[nodiscard]] int GetListBoxSelectedItem() const;
  void GetListBoxItems(std::vector<std::string>& strings) const;
  void SetListBoxItems(const std::vector<std::string>& strings);
  // The element position stored with row `row` (0-based, the panel's order); kNoPosition when
  // out of range or none was given.
  [[nodiscard]] int GetListBoxItemPosition(int row) const;
  // The position of the selected row; kNoPosition when none is selected.
  [[nodiscard]] int GetListBoxSelectedPosition() const;
  [[nodiscard]] bool GetListBoxItemChecked(int row) const;
  void SetListBoxSelectedItem(int row);  // 0-based; -1 clears the selection

  // Structure.
  void AddItem();
  void DeleteItem();
  void ArrangeListBox();
  void FreeItemList();
  void Browse(QObject* sender);

  // The integer edit passes only digits and backspace (control characters such as the paste
  // shortcut pass too; pasted text is not filtered).
  [[nodiscard]] static bool IntEditAccepts(const QString& typed);
  // The folder a file dialog opens in for the edit's text.
  [[nodiscard]] static std::string BrowseInitialFolder(const std::string& text);

  // Children, for hosts and tests.
  [[nodiscard]] const std::vector<QWidget*>& ItemControls() const { return item_controls_; }
  [[nodiscard]] const std::vector<QLabel*>& ItemLabels() const { return item_labels_; }
  [[nodiscard]] const std::vector<QPushButton*>& BrowseButtons() const { return browse_buttons_; }
  [[nodiscard]] QListWidget* ListBox() const { return list_box_; }
  [[nodiscard]] QListWidget* CheckListBox() const { return check_list_; }
  [[nodiscard]] int NextTop() const { return next_top_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InternalEvent(QObject* sender);
  void ApplyCaptions();
  void ApplyChildState(QWidget* w) const;
  [[nodiscard]] QListWidget* ActiveList() const;
  [[nodiscard]] bool IsEditKind() const;
  [[nodiscard]] bool ListIndexValid(int index) const;
  [[nodiscard]] QLineEdit* EditAt(int index) const;
  QListWidgetItem* MakeRow(const QString& text, int position, bool checkable, bool checked);

  std::string caption_ = " Velmora Systems Rulez ";
  bool show_border_ = true;
  int edit_width_ = 173;
  int edit_max_chars_ = 0;
  int button_width_ = 100;
  bool list_box_sorted_ = true;
  ItemStyles item_style_ = isCheckBox;
  std::vector<std::string> file_filter_;
  int item_count_ = 0;
  std::vector<std::string> item_captions_;
  int item_spacing_ = 25;
  bool items_visible_ = true;
  std::string caption_file_;
  std::string caption_path_;
  bool enabled_ = true;

  std::vector<QWidget*> item_controls_;
  std::vector<QLabel*> item_labels_;
  std::vector<QPushButton*> browse_buttons_;
  QListWidget* list_box_ = nullptr;
  QListWidget* check_list_ = nullptr;
  int next_top_ = 24;
  bool filling_ = false;  // rows being added: check marks set by the panel are no user change
};
