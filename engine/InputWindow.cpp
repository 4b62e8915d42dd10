#include "engine/InputWindow.h"

#include "engine/tnpEngine_Strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/script.h"
#include "script/user_wait.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TInputWindowForm::TInputWindowForm() {
  setObjectName("InputWindowForm");
  // Dialog border without border icons, fixed client size, centred on the screen.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(457, 182);
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);

  ediMain = new QLineEdit(this);
  ediMain->setObjectName("ediMain");
  ediMain->setGeometry(4, 152, 445, 24);
  staMain = new QLabel(this);
  staMain->setObjectName("staMain");
  staMain->setGeometry(8, 8, 309, 137);
  staMain->setWordWrap(true);
  staMain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  staMain->setTextFormat(Qt::PlainText);
  btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(328, 4, 121, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(328, 36, 121, 25);
  setTabOrder(ediMain, btnOK);
  setTabOrder(btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TInputWindowForm::btnOKClick() { accept(); }
void TInputWindowForm::btnCancelClick() { reject(); }

std::optional<std::string> tnpShowInputWindow(const std::string& Text, const std::string& DefaultValue) {
  // A program without a window system (a console tool hosting plugins) cannot show a form; the
  // window counts as cancelled, as an unanswered modal window does in headless runs.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    platform::ui::log_shown({"modal InputWindowForm", tnpEngineText(esInputWindowCaption), Text,
                             "reject (no window system)"});
    return std::nullopt;
  }
  TInputWindowForm form;
  form.setWindowTitle(QString::fromStdString(tnpEngineText(esInputWindowCaption)));
  form.ediMain->setText(QString::fromStdString(DefaultValue));
  form.staMain->setText(QString::fromStdString(Text));
  form.ediMain->setFocus();
  // The window waits for the user: that time is not the calling script's (its time-out).
  script::UserWait wait;
  if (platform::ui::run_modal(form) == QDialog::Accepted) return form.ediMain->text().toStdString();
  return std::nullopt;
}
