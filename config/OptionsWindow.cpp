#include "config/OptionsWindow.h"

#include "common/NQTools.h"
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "config/AddEditFavoriteWindow.h"
#include "config/AddEditTool.h"
#include "config/FontChoice.h"
#include "config/tnpConfig_Strings.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXExecuter.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXSysEvents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>
#include <exception>
#include <functional>
#include <limits>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The page names and sheets of the tree, in node order.
struct SheetInfo {
  const char* name;
  const char* caption;
};
constexpr SheetInfo kSheets[kOptionsPageCount] = {
    {"tabLanguage", "Language"},
    {"tabSecurity", "Security"},
    {"tabFolders1", "Main Folders"},
    {"tabFolders2", "Backup Folder"},
    {"tabDisplayFont", "Display Font"},
    {"tabDisplay", "Display Plug-ins"},
    {"tabSimpleTreeViewNavigation", "Tree view Navigation"},
    {"tabLogfile", "Logfile Options"},
    {"tabRecording", "Recording"},
    {"tabCache", "Cache Files"},
    {"tabFavorites", "Favorites"},
    {"tabPrograms", "Programs"},
    {"tabPluginEditor", "Plug-in Editor"},
    {"tabDebugMessages", "Debug Messages"},
    {"tabAutoUpdate", "Auto Updates"},
    {"tabAutoUpdateView", "Auto Updates View"},
    {"tabAutoUpdateProxy", "Auto Updates Proxy"},
    {"tabAutoUpdateUserSites", "Auto Updates User Sites"},
    {"tabResetConfig", "Reset Configuration"},
};

constexpr int kSheetRole = Qt::UserRole + 1;

// Fills a list view from a list object whose entries count from 1; the selected row stays
// selected while it exists.
void FillListView(QTreeWidget* view, int count, const std::function<std::pair<std::string, std::string>(int)>& item) {
  QTreeWidgetItem* current = view->currentItem();
  const int remembered = current && current->isSelected() ? view->indexOfTopLevelItem(current) : -1;
  view->setUpdatesEnabled(false);
  view->clear();
  for (int i = 1; i <= count; ++i) {
    const auto [first, second] = item(i);
    auto* row = new QTreeWidgetItem(view);
    row->setText(0, Q(first));
    row->setText(1, Q(second));
  }
  view->setUpdatesEnabled(true);
  if (remembered >= 0 && remembered < view->topLevelItemCount()) {
    QTreeWidgetItem* row = view->topLevelItem(remembered);
    view->setCurrentItem(row);
    view->scrollToItem(row);
  } else {
    view->setCurrentItem(nullptr);
    view->clearSelection();
  }
}

// The selected row of a list view, or -1.
int SelectedRow(QTreeWidget* view) {
  QTreeWidgetItem* current = view->currentItem();
  return current && current->isSelected() ? view->indexOfTopLevelItem(current) : -1;
}

void SelectRow(QTreeWidget* view, int row) {
  if (row < 0 || row >= view->topLevelItemCount()) return;
  QTreeWidgetItem* item = view->topLevelItem(row);
  view->setCurrentItem(item);
  item->setSelected(true);
  view->scrollToItem(item);
  view->setFocus();
}

}  // namespace

TOptionsWindowObjects TOptionsWindowObjects::Create() {
  TOptionsWindowObjects o;
  o.GlobalOptions = tnpSettings::CoGlobalOptions::Create();
  o.ExternalPrograms = tnpSettings::CoExternalPrograms::Create();
  o.Favorites = tnpSettings::CoFavorites::Create();
  return o;
}

int FirstPageForArgument(const std::string& argument) {
  if (argument.empty()) return opLanguage;
  TTNXExecuter executer;
  executer.SetParam(argument);
  switch (executer.ExecuteType()) {
    case xexecConfigFavorites: return opFavorites;
    case xexecConfigPrograms: return opPrograms;
    case xexecConfigAutoUpdate: return opAutoUpdate;
    default: return opLanguage;
  }
}

bool IsValidLanguageCode(const std::string& code) {
  if (code.empty() || code.size() > 32) return false;
  for (char c : code) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string FolderDialogPreset(const std::string& edit_text) {
  return QString::fromStdString(edit_text).size() > 3 ? edit_text : std::string();
}

int ProxyPortFromText(const std::string& text) {
  // As the class library converts an integer text: blanks around it, an optional sign.
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || end != last) return 0;
  return value;
}

