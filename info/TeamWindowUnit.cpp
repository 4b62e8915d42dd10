#include "info/TeamWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "info/InfoForms.h"
#include "info/ScrollingCredits.h"
#include "info/tnpInfo_Strings.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

TTeamWindow::TTeamWindow(platform::com::ComPtr<tnpSettings::IGlobalOptions> options, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TeamWindow");
  setWindowTitle("The Team - $appname1");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  resize(420, 300);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  creds_ = new TScrollingCredits(this);
  creds_->setObjectName("creds");
  QFont font("Tahoma");
  font.setPixelSize(15);
  creds_->SetCreditsFont(font);
  creds_->SetCreditsColor(Qt::white);
  creds_->SetBackgroundColor(Qt::black);
  creds_->SetBorderColor(Qt::black);
  creds_->SetInterval(50);
  creds_->SetAnimate(false);
  layout->addWidget(creds_);

  platform::ui::Localizer::instance().translate_form(this, "tnpInfo");
  form_ctrl_ = info_forms::MakeFormCtrl(this, false, false);

  // FormCreate
  if (!options) options = tnpSettings::CoGlobalOptions::Create();
  if (!options) throw std::runtime_error("The GlobalOptions object cannot be created.");
  const std::string path = options->BasePath() + tnpGetSystemCfgProp(scpTeamCfgFile);
  creds_->setCursor(Qt::BlankCursor);
  creds_->SetCredits({});
  creds_->SetCreditsText(QString::fromStdString(NQ_ReadFileToString(path, tnpInfoStr(isTeamFileNotFound))));
}

void TTeamWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !activated_) info_forms::ActivateLater(this);
}

void TTeamWindow::FormActivate() {
  if (activated_) return;
  activated_ = true;
  QFont font = creds_->CreditsFont();
  if (NQ_FontInstalled("Verdana"))
    font.setFamily("Verdana");
  else if (NQ_FontInstalled("Tahoma"))
    font.setFamily("Tahoma");
  creds_->SetCreditsFont(font);
  QGuiApplication::setApplicationDisplayName(windowTitle());
  creds_->SetAnimate(true);
}

void TTeamWindow::FormKeyUp(int key) {
  if (key == Qt::Key_Escape) close();
}

void TTeamWindow::keyReleaseEvent(QKeyEvent* event) {
  FormKeyUp(event->key());
  QDialog::keyReleaseEvent(event);
}
