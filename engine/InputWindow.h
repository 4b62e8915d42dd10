// The input window of the script function InputWindow: a label, an edit and OK / Cancel.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputWindowForm : public QDialog {
 public:
  TInputWindowForm();

  QLabel* staMain = nullptr;
  QLineEdit* ediMain = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void btnOKClick();
  void btnCancelClick();
};

// Shows the form modally with the text and the proposed value: the edit's text after OK (empty
// too), nothing after any other close.
[[nodiscard]] std::optional<std::string> tnpShowInputWindow(const std::string& Text, const std::string& DefaultValue);
