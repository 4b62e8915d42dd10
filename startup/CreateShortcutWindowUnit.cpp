#include "startup/CreateShortcutWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "startup/tnpExec_Strings.h"
#include "typelib/tnpSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TCreateShortcutWindow::TCreateShortcutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateShortcutWindow");
  setWindowTitle(Q(tnpExecStr(esShortcutCaption)));
  setFixedSize(442, 328);

  auto* group = new QGroupBox(Q(tnpExecStr(esShortcutGroup)), this);
  group->setGeometry(12, 10, 418, 140);
  auto* gl = new QVBoxLayout(group);
  auto add = [&](const char* name) {
    auto* r = new QRadioButton(group);
    r->setObjectName(name);
    gl->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
      if (on) Choose(r);
    });
    return r;
  };
  rdDefaultUI_ = add("rdDefaultUI");
  rdWizards_ = add("rdWizards");
  rdWelcome_ = add("rdWelcome");
  rdAutoUpdate_ = add("rdAutoUpdate");
  rdPartnersite_ = add("rdPartnersite");
  rdPartnersite_->hide();  // the partner site's link is never offered

  auto* desc = new QGroupBox(Q(tnpExecStr(esDescriptionGroup)), this);
  desc->setGeometry(12, 158, 418, 110);
  auto* dl = new QVBoxLayout(desc);
  staDescription_ = new QLabel(desc);
  staDescription_->setObjectName("staDescription");
  staDescription_->setWordWrap(true);
  staDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  dl->addWidget(staDescription_);

  btnCreate_ = new QPushButton(Q(tnpExecStr(esCreateShortcut)), this);
  btnCreate_->setObjectName("btnCreate");
  btnCreate_->setGeometry(172, 284, 150, 30);
  connect(btnCreate_, &QPushButton::clicked, this, [this] {
    btnCreateClick();
    FormActivate();  // the box's end activates the window again
  });
  auto* close = new QPushButton(Q(tnpExecStr(esClose)), this);
  close->setObjectName("btnClose");
  close->setGeometry(330, 284, 100, 30);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TCreateShortcutWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TCreateShortcutWindow::FormActivate() {
  rdDefaultUI_->setText(Q(tnpTranslateAppNameString(tnpExecStr(esChoiceClassic))));
  rdWelcome_->setText(Q(tnpTranslateAppNameString(tnpExecStr(esChoiceWelcome))));
  rdWizards_->setText(Q(tnpTranslateAppNameString(tnpExecStr(esChoiceWizards))));
  rdAutoUpdate_->setText(Q(tnpTranslateAppNameString(tnpExecStr(esChoiceAutoUpdate))));
  staDescription_->setText(Q(NQ_ReplaceAll(tnpExecStr(esShortcutDescription), "%s", btnCreate_->text().toStdString())));
  rdDefaultUI_->setChecked(true);
  Choose(rdDefaultUI_);
}

void TCreateShortcutWindow::Choose(QRadioButton* choice) {
  SystemCfgPropertyEnum key = scpLinkFileDefaultUI;
  if (choice == rdWizards_) key = scpLinkFileWizards;
  else if (choice == rdWelcome_) key = scpLinkFileWelcome;
  else if (choice == rdAutoUpdate_) key = scpLinkFileAutoUpdate;
  else if (choice == rdPartnersite_) key = scpLinkFilePartnersite;
  link_file_ = tnpGetSystemCfgProp(key) + kLinkExtension;
  desktop_name_ = choice->text().toStdString() + kLinkExtension;
}

void TCreateShortcutWindow::btnCreateClick() {
  std::string desktop = NQ_GetSpecialFolder(CSIDL_DESKTOPDIRECTORY);
  if (desktop.empty() || desktop.back() != '\\') desktop += '\\';
  const std::string source = tnpSettings::CoGlobalOptions::Create()->BasePath() + link_file_;
  const std::string target = desktop + desktop_name_;
  if (platform::copy_file(source, target, false)) {
    NQ_MBInfo(tnpExecStr(esShortcutCreated));
  } else {
    NQ_MBError(NQ_InsertParams(tnpExecStr(esShortcutFailed), {source, target}) + tnGetLastErrorString());
  }
}
