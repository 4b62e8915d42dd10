#include "info/ItemInfoWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "info/InfoForms.h"
#include "info/tnpInfo_Strings.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXCursors.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXOSVersionCtrl.h"
#include "runtime/TNXUrlLabel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* DataLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info_forms::KeepTexts(label);
  return label;
}

QLabel* Note(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

QWidget* Page(QTabWidget* pages, const char* name, const char* caption) {
  auto* page = new QWidget(pages);
  page->setObjectName(name);
  pages->addTab(page, caption);
  return page;
}

QGroupBox* Group(const char* name, const char* caption, QWidget* page) {
  auto* group = new QGroupBox(caption, page);
  group->setObjectName(name);
  return group;
}

// Blanks and line breaks at both ends go.
std::string Trimmed(std::string text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// The name after the folder, as ExtractFileName gives it.
std::string FileNamePart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

TItemInfoWindow::TItemInfoWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ItemInfoWindow");
  setWindowTitle("Item Information - $appname1");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(660, 440);

  auto* outer = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pgcMain");
  outer->addWidget(pages_);

  // General
  {
    QWidget* page = Page(pages_, "tabGeneral", " General ");
    auto* layout = new QVBoxLayout(page);
    QGroupBox* group = Group("grpGeneral", "General Information", page);
    auto* form = new QFormLayout(group);
    sta_file_name_ = DataLabel("staFileName", group);
    sta_file_name_->setWordWrap(true);
    sta_name_ = DataLabel("staName", group);
    sta_version_ = DataLabel("staVersion", group);
    form->addRow(Note("lblFileName", "Filename:", group), sta_file_name_);
    form->addRow(Note("lblName", "Name:", group), sta_name_);
    form->addRow(Note("lblVersion", "Version:", group), sta_version_);
    static const char* const kPathNames[] = {"staUIPath1", "staUIPath2", "staUIPath3", "staUIPath4", "staUIPath5"};
    for (std::size_t i = 0; i < sta_ui_path_.size(); ++i) {
      sta_ui_path_[i] = DataLabel(kPathNames[i], group);
      if (i == 0)
        form->addRow(Note("lblUIPath", "Path(s):", group), sta_ui_path_[i]);
      else
        form->addRow(QString(), sta_ui_path_[i]);
    }
    layout->addWidget(group);

    QGroupBox* clip = Group("grpClipboard", "Clipboard Commands", page);
    auto* clip_layout = new QHBoxLayout(clip);
    btn_copy_file_name_ = new QPushButton("C&opy filename", clip);
    btn_copy_file_name_->setObjectName("btnCopyFileName");
    btn_copy_path_and_name_ = new QPushButton("Co&py path and name", clip);
    btn_copy_path_and_name_->setObjectName("btnCopyPathAndName");
    clip_layout->addWidget(btn_copy_file_name_);
    clip_layout->addWidget(btn_copy_path_and_name_);
    clip_layout->addStretch();
    layout->addWidget(clip);
    layout->addStretch();
  }
  // Author
  {
    QWidget* page = Page(pages_, "tabAuthor", " Author ");
    auto* layout = new QVBoxLayout(page);
    QGroupBox* group = Group("grpAuthor", "Author Information", page);
    auto* form = new QFormLayout(group);
    sta_author_ = DataLabel("staAuthor", group);
    sta_contact_ = new TTNXUrlLabel(group);
    sta_contact_->setObjectName("staContact");
    info_forms::KeepTexts(sta_contact_);
    sta_contact_->setMinimumSize(240, 20);
    sta_copyright_ = DataLabel("staCopyright", group);
    sta_copyright_->setWordWrap(true);
    form->addRow(Note("lblAuthor", "Author:", group), sta_author_);
    form->addRow(Note("lblContact", "Contact:", group), sta_contact_);
    form->addRow(Note("lblCopyright", "Copyright:", group), sta_copyright_);
    layout->addWidget(group);
    layout->addWidget(Note("lblAuthorNote", "Some information about the Author of this plug-in.", page));
    layout->addStretch();
  }
  // OS Version
  {
    QWidget* page = Page(pages_, "tabOSVersion", " OS Version ");
    auto* layout = new QVBoxLayout(page);
    QGroupBox* group = Group("grpOSVersion", "Operation System Version(s)", page);
    auto* boxes = new QGridLayout(group);
    static const char* const kNames[] = {"CB_1_Win95", "CB_2_WinNT", "CB_3_Win98", "CB_4_Win2K",
                                         "CB_5_WinME", "CB_6_WinXP", "CB_7_Win2003"};
    static const char* const kLabels[] = {"Windows 95", "Windows NT 4.0", "Windows 98", "Windows 2000",
                                          "Windows ME", "Windows XP", "Windows 2003"};
    for (std::size_t i = 0; i < os_boxes_.size(); ++i) {
      os_boxes_[i] = new QCheckBox(kLabels[i], group);
      os_boxes_[i]->setObjectName(kNames[i]);
      os_boxes_[i]->setEnabled(false);
      boxes->addWidget(os_boxes_[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    layout->addWidget(group);
    layout->addWidget(Note("lblOSNote",
                           "These items show you on which OSs the plug-in will work. If the plug-in basically "
                           "works on any OS, no checkmarks will appear.",
                           page));
    layout->addStretch();
    os_version_ctrl_ = new TTNXOSVersionCtrl(this);
    os_version_ctrl_->setObjectName("TNXOSVersionCtrl");
    os_version_ctrl_->CB_1_Win95 = os_boxes_[0];
    os_version_ctrl_->CB_2_WinNT = os_boxes_[1];
    os_version_ctrl_->CB_3_Win98 = os_boxes_[2];
    os_version_ctrl_->CB_4_Win2K = os_boxes_[3];
    os_version_ctrl_->CB_5_WinME = os_boxes_[4];
    os_version_ctrl_->CB_6_WinXP = os_boxes_[5];
    os_version_ctrl_->CB_7_Win2003 = os_boxes_[6];
  }
  // Flags
  {
    QWidget* page = Page(pages_, "tabFlags", " Flags ");
    auto* layout = new QVBoxLayout(page);
    QGroupBox* group = Group("grpFlags", "Flag(s) set for this item", page);
    auto* boxes = new QVBoxLayout(group);
    chk_sys_critical_ = new QCheckBox("Is System Critical", group);
    chk_sys_critical_->setObjectName("chkFlagSysCritical");
    chk_sys_critical_->setEnabled(false);
    chk_admin_rights_ = new QCheckBox("Requires Admin Privileges", group);
    chk_admin_rights_->setObjectName("chkFlagAdminRights");
    chk_admin_rights_->setEnabled(false);
    boxes->addWidget(chk_sys_critical_);
    boxes->addWidget(chk_admin_rights_);
    layout->addWidget(group);
    layout->addWidget(Note("lblFlagsNote",
                           "These items show the flags set for this item by the author of it. Please note that "
                           "none of these flags can be activated for a wizard.",
                           page));
    layout->addStretch();
  }
  // Comments
  {
    QWidget* page = Page(pages_, "tabComments", " Comments ");
    auto* layout = new QVBoxLayout(page);
    edi_comment_ = new TTNXItemDescription(page);
    edi_comment_->setObjectName("ediComment");
    info_forms::KeepTexts(edi_comment_);
    layout->addWidget(edi_comment_);
  }
  // Code View
  {
    QWidget* page = Page(pages_, "tabCode", " Code View");
    auto* layout = new QVBoxLayout(page);
    edi_code_ = new QPlainTextEdit(page);
    edi_code_->setObjectName("ediCode");
    edi_code_->setReadOnly(true);
    edi_code_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edi_code_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edi_code_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    edi_code_->setFont(mono);
    info_forms::KeepTexts(edi_code_);
    layout->addWidget(edi_code_);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_close_ = new QPushButton("&Close", this);
  btn_close_->setObjectName("btnClose");
  btn_close_->setDefault(true);
  btn_close_->setAutoDefault(true);
  buttons->addWidget(btn_close_);
  outer->addLayout(buttons);

  connect(btn_close_, &QPushButton::clicked, this, &TItemInfoWindow::btnCloseClick);
  connect(btn_copy_file_name_, &QPushButton::clicked, this, &TItemInfoWindow::btnCopyFileNameClick);
  connect(btn_copy_path_and_name_, &QPushButton::clicked, this, &TItemInfoWindow::btnCopyPathAndNameClick);

  CreateOptions = [] { return tnpSettings::CoGlobalOptions::Create(); };
  CreatePlugin = [] { return tnpEngine::CoPlugin::Create(); };
  CreateWizard = [] { return tnpEngine::CoWizard::Create(); };

  platform::ui::Localizer::instance().translate_form(this, "tnpInfo");
  cursors_ = new TTNXCursors(this);
  form_ctrl_ = info_forms::MakeFormCtrl(this, true, true);
}

void TItemInfoWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !activated_) info_forms::ActivateLater(this);
}

void TItemInfoWindow::FormActivate() {
  if (activated_) return;
  activated_ = true;
  std::string name;
  try {
    platform::com::ComPtr<tnpSettings::IGlobalOptions> options = CreateOptions();
    if (!options) throw std::runtime_error("The GlobalOptions object cannot be created.");
    name = options->ItemInfoPop();
  } catch (const std::exception& e) {
    LoadFailed(e);
    return;
  }
  // Only the last three characters count, compared with the configured extension as it stands.
  const std::string extension = platform::to_upper(NQ_Right(name, 3));
  if (extension == tnpGetSystemCfgProp(scpFilesWizardsExtension))
    ShowWizardInfo(name);
  else
    ShowPluginInfo(name);
}

void TItemInfoWindow::ClearUIPaths() {
  for (QLabel* label : sta_ui_path_) label->clear();
}

void TItemInfoWindow::LoadFailed(const std::exception& e) {
  tnMBoxError(e.what());
  close();
}

std::string TItemInfoWindow::JoinComments(const std::function<std::string(int)>& comment) {
  std::string joined;
  for (int i = 1; i <= 20; ++i) {
    const std::string line = comment(i);
    if (line.empty()) break;
    if (i > 1) joined += "\r\n\r\n";
    joined += line;
  }
  return Trimmed(joined);
}

void TItemInfoWindow::ShowPluginInfo(const std::string& name) {
  ClearUIPaths();
  platform::com::ComPtr<tnpEngine::IPlugin> plugin;
  try {
    plugin = CreatePlugin();
    if (!plugin) throw std::runtime_error("The Plugin object cannot be created.");
    plugin->Load(name);
  } catch (const std::exception& e) {
    LoadFailed(e);
    return;
  }
  try {
    sta_file_name_->setText(QString::fromStdString(plugin->FileName()));
    for (int i = 1; i <= 5; ++i) staUIPath(i)->setText(QString::fromStdString(plugin->UIPath(i)));
    sta_name_->setText(QString::fromStdString(plugin->Name()));
    sta_version_->setText(QString::fromStdString(plugin->Version()));
    sta_author_->setText(QString::fromStdString(plugin->Author()));
    sta_copyright_->setText(QString::fromStdString(plugin->Copyright()));
    chk_sys_critical_->setChecked(!plugin->WarningMessage().empty());
    chk_admin_rights_->setChecked(plugin->AdminRightsRequired());
    sta_contact_->SetCaption(plugin->ContactURL());
    os_version_ctrl_->SetOSVersion(plugin->OSVersion());
    edi_comment_->SetText(JoinComments([&](int i) { return plugin->Comment(i); }));
    edi_code_->setPlainText(QString::fromStdString(plugin->PluginCode()));
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
  }
}

void TItemInfoWindow::ShowWizardInfo(const std::string& name) {
  ClearUIPaths();
  platform::com::ComPtr<tnpEngine::IWizard> wizard;
  try {
    wizard = CreateWizard();
    if (!wizard) throw std::runtime_error("The Wizard object cannot be created.");
    wizard->Load(name);
  } catch (const std::exception& e) {
    LoadFailed(e);
    return;
  }
  try {
    sta_file_name_->setText(QString::fromStdString(wizard->FileName()));
    staUIPath(1)->setText(QString::fromStdString(wizard->UIPath()));
    sta_name_->setText(QString::fromStdString(wizard->Name()));
    sta_version_->setText(QString::fromStdString(wizard->Version()));
    sta_author_->setText(QString::fromStdString(wizard->Author()));
    sta_copyright_->setText(QString::fromStdString(wizard->Copyright()));
    sta_contact_->SetCaption(wizard->ContactURL());
    edi_comment_->SetText(JoinComments([&](int i) { return wizard->Comment(i); }));
    edi_code_->setPlainText(QString::fromStdString(tnpInfoStr(isWizardCodeNotAvailable)));
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
  }
}

void TItemInfoWindow::btnCloseClick() { close(); }

void TItemInfoWindow::btnCopyFileNameClick() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromStdString(FileNamePart(sta_file_name_->text().toStdString())));
}

void TItemInfoWindow::btnCopyPathAndNameClick() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(staUIPath(1)->text() + "\\" + sta_name_->text());
}
