#include "engine/HiveDialogs.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "engine/LocalUserProfiles.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"
#include "script/user_wait.h"
#include "typelib/tnpSettings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Upper case of the letters A to Z only, as the user names are compared.
std::string UpperAZ(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = new QPushButton(QString::fromUtf8(Caption), Parent);
  button->setObjectName(QString::fromUtf8(Name));
  return button;
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption) {
  auto* label = new QLabel(QString::fromUtf8(Caption), Parent);
  label->setObjectName(QString::fromUtf8(Name));
  label->setWordWrap(true);
  return label;
}

QGroupBox* Group(QWidget* Parent, const char* Name, const char* Caption, QWidget* Content) {
  auto* group = new QGroupBox(QString::fromUtf8(Caption), Parent);
  group->setObjectName(QString::fromUtf8(Name));
  auto* layout = new QVBoxLayout(group);
  if (Content) layout->addWidget(Content);
  return group;
}

// The help command of the settings library's executer.
void OpenHelp() {
  auto executer = tnpSettings::CoExecuter::Create();
  executer->set_ExecType(static_cast<std::int32_t>(tnpSettings::execHelpMain));
  tnShellExecute(executer->CommandLine());
}

// A fixed dialog frame with only the system menu, and its form control: a taskbar button and the
// user's font, no stored placement.
TTNXFormCtrl* FixedFrame(QDialog& Dialog, const char* Name, const char* Caption) {
  Dialog.setObjectName(QString::fromUtf8(Name));
  Dialog.setWindowTitle(QString::fromUtf8(Caption));
  Dialog.setModal(true);
  Dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  auto* control = new TTNXFormCtrl(&Dialog);
  control->setObjectName("TNXFormCtrl1");
  control->SetLoadWindowSize(false);
  control->SetShowInTaskbar(true);
  control->SetReconfigureFont(true);
  return control;
}

}  // namespace

TPluginUnitRegLoadForm::TPluginUnitRegLoadForm() {
  TTNXFormCtrl* formControl = FixedFrame(*this, "PluginUnitRegLoadForm", "User Registry File Loading");
  profiles_ = platform::com::make_object<TLocalUserProfiles>();

  lstUsers_ = new QListWidget(this);
  lstUsers_->setObjectName("lstUsers");
  auto* btnOK = Button(this, "btnOK", "&OK");
  btnOK->setDefault(true);
  auto* btnCancel = Button(this, "btnCancel", "&Cancel");
  auto* btnBrowse = Button(this, "btnBrowse", "&Browse");
  auto* btnHelp = Button(this, "btnHelp", "&Help");
  auto* users = new QWidget(this);
  auto* usersLayout = new QHBoxLayout(users);
  usersLayout->addWidget(lstUsers_, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnOK, btnCancel, btnBrowse, btnHelp}) buttons->addWidget(b);
  buttons->addStretch();
  usersLayout->addLayout(buttons);
  staSID_ = Label(this, "staSID", "");
  staFilename_ = Label(this, "staFilename", "");
  auto* staDesc = Label(this, "staDesc",
                        "Please select the user you wish to change in the list above. Any change that is "
                        "made to HKEY_CURRENT_USER is then applied to that user and not your account. "
                        "Please see the help file for more information.");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Group(this, "grpUsers", "Users on this computer", users));
  layout->addWidget(Group(this, "grpSID", "SID", staSID_));
  layout->addWidget(Group(this, "Filename", "Filename", staFilename_));
  layout->addWidget(Group(this, "grpDescription", "Description", staDesc));

  std::string current = NQ_GetUserName();
  if (current.empty()) current = "Default";
  const std::string currentUpper = UpperAZ(current);
  for (int i = 0; i < profiles_->Count(); ++i) {
    const std::string name = profiles_->Username(i);
    if (UpperAZ(name) != currentUpper) lstUsers_->addItem(Q(name));
  }

  // The OK button has no closing result of its own: btnOKClick decides.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
  connect(lstUsers_, &QListWidget::itemSelectionChanged, this, [this] { lstUsersClick(); });
  platform::ui::Localizer::instance().translate_form(this, kEngineModule);
  formControl->Loaded();
}

TPluginUnitRegLoadForm::~TPluginUnitRegLoadForm() = default;

void TPluginUnitRegLoadForm::lstUsersClick() {
  QListWidgetItem* item = lstUsers_->currentItem();
  if (!item || !item->isSelected()) return;
  const std::string chosen = UpperAZ(item->text().toStdString());
  for (int i = 0; i < profiles_->Count(); ++i) {
    if (UpperAZ(profiles_->Username(i)) == chosen) {
      staSID_->setText(Q(profiles_->SID(i)));
      staFilename_->setText(Q(profiles_->FileName(i)));
      return;
    }
  }
}

void TPluginUnitRegLoadForm::btnOKClick() { accept(); }

void TPluginUnitRegLoadForm::accept() {
  if (!staFilename_->text().isEmpty()) QDialog::accept();
}