TOptionsWindow::TOptionsWindow(TOptionsWindowObjects objects, const std::string& first_argument, QWidget* parent)
    : QDialog(parent), objects_(std::move(objects)) {
  setObjectName("OptionsWindow");
  // A main window of its own; as a dialog it takes Enter for OK and Escape for Cancel.
  setWindowFlags(Qt::Window);
  setModal(false);
  setWindowTitle("Options - $appname1");
  language_folder_ = tnpGetBasePath() + tnpGetSystemCfgProp(scpLangFolder);
  BuildWidgets();
  platform::ui::Localizer::instance().translate_form(this, "tnpConfig");

  form_ctrl_ = new TTNXFormCtrl(this, objects_.GlobalOptions);
  form_ctrl_->SetShowFormTitleAsAppTitle(true);
  form_ctrl_->SetReconfigureFont(true);
  form_ctrl_->SetLoadWindowSize(false);
  form_ctrl_->Loaded();

  sys_events_ = new TTNXSysEvents(this);
  sys_events_->setObjectName("TNXSysEvents");

  NQ_BringToFront(this);

  // The nodes take their sheets' captions, in the language in force.
  for (int i = 0; i < kOptionsPageCount; ++i) {
    auto* node = new QTreeWidgetItem(trvSelection_);
    node->setText(0, pgcMain_->tabText(i));
    node->setData(0, kSheetRole, i);
  }
  trvSelection_->setCurrentItem(trvSelection_->topLevelItem(opLanguage));
  trvSelection_->setCurrentItem(trvSelection_->topLevelItem(FirstPageForArgument(first_argument)));
  trvSelectionClick();
  connect(trvSelection_, &QTreeWidget::currentItemChanged, this, [this] { Guarded([&] { trvSelectionClick(); }); });
}

TOptionsWindow::~TOptionsWindow() {
  objects_.GlobalOptions.reset();
  objects_.ExternalPrograms.reset();
  objects_.Favorites.reset();
}

template <class F>
void TOptionsWindow::Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
  }
}

QWidget* TOptionsWindow::AddSheet(const char* name, const char* caption) {
  auto* sheet = new QWidget;
  sheet->setObjectName(name);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(4, 4, 4, 4);
  pgcMain_->addTab(sheet, caption);
  return sheet;
}

QCheckBox* TOptionsWindow::AddCheck(QWidget* sheet, const char* name, const char* caption) {
  auto* check = new QCheckBox(caption, sheet);
  check->setObjectName(name);
  static_cast<QVBoxLayout*>(sheet->layout())->addWidget(check);
  return check;
}

QLineEdit* TOptionsWindow::AddFolderRow(QWidget* sheet, const char* label_name, const char* label,
                                        const char* edit_name, const char* button_name,
                                        void (TOptionsWindow::*handler)()) {
  auto* caption = new QLabel(label, sheet);
  caption->setObjectName(label_name);
  auto* edit = new QLineEdit(sheet);
  edit->setObjectName(edit_name);
  caption->setBuddy(edit);
  auto* button = new QPushButton("...", sheet);
  button->setObjectName(button_name);
  button->setFixedWidth(button->fontMetrics().horizontalAdvance("....") + 16);
  connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(button);
  auto* column = static_cast<QVBoxLayout*>(sheet->layout());
  column->addWidget(caption);
  column->addLayout(row);
  return edit;
}

