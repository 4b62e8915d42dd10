#include "startup/MainWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/ui/dialogs.h"
#include "runtime/TNXCursors.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXUrlLabel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kPlaceholder = "%TNP_BASE_PATH%";
constexpr const char* kNotFound =
    "Unable to find file or folder <%1>. Please make sure that you have selected the base path of the BartPE "
    "directory (e.g. C:\\Program Files\\BartPE\\).";
constexpr const char* kInstalled =
    "The required files for PE Builder have been installed. The next time you start PE Builder, Tarnix Pro will be "
    "automatically burned on the CD. Once you have booted from the created CD, please select \"nu2 menu\" -> "
    "\"Programs\" -> \"Tarnix Pro\" to start it. ";

}  // namespace

void CopyTemplateFile(const std::string& source, const std::string& target) {
  const std::string text = NQ_ReadFileToString(source, "");
  NQ_WriteStringToFile(target, NQ_ReplaceAll(text, kPlaceholder, tnpGetBasePath()));
}

TMainWindow::TMainWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("MainWindow");
  setWindowTitle(Q(tnpTranslateAppNameString("$appname1 BartPE Enabler")));
  resize(555, 416);
  auto* root = new QVBoxLayout(this);

  auto* grpBartPE = new QGroupBox("PE Builder (BartPE) Base Path", this);
  grpBartPE->setObjectName("grpBartPE");
  auto* pl = new QHBoxLayout(grpBartPE);
  ediPath_ = new QLineEdit(grpBartPE);
  ediPath_->setObjectName("ediPath");
  auto* btnSelectPath = new QPushButton("...", grpBartPE);
  btnSelectPath->setObjectName("btnSelectPath");
  btnSelectPath->setFixedWidth(36);
  pl->addWidget(ediPath_);
  pl->addWidget(btnSelectPath);
  root->addWidget(grpBartPE);

  auto* grpDesc = new QGroupBox("Description", this);
  grpDesc->setObjectName("grpDesc");
  auto* dl = new QVBoxLayout(grpDesc);
  auto* staDesc1 = new QLabel(
      "This application will add support for Tarnix Pro to PE Builder (BartPE). It will simply add a link from BartPE "
      "to the directory where Tarnix Pro is currently installed.",
      grpDesc);
  staDesc1->setObjectName("staDesc1");
  staDesc1->setWordWrap(true);
  auto* staDesc3 = new QLabel(
      "You only need to run this application once, each time you run PE Builder the current files from your Tarnix "
      "Pro folder will be used automatically.",
      grpDesc);
  staDesc3->setObjectName("staDesc3");
  staDesc3->setWordWrap(true);
  dl->addWidget(staDesc1);
  dl->addWidget(staDesc3);
  dl->addStretch();
  root->addWidget(grpDesc, 1);

  auto* grpBartPEURL = new QGroupBox("PE Builder (BartPE) URL", this);
  grpBartPEURL->setObjectName("grpBartPEURL");
  auto* ul = new QVBoxLayout(grpBartPEURL);
  BartPEUrl_ = new TTNXUrlLabel(grpBartPEURL);
  BartPEUrl_->setObjectName("BartPEUrl");
  BartPEUrl_->SetCaption(tnpGetSystemCfgProp(scpBartPE_URL));
  BartPEUrl_->setMinimumHeight(BartPEUrl_->fontMetrics().height() + 6);
  ul->addWidget(BartPEUrl_);
  root->addWidget(grpBartPEURL);

  auto* buttons = new QHBoxLayout;
  auto* btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  auto* btnOK = new QPushButton("&OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  auto* btnClose = new QPushButton("&Close", this);
  btnClose->setObjectName("btnClose");
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnClose);
  root->addLayout(buttons);

  connect(btnSelectPath, &QPushButton::clicked, this, [this] { btnSelectPathClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    try {
      btnOKClick();
    } catch (const std::exception& e) {
      tnMBoxError(e.what());
    }
  });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

  TNXCursors1_ = new TTNXCursors(this);
  TNXCursors1_->setObjectName("TNXCursors1");
  TNXFormCtrl1_ = new TTNXFormCtrl(this);
  TNXFormCtrl1_->setObjectName("TNXFormCtrl1");
  TNXFormCtrl1_->SetShowInTaskbar(true);
  TNXFormCtrl1_->SetShowFormTitleAsAppTitle(true);
  TNXFormCtrl1_->SetReconfigureFont(true);
  TNXFormCtrl1_->SetLoadWindowSize(false);
  TNXFormCtrl1_->Loaded();
}

void TMainWindow::btnSelectPathClick() {
  // The folder browser's root is the drives.
  if (auto folder = platform::ui::folder_dialog({this, "PE Builder (BartPE) Base Path", ""})) ediPath_->setText(Q(*folder));
}

void TMainWindow::btnOKClick() {
  std::string p = ediPath_->text().toStdString();
  if (p.empty() || p.back() != '\\') p += '\\';
  const std::string check1 = p + tnpGetSystemCfgProp(scpBartPE_Check1);
  if (!platform::file_exists(check1)) {
    tnMBoxError(NQ_InsertParams(kNotFound, {check1}));
    return;
  }
  const std::string check2 = p + tnpGetSystemCfgProp(scpBartPE_Check2);
  if (!platform::folder_exists(check2)) {
    tnMBoxError(NQ_InsertParams(kNotFound, {check2}));
    return;
  }
  const std::string d = check2 + "\\" + tnpGetSystemCfgProp(scpBartPE_PEPlugSubFolder) + "\\";
  (void)platform::create_directory(d);
  for (SystemCfgPropertyEnum key : {scpBartPE_CopyFile1, scpBartPE_CopyFile2, scpBartPE_CopyFile3}) {
    const std::string value = tnpGetSystemCfgProp(key);
    CopyTemplateFile(tnpGetBasePath() + value, d + platform::name_part(value));
  }
  tnMBoxInfo(kInstalled);
  close();
}

void TMainWindow::btnCloseClick() { close(); }

void TMainWindow::btnHelpClick() { tnShellExecute(tnpGetBasePath() + tnpGetSystemCfgProp(scpBartPE_CopyFile1)); }
