#include "runtime/LogFileViewWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/tnpRuntime_Strings.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TLogfileViewWindow::TLogfileViewWindow(Variant variant, QWidget* parent) : QDialog(parent), variant_(variant) {
  setObjectName("LogfileViewWindow");
  const bool info = variant == Variant::Info;
  setWindowTitle(info ? "Logfile Viewer - $appname1" : "Automatic Updates Logfile");
  resize(info ? 766 : 800, info ? 496 : 536);
  Qt::WindowFlags flags = Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint;
  if (!info) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame(this);
  panel->setObjectName("pnlMain");
  panel->setFrameShape(QFrame::NoFrame);
  outer->addWidget(panel);
  auto* panel_layout = new QVBoxLayout(panel);
  panel_layout->setContentsMargins(4, 4, 4, 4);
  grp_main_ = new QGroupBox(" Logfile ", panel);
  grp_main_->setObjectName("grpMain");
  panel_layout->addWidget(grp_main_);
  auto* group_layout = new QVBoxLayout(grp_main_);
  mmo_ = new QPlainTextEdit(grp_main_);
  mmo_->setObjectName("mmo");
  mmo_->setReadOnly(true);
  mmo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont mono("Courier New");
  mono.setStyleHint(QFont::Monospace);
  mmo_->setFont(mono);
  QPalette p = mmo_->palette();
  p.setColor(QPalette::Base, palette().color(QPalette::Button));
  mmo_->setPalette(p);
  group_layout->addWidget(mmo_);

  CreateOptions = [] { return tnpSettings::CoGlobalOptions::Create(); };

  // The form's texts come from the language in force.
  platform::ui::Localizer::instance().translate_form(this, "tnpRuntime");

  form_ctrl_ = new TTNXFormCtrl(this);
  form_ctrl_->SetShowInTaskbar(true);
  form_ctrl_->SetLoadWindowSize(false);
  form_ctrl_->SetReconfigureFont(true);
  if (info) form_ctrl_->SetShowFormTitleAsAppTitle(true);
  form_ctrl_->Loaded();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  if (!info) mmo_->clear();
}

void TLogfileViewWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && variant_ == Variant::Info) {
    shown_ = true;
    FormActivate();
  }
}

bool TLogfileViewWindow::event(QEvent* event) {
  // Coming back to the window shows the entries written meanwhile. After a failed read the
  // error box itself hands the activation back, so that one is not read again.
  if (event->type() == QEvent::WindowActivate && variant_ == Variant::Info && shown_ && !read_failed_)
    FormActivate();
  return QDialog::event(event);
}

void TLogfileViewWindow::FormActivate() {
  if (variant_ != Variant::Info) return;
  mmo_->setPlainText(QString::fromStdString(tnpRuntimeStr(rsLogReading)));
  repaint();
  read_failed_ = false;
  try {
    platform::com::ComPtr<tnpSettings::IGlobalOptions> options = CreateOptions();
    if (!options) throw std::runtime_error("The GlobalOptions object cannot be created.");
    const std::string file = options->LogfileDir() + tnpGetSystemCfgProp(scpLogfileCurrentFilename);
    const std::string missing = NQ_InsertParams(tnpRuntimeStr(rsLogNotFound), {file});
    const std::string text = NQ_ReadFileToString(file, missing);
    mmo_->setPlainText(QString::fromStdString(text));
    grp_main_->setTitle(QString::fromStdString(file));
  } catch (const std::exception& e) {
    mmo_->clear();
    read_failed_ = true;
    tnMBoxError(e.what());
  }
}

void TLogfileViewWindow::ShowText(const std::string& text) {
  mmo_->setPlainText(QString::fromStdString(text));
  platform::ui::run_modal(*this);
}