void TOptionsWindow::BuildWidgets() {
  trvSelection_ = new QTreeWidget(this);
  trvSelection_->setObjectName("trvSelection");
  trvSelection_->setHeaderHidden(true);
  trvSelection_->setRootIsDecorated(false);
  trvSelection_->setIndentation(0);
  trvSelection_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trvSelection_->setSelectionBehavior(QAbstractItemView::SelectRows);
  trvSelection_->setMouseTracking(true);  // hot tracking
  trvSelection_->setFixedWidth(190);

  pgcMain_ = new QTabWidget(this);
  pgcMain_->setObjectName("pgcMain");
  pgcMain_->tabBar()->hide();  // the sheets show no tabs; the tree chooses them
  // Tab goes from the tree straight to the page's controls, not to the hidden tab bar.
  pgcMain_->setFocusPolicy(Qt::NoFocus);
  pgcMain_->tabBar()->setFocusPolicy(Qt::NoFocus);
  pgcMain_->setDocumentMode(true);

  // 0 Language
  QWidget* s = AddSheet("tabLanguage", "Language");
  {
    auto* column = static_cast<QVBoxLayout*>(s->layout());
    auto* row = new QHBoxLayout;
    lstLanguages_ = new QListWidget(s);
    lstLanguages_->setObjectName("lstLanguages");
    lstLanguages_->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(lstLanguages_, 1);
    btnSwitchLang_ = new QPushButton("Switch", s);
    btnSwitchLang_->setObjectName("btnSwitchLang");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnSwitchLang_);
    buttons->addStretch(1);
    row->addLayout(buttons);
    column->addLayout(row, 1);
    auto* info = new QGroupBox(s);
    info->setObjectName("grpLanguageInfo");
    auto* grid = new QGridLayout(info);
    const auto add_info = [&](int r, const char* caption_name, const char* caption, const char* value_name) {
      auto* c = new QLabel(caption, info);
      c->setObjectName(caption_name);
      auto* v = new QLabel(info);
      v->setObjectName(value_name);
      v->setWordWrap(true);
      v->setTextInteractionFlags(Qt::TextSelectableByMouse);
      v->setProperty("tnpKeepTexts", true);  // shows the language file's own texts
      grid->addWidget(c, r, 0, Qt::AlignTop);
      grid->addWidget(v, r, 1);
      return v;
    };
    lblLangFileName_ = add_info(0, "lblLangFileNameCaption", "Filename:", "lblLangFileName");
    lblLangIntName_ = add_info(1, "lblLangIntNameCaption", "Int. Name:", "lblLangIntName");
    lblLangCopyright_ = add_info(2, "lblLangCopyrightCaption", "Copyright:", "lblLangCopyright");
    lblLangNotice_ = add_info(3, "lblLangNoticeCaption", "Notice:", "lblLangNotice");
    grid->setColumnStretch(1, 1);
    column->addWidget(info);
    connect(lstLanguages_, &QListWidget::itemSelectionChanged, this, [this] { Guarded([&] { lstLanguagesClick(); }); });
    connect(btnSwitchLang_, &QPushButton::clicked, this, [this] { Guarded([&] { btnSwitchLangClick(); }); });
  }

  // 1 Security
  s = AddSheet("tabSecurity", "Security");
  chkSafeMode_ = AddCheck(s, "chkSafeMode", "Activate Safe Mode");
  chkWarningMessages_ =
      AddCheck(s, "chkWarningMessages", "Display a warning message when activating a system critical plug-in");

  // 2 Main Folders
  s = AddSheet("tabFolders1", "Main Folders");
  ediPlugDir_ = AddFolderRow(s, "lblPlugDir", "Plug-in folder:", "ediPlugDir", "btnBrowsePlugDir",
                             &TOptionsWindow::btnBrowsePlugDirClick);
  ediWizardDir_ = AddFolderRow(s, "lblWizardDir", "Wizard folder:", "ediWizardDir", "btnBrowseWizardDir",
                               &TOptionsWindow::btnBrowseWizardDirClick);

  // 3 Backup Folder
  s = AddSheet("tabFolders2", "Backup Folder");
  ediBackupDir_ = AddFolderRow(s, "lblBackupDir", "Folder for backup copies:", "ediBackupDir", "btnBrowseBackupDir",
                               &TOptionsWindow::btnBrowseBackupDirClick);

  // 4 Display Font
  s = AddSheet("tabDisplayFont", "Display Font");
  {
    auto* caption = new QLabel("Font of the user interface:", s);
    caption->setObjectName("lblFont");
    ediFont_ = new QLineEdit(s);
    ediFont_->setObjectName("ediFont");
    ediFont_->setReadOnly(true);
    ediFont_->setEnabled(false);
    auto* button = new QPushButton("...", s);
    button->setObjectName("btnSelectFont");
    button->setFixedWidth(button->fontMetrics().horizontalAdvance("....") + 16);
    caption->setBuddy(button);
    connect(button, &QPushButton::clicked, this, [this] { Guarded([&] { btnSelectFontClick(); }); });
    auto* row = new QHBoxLayout;
    row->addWidget(ediFont_, 1);
    row->addWidget(button);
    auto* column = static_cast<QVBoxLayout*>(s->layout());
    column->addWidget(caption);
    column->addLayout(row);
  }

  // 5 Display Plug-ins
  s = AddSheet("tabDisplay", "Display Plug-ins");
  chkDisplayWarningPlugins_ = AddCheck(s, "chkDisplayWarningPlugins", "Display plug-ins that are system critical");
  chkOnlyOSPlugins_ =
      AddCheck(s, "chkOnlyOSPlugins", "Display only plug-ins that match the current Operating System");

  // 6 Tree view Navigation
  s = AddSheet("tabSimpleTreeViewNavigation", "Tree view Navigation");
  chkSimpleTreeViewNavigation_ =
      AddCheck(s, "chkSimpleTreeViewNavigation", "Automatically close folders inside a Tree view ");

  // 7 Logfile Options
  s = AddSheet("tabLogfile", "Logfile Options");
  {
    auto* group = new QGroupBox("Logfile level", s);
    group->setObjectName("grpLogfileLevel");
    auto* radios = new QVBoxLayout(group);
    optLogfileNone_ = new QRadioButton("No logfile", group);
    optLogfileNone_->setObjectName("optLogfileNone");
    optLogfileOnlyEvents_ = new QRadioButton("Log only events (applying, loading, errors)", group);
    optLogfileOnlyEvents_->setObjectName("optLogfileOnlyEvents");
    optLogfileAll_ = new QRadioButton("Log events and every single change", group);
    optLogfileAll_->setObjectName("optLogfileAll");
    logfile_levels_ = new QButtonGroup(this);
    for (QRadioButton* r : {optLogfileNone_, optLogfileOnlyEvents_, optLogfileAll_}) {
      radios->addWidget(r);
      logfile_levels_->addButton(r);
    }
    static_cast<QVBoxLayout*>(s->layout())->addWidget(group);
  }
  ediLogfileDir_ = AddFolderRow(s, "lblLogfileDir", "Logfile folder:", "ediLogfileDir", "btnBrowseLogfileDir",
                                &TOptionsWindow::btnBrowseLogfileDirClick);
  lblLogfileNotice_ = new QLabel("Notice: logging every single change makes applying plug-ins slower.", s);
  lblLogfileNotice_->setObjectName("lblLogfileNotice");
  lblLogfileNotice_->setWordWrap(true);
  static_cast<QVBoxLayout*>(s->layout())->addWidget(lblLogfileNotice_);

  // 8 Recording
  s = AddSheet("tabRecording", "Recording");
  ediRecModeDir_ = AddFolderRow(s, "lblRecModeDir", "Folder offered for saving recorded changes:", "ediRecModeDir",
                                "btnBrowseRecModeDir", &TOptionsWindow::btnBrowseRecModeDirClick);
  chkRecModeConfirm_ = AddCheck(s, "chkRecModeConfirm", "Confirm starting record mode");

  // 9 Cache Files
  s = AddSheet("tabCache", "Cache Files");
  chkCachePlugins_ = AddCheck(s, "chkCachePlugins", "Use plug-in cache");
  chkCacheWizards_ = AddCheck(s, "chkCacheWizards", "Use wizard cache");

  // 10 Favorites, 11 Programs
  const auto add_list_page = [&](const char* sheet_name, const char* caption, const char* view_name,
                                 TnpConfigStr second_column, const std::vector<std::pair<const char*, const char*>>& buttons,
                                 const std::vector<void (TOptionsWindow::*)()>& handlers) {
    QWidget* sheet = AddSheet(sheet_name, caption);
    auto* row = new QHBoxLayout;
    auto* view = new QTreeWidget(sheet);
    view->setObjectName(view_name);
    view->setRootIsDecorated(false);
    view->setIndentation(0);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAllColumnsShowFocus(true);
    view->setHeaderLabels({Q(tnpConfigStr(csColumnName)), Q(tnpConfigStr(second_column))});
    view->header()->resizeSection(0, 180);
    view->header()->resizeSection(1, 160);
    view->header()->setStretchLastSection(true);
    row->addWidget(view, 1);
    auto* column = new QVBoxLayout;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      auto* b = new QPushButton(buttons[i].second, sheet);
      b->setObjectName(buttons[i].first);
      auto handler = handlers[i];
      connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
      column->addWidget(b);
    }
    column->addStretch(1);
    row->addLayout(column);
    static_cast<QVBoxLayout*>(sheet->layout())->addLayout(row, 1);
    return view;
  };
  lvFavorites_ = add_list_page("tabFavorites", "Favorites", "lvFavorites", csColumnFileName,
                               {{"btnAddFav", "&Add..."},
                                {"btnEditFav", "&Edit..."},
                                {"btnDeleteFav", "&Delete"},
                                {"btnFavMoveUp", "Move &up"},
                                {"btnFavMoveDown", "Move do&wn"}},
                               {&TOptionsWindow::btnAddFavClick, &TOptionsWindow::btnEditFavClick,
                                &TOptionsWindow::btnDeleteFavClick, &TOptionsWindow::btnFavMoveUpClick,
                                &TOptionsWindow::btnFavMoveDownClick});
  connect(lvFavorites_, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([&] { btnEditFavClick(); }); });
  lvTools_ = add_list_page("tabPrograms", "Programs", "lvTools", csColumnExecute,
                           {{"btnToolAdd", "&Add..."},
                            {"btnToolEdit", "&Edit..."},
                            {"btnToolDelete", "&Delete"},
                            {"btnToolMoveUp", "Move &up"},
                            {"btnToolMoveDown", "Move do&wn"}},
                           {&TOptionsWindow::btnToolAddClick, &TOptionsWindow::btnToolEditClick,
                            &TOptionsWindow::btnToolDeleteClick, &TOptionsWindow::btnToolMoveUpClick,
                            &TOptionsWindow::btnToolMoveDownClick});
  connect(lvTools_, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([&] { btnToolEditClick(); }); });

  // 12 Plug-in Editor
  s = AddSheet("tabPluginEditor", "Plug-in Editor");
  ediPluginEditor_ = AddFolderRow(s, "lblPluginEditor", "Program that edits plug-in files:", "ediPluginEditor",
                                  "btnPluginEditorSelect", &TOptionsWindow::btnPluginEditorSelectClick);

  // 13 Debug Messages
  s = AddSheet("tabDebugMessages", "Debug Messages");
  chkDbgMessages_ = AddCheck(s, "chkDbgMessages", "Display debug messages");

  // 14 Auto Updates
  s = AddSheet("tabAutoUpdate", "Auto Updates");
  chkAutoUpd_ShowCurrent_ = AddCheck(s, "chkAutoUpd_ShowCurrent", "Show also items that are already current");
  chkAutoUpd_BasicView_ = AddCheck(s, "chkAutoUpd_BasicView", "Activate basic view for Auto Updates");

  // 15 Auto Updates View
  s = AddSheet("tabAutoUpdateView", "Auto Updates View");
  chkAutoUpd_ShowWizards_ = AddCheck(s, "chkAutoUpd_ShowWizards", "Show wizards");
  chkAutoUpd_ShowPlugins_ = AddCheck(s, "chkAutoUpd_ShowPlugins", "Show plug-ins");
  chkAutoUpd_SelectNewItems_ = AddCheck(s, "chkAutoUpd_SelectNewItems", "Auto select new items");
  chkAutoUpd_SelectUpdatedItems_ = AddCheck(s, "chkAutoUpd_SelectUpdatedItems", "Auto select updated items");

  // 16 Auto Updates Proxy
  s = AddSheet("tabAutoUpdateProxy", "Auto Updates Proxy");
  chkAutoUpdUseProxy_ = AddCheck(s, "chkAutoUpdUseProxy", "Use a proxy server for internet connection");
  {
    auto* grid = new QGridLayout;
    const auto add_edit = [&](int r, const char* caption_name, const char* caption, const char* edit_name) {
      auto* c = new QLabel(caption, s);
      c->setObjectName(caption_name);
      auto* e = new QLineEdit(s);
      e->setObjectName(edit_name);
      c->setBuddy(e);
      grid->addWidget(c, r, 0);
      grid->addWidget(e, r, 1);
      return e;
    };
    ediAutoUpdatesProxyServerName_ = add_edit(0, "lblProxyServerName", "Server:", "ediAutoUpdatesProxyServerName");
    ediAutoUpdatesProxyServerPort_ = add_edit(1, "lblProxyServerPort", "Port:", "ediAutoUpdatesProxyServerPort");
    ediAutoUpdatesProxyServerPort_->setMaxLength(5);
    ediAutoUpdatesProxyServerPort_->setMaximumWidth(ediAutoUpdatesProxyServerPort_->fontMetrics().horizontalAdvance("000000") + 16);
    ediAutoUpdProxyUsername_ = add_edit(2, "lblProxyUsername", "Username:", "ediAutoUpdProxyUsername");
    ediAutoUpdProxyPassword_ = add_edit(3, "lblProxyPassword", "Password:", "ediAutoUpdProxyPassword");
    ediAutoUpdProxyPassword_->setEchoMode(QLineEdit::Password);
    // Every character shows as "*".
    ediAutoUpdProxyPassword_->setStyleSheet("lineedit-password-character: 42;");
    grid->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(s->layout())->addLayout(grid);
  }

  // 17 Auto Updates User Sites
  s = AddSheet("tabAutoUpdateUserSites", "Auto Updates User Sites");
  {
    auto* column = static_cast<QVBoxLayout*>(s->layout());
    const auto add_site = [&](const char* caption_name, const char* caption, const char* edit_name) {
      auto* c = new QLabel(caption, s);
      c->setObjectName(caption_name);
      auto* e = new QLineEdit(s);
      e->setObjectName(edit_name);
      c->setBuddy(e);
      column->addWidget(c);
      column->addWidget(e);
      return e;
    };
    ediAutoUpdatesUserSite1_ = add_site("lblUserSite1", "Address of user site 1:", "ediAutoUpdatesUserSite1");
    ediAutoUpdatesUserSite2_ = add_site("lblUserSite2", "Address of user site 2:", "ediAutoUpdatesUserSite2");
  }

  // 18 Reset Configuration
  s = AddSheet("tabResetConfig", "Reset Configuration");
  {
    auto* text = new QLabel(
        "Sets every option of Tarnix Pro back to its factory default. The language, the favorites and the programs "
        "stay as they are.",
        s);
    text->setObjectName("lblResetConfig");
    text->setWordWrap(true);
    btnResetConfig_ = new QPushButton("&Reset Configuration", s);
    btnResetConfig_->setObjectName("btnResetConfig");
    connect(btnResetConfig_, &QPushButton::clicked, this, [this] { Guarded([&] { btnResetConfigClick(); }); });
    auto* row = new QHBoxLayout;
    row->addWidget(btnResetConfig_);
    row->addStretch(1);
    auto* column = static_cast<QVBoxLayout*>(s->layout());
    column->addWidget(text);
    column->addLayout(row);
  }
  for (int i = 0; i < pgcMain_->count(); ++i) {
    auto* column = static_cast<QVBoxLayout*>(pgcMain_->widget(i)->layout());
    // The list pages fill their height; the others keep their controls at the top.
    if (i != opFavorites && i != opPrograms && i != opLanguage) column->addStretch(1);
  }

  lblPageTitle_ = new QLabel(this);
  lblPageTitle_->setObjectName("lblPageTitle");
  lblPageTitle_->setProperty("tnpKeepTexts", true);  // the caption of the page shown
  {
    QFont bold;  // only the weight: family and size follow the window's UI font
    bold.setBold(true);
    lblPageTitle_->setFont(bold);
  }

  btnOK_ = new QPushButton("OK", this);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton("Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  connect(btnOK_, &QPushButton::clicked, this, [this] { Guarded([&] { btnOKClick(); }); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { Guarded([&] { btnCancelClick(); }); });

  auto* right = new QVBoxLayout;
  right->addWidget(lblPageTitle_);
  right->addWidget(pgcMain_, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(trvSelection_);
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top, 1);
  column->addLayout(buttons);
  resize(680, 440);
}

void TOptionsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  NQ_BringToFront(this);
  Guarded([&] { FormActivate(); });
}

void TOptionsWindow::closeEvent(QCloseEvent* event) {
  // Closing is closing: the dialog's own handling would run reject() (Cancel) once more.
  closed_ = true;
  QWidget::closeEvent(event);
}

void TOptionsWindow::reject() { Guarded([&] { btnCancelClick(); }); }

int TOptionsWindow::ShownPage() const { return shown_sheet_ ? pgcMain_->indexOf(shown_sheet_) : -1; }

QWidget* TOptionsWindow::Sheet(int index) const { return pgcMain_->widget(index); }

void TOptionsWindow::SelectPage(int index) {
  if (QTreeWidgetItem* node = trvSelection_->topLevelItem(index)) trvSelection_->setCurrentItem(node);
  trvSelectionClick();
}

void TOptionsWindow::trvSelectionClick() {
  const QTreeWidgetItem* node = trvSelection_->currentItem();
  if (!node) return;
  QWidget* sheet = pgcMain_->widget(node->data(0, kSheetRole).toInt());
  if (!sheet) return;
  pgcMain_->setCurrentWidget(sheet);
  shown_sheet_ = sheet;
  lblPageTitle_->setText(pgcMain_->tabText(pgcMain_->indexOf(sheet)));
}