void TPluginUnitRegLoadForm::btnBrowseClick() {
  platform::ui::FileDialogRequest request;
  request.owner = this;
  request.caption = "Please select a user registry file (NTUser.DAT) to open";
  request.filter = "NTUser.DAT|ntuser.dat|*.*|*.*";
  request.show_hidden = true;  // a profile's NTUSER.DAT is a hidden file
  // The dialog service converts the host path and refuses a file outside every drive.
  const std::optional<std::string> file = platform::ui::open_file_dialog(request);
  if (!file) return;
  staFilename_->setText(Q(*file));
  QDialog::accept();
}

void TPluginUnitRegLoadForm::btnHelpClick() { OpenHelp(); }

std::string TPluginUnitRegLoadForm::SID() const { return staSID_->text().toStdString(); }
std::string TPluginUnitRegLoadForm::Filename() const { return staFilename_->text().toStdString(); }

TPluginUnitRegLoadMachineForm::TPluginUnitRegLoadMachineForm() {
  TTNXFormCtrl* formControl = FixedFrame(*this, "PluginUnitRegLoadMachineForm", "Computer Registry File Loading");
  ediSoftwareFile_ = new QLineEdit(this);
  ediSoftwareFile_->setObjectName("ediSoftwareFile");
  ediSystemFile_ = new QLineEdit(this);
  ediSystemFile_->setObjectName("ediSystemFile");
  auto* btnBrowseSoftware = Button(this, "btnBrowseSoftwareFile", "...");
  auto* btnBrowseSystem = Button(this, "btnBrowseSystemFile", "...");
  auto* btnOK = Button(this, "btnOK", "&OK");
  btnOK->setDefault(true);
  auto* btnCancel = Button(this, "btnCancel", "&Cancel");
  auto* btnHelp = Button(this, "btnHelp", "&Help");

  auto row = [this](QLineEdit* edit, QPushButton* browse) {
    auto* w = new QWidget(this);
    auto* l = new QHBoxLayout(w);
    l->addWidget(edit, 1);
    l->addWidget(browse);
    return w;
  };
  auto* staDesc = Label(this, "staDesc",
                        "Please select the files \"SOFTWARE\" and \"SYSTEM\" from the machine you wish to "
                        "change. Any change applied to HKEY_LOCAL_MACHINE will then be applied to these "
                        "loaded files and not your registry. Note: Both files have no extension. ");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {btnOK, btnCancel, btnHelp}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Group(this, "grpSoftwareFile", "\"Software\" registry file", row(ediSoftwareFile_, btnBrowseSoftware)));
  layout->addWidget(Group(this, "grpSystemFile", "\"System\" registry file", row(ediSystemFile_, btnBrowseSystem)));
  layout->addWidget(Group(this, "grpDescription", "Description - MACHINE", staDesc));
  layout->addLayout(buttons);

  const std::string system = platform::system_directory();
  ediSoftwareFile_->setText(Q(system + "\\config\\software"));
  ediSystemFile_->setText(Q(system + "\\config\\system"));

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
  connect(btnBrowseSoftware, &QPushButton::clicked, this, [this] { btnBrowseSoftwareFileClick(); });
  connect(btnBrowseSystem, &QPushButton::clicked, this, [this] { btnBrowseSystemFileClick(); });
  platform::ui::Localizer::instance().translate_form(this, kEngineModule);
  formControl->Loaded();
}

void TPluginUnitRegLoadMachineForm::Browse(QLineEdit* Edit) {
  platform::ui::FileDialogRequest request;
  request.owner = this;
  request.filter = "*.*|*.*";
  request.initial_dir = Edit->text().toStdString();
  const std::optional<std::string> file = platform::ui::open_file_dialog(request);
  if (file) Edit->setText(Q(*file));
}

void TPluginUnitRegLoadMachineForm::btnBrowseSoftwareFileClick() { Browse(ediSoftwareFile_); }
void TPluginUnitRegLoadMachineForm::btnBrowseSystemFileClick() { Browse(ediSystemFile_); }
void TPluginUnitRegLoadMachineForm::btnOKClick() { accept(); }
void TPluginUnitRegLoadMachineForm::btnHelpClick() { OpenHelp(); }

void TPluginUnitRegLoadMachineForm::accept() {
  if (!ediSoftwareFile_->text().isEmpty() && !ediSystemFile_->text().isEmpty()) QDialog::accept();
}

// The dialogs wait for the user: that time is not the calling script's (its time-out).
std::optional<std::string> tnpRunUserHiveDialog() {
  script::UserWait wait;
  TPluginUnitRegLoadForm form;
  if (platform::ui::run_modal(form) != QDialog::Accepted) return std::nullopt;
  return form.Filename();
}

std::optional<std::pair<std::string, std::string>> tnpRunMachineHiveDialog() {
  script::UserWait wait;
  TPluginUnitRegLoadMachineForm form;
  if (platform::ui::run_modal(form) != QDialog::Accepted) return std::nullopt;
  return std::make_pair(form.SoftwareFile()->text().toStdString(), form.SystemFile()->text().toStdString());
}
