#include "update/TNUPDownloader_ProxyPass.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TPasswordDlg");
  setWindowTitle("Password Dialog");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(287, 157);
  auto make_edit = [this](const char* name, int y) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);  // the user name is masked too
    edit->setGeometry(16, y, 255, 24);
    return edit;
  };
  staUsername = new QLabel("Username", this);
  staUsername->setObjectName("staUsername");
  staUsername->setGeometry(16, 10, 255, 18);
  ediUsername = make_edit("ediUsername", 30);
  staPassword = new QLabel("Password", this);
  staPassword->setObjectName("staPassword");
  staPassword->setGeometry(16, 62, 255, 18);
  ediPassword = make_edit("ediPassword", 82);
  staUsername->setBuddy(ediUsername);
  staPassword->setBuddy(ediPassword);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(110, 120, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(196, 120, 75, 25);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  setTabOrder(ediPassword, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, ediUsername);
  ediPassword->setFocus();
  platform::ui::Localizer::instance().translate_form(this, "tnpUpdate");
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

bool tnupAskPassword(std::string& user, std::string& password) {
  TPasswordDlg dialog;
  dialog.ediUsername->setText(QString::fromStdString(user));
  dialog.ediPassword->setText(QString::fromStdString(password));
  if (platform::ui::run_modal(dialog) != QDialog::Accepted) return false;
  user = dialog.ediUsername->text().toStdString();
  password = dialog.ediPassword->text().toStdString();
  return true;
}