void TOptionsWindow::FormActivate() {
  activated_ = true;
  QFont bold;
  bold.setBold(true);
  lblLogfileNotice_->setFont(bold);
  ReadOptions();
  ShowFontText();
  FillProgramsList();
  FillFavoritesList();
  FillLanguageList();
}

void TOptionsWindow::ReadOptions() {
  tnpSettings::IGlobalOptions& o = *objects_.GlobalOptions;
  chkSafeMode_->setChecked(o.SafeMode());
  chkWarningMessages_->setChecked(o.AllowWarningMessages());
  ediPlugDir_->setText(Q(o.PluginDir()));
  ediWizardDir_->setText(Q(o.WizardDir()));
  ediBackupDir_->setText(Q(o.BackupDir()));
  chkDisplayWarningPlugins_->setChecked(o.DisplayWarningMessagePlugins());
  chkOnlyOSPlugins_->setChecked(o.DisplayOnlyOSMatchingItems());
  chkSimpleTreeViewNavigation_->setChecked(o.SimpleTreeViewNavigation());
  const int level = o.LogfileLevel();
  (level == 0 ? optLogfileNone_ : level == 1 ? optLogfileOnlyEvents_ : optLogfileAll_)->setChecked(true);
  ediLogfileDir_->setText(Q(o.LogfileDir()));
  ediRecModeDir_->setText(Q(o.RecordModeDir()));
  chkRecModeConfirm_->setChecked(o.RecordModeConfirm());
  chkCachePlugins_->setChecked(o.CachePlugins());
  chkCacheWizards_->setChecked(o.CacheWizards());
  ediPluginEditor_->setText(Q(o.EditPluginCommand()));
  chkDbgMessages_->setChecked(o.AllowDebugMessages());
  chkAutoUpd_ShowCurrent_->setChecked(o.AutoUpd_ShowCurrentItems());
  chkAutoUpd_BasicView_->setChecked(o.AutoUpd_BasicView());
  chkAutoUpd_ShowWizards_->setChecked(o.AutoUpd_ShowWizards());
  chkAutoUpd_ShowPlugins_->setChecked(o.AutoUpd_ShowPlugins());
  chkAutoUpd_SelectNewItems_->setChecked(o.AutoUpd_AutoSelectNewItems());
  chkAutoUpd_SelectUpdatedItems_->setChecked(o.AutoUpd_AutoSelectUpdatedItems());
  chkAutoUpdUseProxy_->setChecked(o.AutoUpd_UseProxy());
  ediAutoUpdatesProxyServerName_->setText(Q(o.AutoUpd_ProxyServer()));
  ediAutoUpdatesProxyServerPort_->setText(QString::number(o.AutoUpd_ProxyPort()));
  ediAutoUpdProxyUsername_->setText(Q(o.AutoUpd_ProxyUsername()));
  ediAutoUpdProxyPassword_->setText(Q(o.AutoUpd_ProxyPassword()));
  ediAutoUpdatesUserSite1_->setText(Q(o.AutoUpd_UserSite1()));
  ediAutoUpdatesUserSite2_->setText(Q(o.AutoUpd_UserSite2()));
}

