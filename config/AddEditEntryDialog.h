// What the two edit dialogs of the options window share: a name edit, a second edit with its
// "..." file button, a tip text, OK and Cancel. The dialogs fill the edits from their two fields
// when they are shown and copy the edits back on OK; nothing is checked.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TTNXFormCtrl;

class TAddEditEntryDialog : public QDialog {
  Q_OBJECT

 public:
  struct Layout {
    const char* object_name;   // the form's name: its language section and its placement
    const char* caption;
    const char* second_label;  // "Execute:", "Plug-in:"
    const char* second_edit;   // the second edit's object name
    const char* tip;
    std::string filter;        // the "..." button's file dialog
    std::string select_caption;
  };

  TAddEditEntryDialog(const Layout& layout, platform::com::ComPtr<tnpSettings::IGlobalOptions> options,
                      QWidget* parent);

  // Runs the dialog modally (the UI script answers it when headless); true for OK.
  bool Execute();

  void FormShow();
  void btnSelectClick();
  void btnOKClick();
  void accept() override;

  [[nodiscard]] QLineEdit* NameEdit() const { return ediName_; }
  [[nodiscard]] QLineEdit* SecondEdit() const { return ediSecond_; }
  [[nodiscard]] TTNXFormCtrl* FormCtrl() const { return form_ctrl_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // The two public fields of the derived dialog.
  std::string first_field_;
  std::string second_field_;

 private:
  Layout layout_;
  QLineEdit* ediName_ = nullptr;
  QLineEdit* ediSecond_ = nullptr;
  QPushButton* btnSelect_ = nullptr;
  QLabel* lblTip_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;

 protected:
  void SetUpFormCtrl(bool load_window_size, bool app_title_as_form_title);
};
