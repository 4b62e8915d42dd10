#include "config/AddEditEntryDialog.h"

#include "common/tnpTools.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The folder part of a Windows path, without its trailing separator.
std::string FolderOf(const std::string& path) {
  const auto p = path.find_last_of("\\/");
  if (p == std::string::npos) return {};
  std::string folder = path.substr(0, p);
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

TAddEditEntryDialog::TAddEditEntryDialog(const Layout& layout,
                                         platform::com::ComPtr<tnpSettings::IGlobalOptions> options,
                                         QWidget* parent)
    : QDialog(parent), layout_(layout) {
  setObjectName(layout.object_name);
  setWindowTitle(layout.caption);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* grid = new QGridLayout;
  auto* lblName = new QLabel("Name:", this);
  lblName->setObjectName("lblName");
  ediName_ = new QLineEdit(this);
  ediName_->setObjectName("ediName");
  ediName_->setMinimumWidth(300);
  lblName->setBuddy(ediName_);
  auto* lblSecond = new QLabel(layout.second_label, this);
  lblSecond->setObjectName(QString("lbl") + QString(layout.second_edit).mid(3));
  ediSecond_ = new QLineEdit(this);
  ediSecond_->setObjectName(layout.second_edit);
  lblSecond->setBuddy(ediSecond_);
  btnSelect_ = new QPushButton("...", this);
  btnSelect_->setObjectName("btnSelect");
  btnSelect_->setFixedWidth(btnSelect_->fontMetrics().horizontalAdvance("....") + 16);
  grid->addWidget(lblName, 0, 0);
  grid->addWidget(ediName_, 0, 1, 1, 2);
  grid->addWidget(lblSecond, 1, 0);
  grid->addWidget(ediSecond_, 1, 1);
  grid->addWidget(btnSelect_, 1, 2);

  lblTip_ = new QLabel(layout.tip, this);
  lblTip_->setObjectName("lblTip");
  lblTip_->setWordWrap(true);
  lblTip_->setFrameShape(QFrame::StyledPanel);
  lblTip_->setMargin(6);

  btnOK_ = new QPushButton("&OK", this);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton("&Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);

  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addWidget(lblTip_);
  column->addStretch(1);
  column->addLayout(buttons);

  connect(btnSelect_, &QPushButton::clicked, this, [this] {
    try {
      btnSelectClick();
    } catch (const std::exception& e) {
      NQ_MBError(e.what());
    }
  });
  connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  form_ctrl_ = new TTNXFormCtrl(this, std::move(options));
  platform::ui::Localizer::instance().translate_form(this, "tnpConfig");
}

void TAddEditEntryDialog::SetUpFormCtrl(bool load_window_size, bool app_title_as_form_title) {
  form_ctrl_->SetReconfigureFont(true);
  form_ctrl_->SetLoadWindowSize(load_window_size);
  form_ctrl_->Loaded();
  if (app_title_as_form_title) form_ctrl_->SetShowAppTitleAsFormTitle(true);
  adjustSize();
}

bool TAddEditEntryDialog::Execute() { return platform::ui::run_modal(*this) == QDialog::Accepted; }

void TAddEditEntryDialog::showEvent(QShowEvent* event) {
  FormShow();
  // The dialog opens centred on the screen, whatever placement it restored.
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
}

void TAddEditEntryDialog::FormShow() {
  ediName_->setText(Q(first_field_));
  ediSecond_->setText(Q(second_field_));
}

void TAddEditEntryDialog::btnSelectClick() {
  platform::ui::FileDialogRequest request;
  request.owner = this;
  request.caption = layout_.select_caption;
  request.filter = layout_.filter;
  request.initial_dir = FolderOf(ediSecond_->text().toStdString());
  if (auto picked = platform::ui::open_file_dialog(request)) ediSecond_->setText(Q(*picked));
}

void TAddEditEntryDialog::btnOKClick() { accept(); }

void TAddEditEntryDialog::accept() {
  // Whichever way the dialog is confirmed (the button, Enter), the fields take the edits.
  first_field_ = ediName_->text().toStdString();
  second_field_ = ediSecond_->text().toStdString();
  QDialog::accept();
}