void TOptionsWindow::WriteOptions() {
  tnpSettings::IGlobalOptions& o = *objects_.GlobalOptions;
  o.set_SafeMode(chkSafeMode_->isChecked());
  o.set_AllowWarningMessages(chkWarningMessages_->isChecked());
  o.set_PluginDir(S(ediPlugDir_->text()));
  o.set_WizardDir(S(ediWizardDir_->text()));
  o.set_BackupDir(S(ediBackupDir_->text()));
  o.set_DisplayWarningMessagePlugins(chkDisplayWarningPlugins_->isChecked());
  o.set_DisplayOnlyOSMatchingItems(chkOnlyOSPlugins_->isChecked());
  o.set_SimpleTreeViewNavigation(chkSimpleTreeViewNavigation_->isChecked());
  o.set_LogfileLevel(optLogfileNone_->isChecked() ? 0 : optLogfileOnlyEvents_->isChecked() ? 1 : 2);
  o.set_LogfileDir(S(ediLogfileDir_->text()));
  o.set_RecordModeDir(S(ediRecModeDir_->text()));
  o.set_RecordModeConfirm(chkRecModeConfirm_->isChecked());
  o.set_CachePlugins(chkCachePlugins_->isChecked());
  o.set_CacheWizards(chkCacheWizards_->isChecked());
  o.set_EditPluginCommand(S(ediPluginEditor_->text()));
  o.set_AllowDebugMessages(chkDbgMessages_->isChecked());
  o.set_AutoUpd_ShowCurrentItems(chkAutoUpd_ShowCurrent_->isChecked());
  o.set_AutoUpd_BasicView(chkAutoUpd_BasicView_->isChecked());
  o.set_AutoUpd_ShowWizards(chkAutoUpd_ShowWizards_->isChecked());
  o.set_AutoUpd_ShowPlugins(chkAutoUpd_ShowPlugins_->isChecked());
  o.set_AutoUpd_AutoSelectNewItems(chkAutoUpd_SelectNewItems_->isChecked());
  o.set_AutoUpd_AutoSelectUpdatedItems(chkAutoUpd_SelectUpdatedItems_->isChecked());
  o.set_AutoUpd_UserSite1(S(ediAutoUpdatesUserSite1_->text()));
  o.set_AutoUpd_UserSite2(S(ediAutoUpdatesUserSite2_->text()));
  o.set_AutoUpd_UseProxy(chkAutoUpdUseProxy_->isChecked());
  o.set_AutoUpd_ProxyServer(S(ediAutoUpdatesProxyServerName_->text()));
  try {
    o.set_AutoUpd_ProxyPort(ProxyPortFromText(S(ediAutoUpdatesProxyServerPort_->text())));
  } catch (const std::exception&) {
    o.set_AutoUpd_ProxyPort(0);
  }
  o.set_AutoUpd_ProxyUsername(S(ediAutoUpdProxyUsername_->text()));
  o.set_AutoUpd_ProxyPassword(S(ediAutoUpdProxyPassword_->text()));
}

