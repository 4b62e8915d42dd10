// The password dialog: user name and password (both masked) for a proxy or web server that asks.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
 public:
  explicit TPasswordDlg(QWidget* parent = nullptr);
  void OKBtnClick() { done(QDialog::Accepted); }
  void CancelBtnClick() { done(QDialog::Rejected); }

  QLabel* staUsername;
  QLineEdit* ediUsername;
  QLabel* staPassword;
  QLineEdit* ediPassword;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

// Shows the dialog with the given texts; on OK, true and the texts the user confirmed.
[[nodiscard]] bool tnupAskPassword(std::string& user, std::string& password);