void TOptionsWindow::btnOKClick() {
  WriteOptions();
  sys_events_->ExecConfigChange();
  close();
}

void TOptionsWindow::btnCancelClick() { close(); }

void TOptionsWindow::btnResetConfigClick() {
  if (!NQ_AskYesNo(tnpConfigStr(csResetWarning))) return;
  objects_.GlobalOptions->ResetConfiguration();
  sys_events_->ExecConfigChange();
  close();
}

void TOptionsWindow::BrowseFolder(QLineEdit* edit) {
  platform::ui::FolderDialogRequest request;
  request.owner = this;
  request.caption = tnpConfigStr(csSelectFolder);
  request.initial_dir = FolderDialogPreset(S(edit->text()));
  if (auto picked = platform::ui::folder_dialog(request)) {
    std::string folder = *picked;
    edit->setText(Q(folder));
  }
}

void TOptionsWindow::btnBrowsePlugDirClick() { BrowseFolder(ediPlugDir_); }
void TOptionsWindow::btnBrowseWizardDirClick() { BrowseFolder(ediWizardDir_); }
void TOptionsWindow::btnBrowseRecModeDirClick() { BrowseFolder(ediRecModeDir_); }
void TOptionsWindow::btnBrowseBackupDirClick() { BrowseFolder(ediBackupDir_); }
void TOptionsWindow::btnBrowseLogfileDirClick() { BrowseFolder(ediLogfileDir_); }

void TOptionsWindow::btnPluginEditorSelectClick() {
  platform::ui::FileDialogRequest request;
  request.owner = this;
  request.caption = tnpConfigStr(csSelectEditor);
  request.filter = "Programs (*.exe)|*.exe|All Files (*.*)|*.*";
  request.default_ext = "exe";
  const std::string text = S(ediPluginEditor_->text());
  const auto p = text.find_last_of("\\/");
  if (p != std::string::npos) request.initial_dir = text.substr(0, p + 1);
  if (auto picked = platform::ui::open_file_dialog(request)) ediPluginEditor_->setText(Q(*picked));
}

void TOptionsWindow::ShowFontText() {
  ediFont_->setText(Q(objects_.GlobalOptions->DefaultUIFontName() + ", " +
                      std::to_string(objects_.GlobalOptions->DefaultUIFontSize())));
}

void TOptionsWindow::btnSelectFontClick() {
  TUIFontChoice initial{objects_.GlobalOptions->DefaultUIFontName(), objects_.GlobalOptions->DefaultUIFontSize()};
  const auto chosen = ChooseUIFont(this, tnpConfigStr(csSelectFont), initial);
  if (!chosen) return;
  objects_.GlobalOptions->set_DefaultUIFontName(chosen->name);
  objects_.GlobalOptions->set_DefaultUIFontSize(chosen->size);
  ShowFontText();
}

void TOptionsWindow::FillLanguageList() {
  lstLanguages_->clear();
  language_rows_.Clear();
  lister_.ListFiles(language_folder_, "*.trc");
  int selected = -1;
  for (int i = 1; i <= lister_.Count(); ++i) {
    const std::string name = lister_.GetFile(i);
    const std::string file = language_folder_ + name;
    const int row = language_rows_.AddItem();
    language_rows_.SetItemValue(row, lcFileName, name);
    language_rows_.SetItemValue(row, lcExt, platform::ini_read_string(file, "TRC", "EXT", ""));
    language_rows_.SetItemValue(row, lcTitleInt, platform::ini_read_string(file, "TRC", "Title-Int", ""));
    language_rows_.SetItemValue(row, lcCopyright, platform::ini_read_string(file, "TRC", "Copyright", ""));
    language_rows_.SetItemValue(row, lcNotice, platform::ini_read_string(file, "TRC", "Notice", ""));
    lstLanguages_->addItem(Q(platform::ini_read_string(file, "TRC", "Title", "")));
    if (platform::iequals(language_rows_.GetItemValue(row, lcExt), CurrentLanguage())) selected = row;
  }
  if (selected >= 0) lstLanguages_->setCurrentRow(selected);
  lstLanguagesClick();
}

void TOptionsWindow::lstLanguagesClick() {
  const int row = lstLanguages_->currentRow();
  if (row < 0 || row >= language_rows_.Count() || !lstLanguages_->item(row)->isSelected()) return;
  lblLangFileName_->setText(Q(language_rows_.GetItemValue(row, lcFileName)));
  lblLangIntName_->setText(Q(language_rows_.GetItemValue(row, lcTitleInt)));
  lblLangCopyright_->setText(Q(language_rows_.GetItemValue(row, lcCopyright)));
  lblLangNotice_->setText(Q(language_rows_.GetItemValue(row, lcNotice)));
}

void TOptionsWindow::btnSwitchLangClick() {
  const int row = lstLanguages_->currentRow();
  if (row < 0 || row >= language_rows_.Count() || !lstLanguages_->item(row)->isSelected()) return;
  const std::string code = language_rows_.GetItemValue(row, lcExt);
  // The code becomes the extension of the language files that the programs load.
  if (!IsValidLanguageCode(code)) {
    tnMBoxError(NQ_InsertParams(tnpConfigStr(csBadLanguageCode), {language_rows_.GetItemValue(row, lcFileName), code}));
    return;
  }
  if (!tnMBoxYesNo(tnpConfigStr(csAskChangeLanguage))) return;
  objects_.GlobalOptions->set_UILanguageCode(code);
  tnMBoxInfo(tnpConfigStr(csLanguageChanged));
}

// --- The two lists -------------------------------------------------------------------------

void TOptionsWindow::FillProgramsList() {
  auto& list = *objects_.ExternalPrograms;
  FillListView(lvTools_, list.Count(), [&](int i) { return std::pair{list.ItemName(i), list.ItemEXE(i)}; });
}

void TOptionsWindow::FillFavoritesList() {
  auto& list = *objects_.Favorites;
  FillListView(lvFavorites_, list.Count(), [&](int i) { return std::pair{list.ItemName(i), list.ItemFileName(i)}; });
}

void TOptionsWindow::btnToolAddClick() {
  TAddEditTool dialog(objects_.GlobalOptions, this);
  if (!dialog.Execute()) return;
  try {
    objects_.ExternalPrograms->Add(dialog.ToolName(), dialog.ToolEXE());
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
    return;
  }
  FillProgramsList();
}

void TOptionsWindow::btnToolEditClick() {
  const int row = SelectedRow(lvTools_);
  if (row < 0) return;
  TAddEditTool dialog(objects_.GlobalOptions, this);
  try {
    dialog.SetToolName(objects_.ExternalPrograms->ItemName(row + 1));
    dialog.SetToolEXE(objects_.ExternalPrograms->ItemEXE(row + 1));
    if (!dialog.Execute()) return;
    objects_.ExternalPrograms->Update(row + 1, dialog.ToolName(), dialog.ToolEXE());
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
    return;
  }
  FillProgramsList();
}

void TOptionsWindow::btnToolDeleteClick() {
  const int row = SelectedRow(lvTools_);
  if (row < 0) return;
  objects_.ExternalPrograms->Delete(row + 1);
  FillProgramsList();
}

void TOptionsWindow::btnToolMoveUpClick() {
  const int row = SelectedRow(lvTools_);
  if (row < 0 || !objects_.ExternalPrograms->MovePosition(row + 1, tnpSettings::posmovUp)) return;
  FillProgramsList();
  SelectRow(lvTools_, row - 1);
}

void TOptionsWindow::btnToolMoveDownClick() {
  const int row = SelectedRow(lvTools_);
  if (row < 0 || !objects_.ExternalPrograms->MovePosition(row + 1, tnpSettings::posmovDown)) return;
  FillProgramsList();
  SelectRow(lvTools_, row + 1);
}

void TOptionsWindow::btnAddFavClick() {
  TAddEditFavoriteWindow dialog(objects_.GlobalOptions, this);
  if (!dialog.Execute()) return;
  try {
    objects_.Favorites->Add(dialog.FavName(), dialog.FavFile());
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
    return;
  }
  FillFavoritesList();
}

void TOptionsWindow::btnEditFavClick() {
  const int row = SelectedRow(lvFavorites_);
  if (row < 0) return;
  TAddEditFavoriteWindow dialog(objects_.GlobalOptions, this);
  try {
    dialog.SetFavName(objects_.Favorites->ItemName(row + 1));
    dialog.SetFavFile(objects_.Favorites->ItemFileName(row + 1));
    if (!dialog.Execute()) return;
    objects_.Favorites->Update(row + 1, dialog.FavName(), dialog.FavFile());
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
    return;
  }
  FillFavoritesList();
}

void TOptionsWindow::btnDeleteFavClick() {
  const int row = SelectedRow(lvFavorites_);
  if (row < 0) return;
  objects_.Favorites->Delete(row + 1);
  FillFavoritesList();
}

void TOptionsWindow::btnFavMoveUpClick() {
  const int row = SelectedRow(lvFavorites_);
  if (row < 0 || !objects_.Favorites->MovePosition(row + 1, tnpSettings::posmovUp)) return;
  FillFavoritesList();
  SelectRow(lvFavorites_, row - 1);
}

void TOptionsWindow::btnFavMoveDownClick() {
  const int row = SelectedRow(lvFavorites_);
  if (row < 0 || !objects_.Favorites->MovePosition(row + 1, tnpSettings::posmovDown)) return;
  FillFavoritesList();
  SelectRow(lvFavorites_, row + 1);
}
