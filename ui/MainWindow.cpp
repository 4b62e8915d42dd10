#include "ui/MainWindow.h"

#include "platform/ui/localizer.h"

#include "common/CommaText.h"
#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXSysEvents.h"
#include "runtime/Tnx3Dlg.h"
#include "ui/tnpUI_Strings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace {

constexpr int kRoleImage = Qt::UserRole + 1;
constexpr int kRoleSelectedImage = Qt::UserRole + 2;
constexpr int kRoleFileIndex = Qt::UserRole + 3;
constexpr int kRoleIdentity = Qt::UserRole + 4;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The file-name part of a Windows path.
std::string FileNamePart(const std::string& path) {
  const auto p = path.find_last_of("\\/:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Every node in tree order: each parent before its children, children in order.
void WalkTree(QTreeWidgetItem* node, const std::function<bool(QTreeWidgetItem*)>& visit) {
  if (!visit(node)) return;
  for (int i = 0; i < node->childCount(); ++i) WalkTree(node->child(i), visit);
}

void SetExpandedBelow(QTreeWidgetItem* node, bool expand) {
  node->setExpanded(expand);
  for (int i = 0; i < node->childCount(); ++i) SetExpandedBelow(node->child(i), expand);
}

class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TMainWindowObjects TMainWindowObjects::Create() {
  TMainWindowObjects o;
  o.GlobalOptions = tnpSettings::CoGlobalOptions::Create();
  o.PluginsCacheEx = tnpEngine::CoPluginsCacheEx::Create();
  o.Plugin = tnpEngine::CoPlugin::Create();
  o.ExternalPrograms = tnpSettings::CoExternalPrograms::Create();
  o.Favorites = tnpSettings::CoFavorites::Create();
  return o;
}

TMainWindow::TMainWindow(TMainWindowObjects objects, QWidget* parent)
    : QMainWindow(parent), objects_(std::move(objects)) {
  setObjectName("MainWindow");
  setWindowTitle("$appname1");
  BuildImages();
  BuildWidgets();

  form_ctrl_ = new TTNXFormCtrl(this, objects_.GlobalOptions);
  form_ctrl_->setObjectName("TNXFormCtrl");
  form_ctrl_->SetShowInTaskbar(true);
  form_ctrl_->SetShowFormTitleAsAppTitle(true);
  form_ctrl_->SetShowAppTitleAsFormTitle(false);
  form_ctrl_->SetReconfigureFont(true);
  form_ctrl_->SetLoadWindowSize(true);
  form_ctrl_->Loaded();

  base_caption_ = S(windowTitle());
  caption_suffix_ = " - " + base_caption_;

  sys_events_ = new TTNXSysEvents(this);
  sys_events_->setObjectName("TNXSysEvents");
  sys_events_->OnNewItemInstalled = [this](TTNXSysEvents*) { Guarded([&] { RefreshAll(); }); };
  sys_events_->OnConfigChange = [this](TTNXSysEvents*) {
    Guarded([&] {
      SetApplyButtonFont();
      RefreshAll();
    });
  };

  timStartupHelper_ = new QTimer(this);
  timStartupHelper_->setObjectName("timStartupHelper");
  timStartupHelper_->setInterval(50);
  timStartupHelper_->setSingleShot(true);
  connect(timStartupHelper_, &QTimer::timeout, this, [this] { Guarded([&] { StartupTimer(); }); });

  // Hives left loaded by an earlier run are unloaded, and the user told, before anything else.
  objects_.Plugin->RegLoadUserCheckOrphan();
  objects_.Plugin->RegLoadMachineCheckOrphan();

  helper_ = new TTNX3DlgHelper(this);
  helper_->setObjectName("TNXHelper");
  helper_->SetTnx3Dlg(ctX_);
  helper_->SetTnxDescription(ediDesc_);
  helper_->SetApplyButton(btnApply_);
  helper_->BoundPlugin = objects_.Plugin;
  // The binder sizes the panel for five elements; the layout keeps that height.
  ctX_->setFixedHeight(182);
  HookBinderEvents();

  // Menus, toolbar and buttons follow the language; the panel and the description show the
  // plugin's own texts.
  ctX_->setProperty("tnpKeepTexts", true);
  ediDesc_->setProperty("tnpKeepTexts", true);
  platform::ui::Localizer::instance().translate_form(this, "tnpUI");

  UpdateCaption();
  ReadProgramsMenu();
  ClearTree();
}

TMainWindow::~TMainWindow() {
  // The binder and its panel go before the objects they drive.
  delete helper_;
  helper_ = nullptr;
  objects_.PluginsCacheEx.reset();
  objects_.Plugin.reset();
  objects_.ExternalPrograms.reset();
  objects_.Favorites.reset();
  objects_.GlobalOptions.reset();
}

template <class F>
void TMainWindow::Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
  }
}

void TMainWindow::BuildImages() {
  QStyle* st = style();
  const auto pix = [&](QStyle::StandardPixmap p) { return st->standardIcon(p); };
  images_ = {pix(QStyle::SP_ComputerIcon),      pix(QStyle::SP_DirClosedIcon), pix(QStyle::SP_DirOpenIcon),
             pix(QStyle::SP_FileIcon),          pix(QStyle::SP_FileDialogContentsView),
             pix(QStyle::SP_MessageBoxWarning), pix(QStyle::SP_MessageBoxCritical)};
}

void TMainWindow::BuildWidgets() {
  // Menu bar and toolbar; their commands beyond history and expansion come with the menus.
  QMenuBar* bar = menuBar();
  bar->setObjectName("tbtMainMenu");
  mnuFile_ = bar->addMenu("&File");
  mnuFile_->setObjectName("mnuFile");
  mnuFileSafeMode_ = mnuFile_->addAction("&Safe Mode");
  mnuFileSafeMode_->setObjectName("mnuFileSafeMode");
  mnuFileSafeMode_->setCheckable(true);
  mnuFileSafeMode_->setEnabled(false);
  mnuFileRecordMode_ = mnuFile_->addAction("&Record Mode");
  mnuFileRecordMode_->setObjectName("mnuFileRecordMode");
  mnuFileRecordMode_->setCheckable(true);
  mnuFileRecordMode_->setEnabled(false);
  mnuFile_->addSeparator();
  mnuFileRegRedirUser_ = mnuFile_->addAction("Load &User Registry...");
  mnuFileRegRedirUser_->setObjectName("mnuFileRegRedirUser");
  mnuFileRegRedirUser_->setEnabled(false);
  mnuFileRegRedirMachine_ = mnuFile_->addAction("Load &Computer Registry...");
  mnuFileRegRedirMachine_->setObjectName("mnuFileRegRedirMachine");
  mnuFileRegRedirMachine_->setEnabled(false);
  mnuFile_->addSeparator();
  QAction* exit = mnuFile_->addAction("E&xit");
  exit->setObjectName("mnuFileExit");
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* extra = bar->addMenu("E&xtra");
  extra->setObjectName("mnuExtra");
  QAction* next = extra->addAction("Next Plugin");
  next->setObjectName("mnuExtraMoveNext");
  next->setShortcut(QKeySequence(Qt::Key_F8));
  connect(next, &QAction::triggered, this, [this] { Guarded([&] { MoveToNeighbourItem(true); }); });
  QAction* prev = extra->addAction("Previous Plugin");
  prev->setObjectName("mnuExtraMovePrevious");
  prev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
  connect(prev, &QAction::triggered, this, [this] { Guarded([&] { MoveToNeighbourItem(false); }); });

  mnuSelection_ = new QMenu(this);
  mnuSelection_->setObjectName("mnuSelection");
  QAction* open = mnuSelection_->addAction("&Open");
  open->setObjectName("actItemOpen");
  connect(open, &QAction::triggered, this, [this] { Guarded([&] { ActivateSelectedNode(); }); });
  actItemDelete_ = mnuSelection_->addAction("&Delete");
  actItemDelete_->setObjectName("actItemDelete");
  QAction* expand = mnuSelection_->addAction("&Expand");
  expand->setObjectName("actKeyExpand");
  connect(expand, &QAction::triggered, this, [this] { Guarded([&] { ExpandSelected(true); }); });
  QAction* collapse = mnuSelection_->addAction("&Collapse");
  collapse->setObjectName("actKeyCollapse");
  connect(collapse, &QAction::triggered, this, [this] { Guarded([&] { ExpandSelected(false); }); });
  category_actions_ = {{"Plugin", open}, {"Plugin", actItemDelete_}, {"Folder", expand}, {"Folder", collapse}};

  tbtToolbar_ = addToolBar("Toolbar");
  tbtToolbar_->setObjectName("tbtToolbar");
  tbtToolbar_->setMovable(false);
  tbtToolbar_->setIconSize(QSize(24, 24));
  tbtToolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbnBack_ = tbtToolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "Back");
  tbnBack_->setObjectName("tbnBack");
  connect(tbnBack_, &QAction::triggered, this, [this] { Guarded([&] { GoBack(); }); });
  tbnForward_ = tbtToolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "Forward");
  tbnForward_->setObjectName("tbnForward");
  connect(tbnForward_, &QAction::triggered, this, [this] { Guarded([&] { GoForward(); }); });
  tbtToolbar_->addSeparator();
  tbnExpandAll_ = tbtToolbar_->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), "Expand All");
  tbnExpandAll_->setObjectName("tbnExpandAll");
  connect(tbnExpandAll_, &QAction::triggered, this, [this] { Guarded([&] { ToggleExpandAll(); }); });
  tbtToolbar_->addSeparator();
  tbnSafeMode_ = tbtToolbar_->addAction("Safe Mode");
  tbnSafeMode_->setObjectName("tbnSafeMode");
  tbnSafeMode_->setCheckable(true);
  tbnSafeMode_->setEnabled(false);
  tbnRecordMode_ = tbtToolbar_->addAction("Record Mode");
  tbnRecordMode_->setObjectName("tbnRecordMode");
  tbnRecordMode_->setCheckable(true);
  tbnRecordMode_->setEnabled(false);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(2, 2, 2, 2);
  trvMain_ = new QTreeWidget(central);
  trvMain_->setObjectName("trvMain");
  trvMain_->setHeaderHidden(true);
  trvMain_->setIndentation(19);
  trvMain_->setRootIsDecorated(false);
  trvMain_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trvMain_->setSortingEnabled(false);
  trvMain_->setMouseTracking(true);
  trvMain_->setExpandsOnDoubleClick(false);
  trvMain_->viewport()->installEventFilter(this);
  trvMain_->installEventFilter(this);
  connect(trvMain_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { OnTreeExpanding(n); });
  row->addWidget(trvMain_, 1);

  auto* right = new QWidget(central);
  right->setObjectName("pnlRight");
  right->setFixedWidth(404);
  auto* col = new QVBoxLayout(right);
  col->setContentsMargins(0, 0, 0, 0);
  ctX_ = new TTnx3Dlg(right);
  ctX_->setObjectName("ctX");
  ctX_->SetEditWidth(220);
  ctX_->SetButtonWidth(302);
  ctX_->SetItemSpacing(31);
  col->addWidget(ctX_);
  btnApply_ = new QPushButton("&Apply Changes (F9)", right);
  btnApply_->setObjectName("btnApply");
  btnApply_->setShortcut(QKeySequence(Qt::Key_F9));
  col->addWidget(btnApply_);
  ediDesc_ = new TTNXItemDescription(right);
  ediDesc_->setObjectName("ediDesc");
  col->addWidget(ediDesc_, 1);
  row->addWidget(right);
  setCentralWidget(central);

  QStatusBar* status = statusBar();
  status->setObjectName("StatusBar");
  for (int width : {250, 90, 150}) {
    auto* label = new QLabel(status);
    label->setMinimumWidth(width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    status->addPermanentWidget(label, width == 250 ? 1 : 0);
    panels_.push_back(label);
  }
  // Displays of fewer than 16 bits per pixel get a toolbar of captions only.
  if (depth() < 16) {
    tbtToolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : tbtToolbar_->actions()) a->setIcon(QIcon());
  }
  resize(800, 560);
}

void TMainWindow::HookBinderEvents() {
  helper_->OnBeforeLoad = [this](TTNX3DlgHelper*) {
    ShowStatus(tnpUIStr(usLoadingPlugin));
    panels_[1]->clear();
  };
  helper_->OnAfterLoad = [this](TTNX3DlgHelper*) {
    if (QTreeWidgetItem* n = SelectedNode()) AddToBrowseList(NodeIdentity(n));
    ShowReady();
    UpdateCaption();
  };
  helper_->OnLoadError = [this](TTNX3DlgHelper*, const std::string& message) {
    ShowStatus(tnpUIStr(usPluginFailure));
    MarkPluginFailed(message);
  };
  helper_->OnBeforeApply = [this](TTNX3DlgHelper*) { ShowStatus(tnpUIStr(usApplying)); };
  helper_->OnAfterApply = [this](TTNX3DlgHelper*) {
    ShowStatus(tnpUIStr(usApplied));
    ShowRestartLogoffState();
  };
  helper_->OnApplyError = [this](TTNX3DlgHelper*, const std::string& message) { MarkPluginFailed(message); };
  helper_->OnAfterUnload = [this](TTNX3DlgHelper*) { UpdateCaption(); };
}

void TMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!activated_once_) {
    activated_once_ = true;
    FormActivate();
  }
}

void TMainWindow::FormActivate() {
  SetApplyButtonFont();
  FormResize();
  update();
  timStartupHelper_->start();
}

void TMainWindow::SetApplyButtonFont() {
  QFont f = font();
  f.setBold(true);
  btnApply_->setFont(f);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TMainWindow::FormResize() {
  // Panel 0 takes what is left beside twice the width of panel 1.
  if (panels_.size() == 3) panels_[0]->setMinimumWidth(std::max(0, statusBar()->width() - 2 * 90 - 20));
}

void TMainWindow::StartupTimer() {
  timStartupHelper_->stop();
  RefreshAll();
  if (objects_.GlobalOptions->BartPE_Active()) {
    const std::vector<std::string> names = {S(mnuFile_->title()), S(mnuFileRegRedirUser_->text()),
                                            S(mnuFileRegRedirMachine_->text())};
    NQ_MBWarning(tnpUIStr(usBartPE1) + "\r\n\r\n" + NQ_InsertParams(tnpUIStr(usBartPE2), names) + "\r\n\r\n" +
                 tnpUIStr(usBartPE3));
  } else if (objects_.GlobalOptions->DisplayTipOfDay()) {
    StartProgram(xexecInfoTips);
  }
}

void TMainWindow::RefreshAll() {
  {
    HourglassCursor hourglass;
    UpdateToolbarStates();
    simple_navigation_ = objects_.GlobalOptions->SimpleTreeViewNavigation();
    try {
      ReadPluginTree();
      if (objects_.PluginsCacheEx->Count() == 0) NQ_MBInfo(tnpUIStr(usNoPlugins));
    } catch (const std::exception& e) {
      trvMain_->setUpdatesEnabled(true);
      NQ_MBError(tnpUIStr(usErrorLoadingPlugins) + e.what());
    }
    ReadProgramsMenu();
    ReadFavoritesMenu();
    ShowStatus(tnpUIStr(usFinished));
  }
}

void TMainWindow::ClearTree() {
  trvMain_->setUpdatesEnabled(false);
  trvMain_->setSortingEnabled(false);
  trvMain_->clear();
  root_ = new QTreeWidgetItem(trvMain_, QStringList{Q(tnpUIStr(usRootCaption))});
  next_identity_ = 1;
  root_->setData(0, kRoleIdentity, next_identity_++);
  root_->setData(0, kRoleFileIndex, -1);
  SetNodeImages(root_, tiRoot, tiRoot);
  plugin_files_.clear();
  browse_list_.Clear();
  trvMain_->setFocus();
  trvMain_->setCurrentItem(root_);
  trvMain_->setUpdatesEnabled(true);
  UpdateToolbarStates();
  UpdateMenuChecks();
  if (helper_) helper_->Unload();
  expanded_by_click_ = false;
  QCoreApplication::processEvents();
  update();
}

void TMainWindow::ReadPluginTree() {
  ShowStatus(tnpUIStr(usReadingPlugins));
  try {
    if (helper_) helper_->Unload();
  } catch (const std::exception& e) {
    NQ_DebugOut(std::string("[tnTNX] unload before the tree build failed: ") + e.what() + " - ");
  }
  ClearTree();
  objects_.PluginsCacheEx->Read(BypassCache);
  trvMain_->setUpdatesEnabled(false);
  struct UpdateEnd {
    QTreeWidget* t;
    ~UpdateEnd() { t->setUpdatesEnabled(true); }
  } update_end{trvMain_};
  const int count = objects_.PluginsCacheEx->Count();
  for (int i = 1; i <= count; ++i) {
    AddPluginNode(tnpCommaTextToParts(objects_.PluginsCacheEx->ItemUIPathCSV(i)),
                  objects_.PluginsCacheEx->ItemFilename(i), objects_.PluginsCacheEx->ItemHasWarningMessage(i));
  }
  root_->setExpanded(true);
  all_expanded_ = false;
  trvMain_->setCurrentItem(root_);
  EnableActionCategory("Plugin", false);
  EnableActionCategory("Folder", false);
}

void TMainWindow::SetNodeImages(QTreeWidgetItem* node, int image, int selected) {
  node->setData(0, kRoleImage, image);
  node->setData(0, kRoleSelectedImage, selected);
  QIcon icon;
  for (const QSize& size : {QSize(16, 16), QSize(24, 24)}) {
    icon.addPixmap(images_[image].pixmap(size), QIcon::Normal);
    icon.addPixmap(images_[selected].pixmap(size), QIcon::Selected);
  }
  node->setIcon(0, icon);
}

void TMainWindow::AddPluginNode(const std::vector<std::string>& elements, const std::string& file, bool warning) {
  if (elements.empty()) return;
  QTreeWidgetItem* node = root_;
  for (const auto& element : elements) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
      if (platform::iequals(S(node->child(i)->text(0)), element)) {
        next = node->child(i);
        break;
      }
    if (!next) {
      next = new QTreeWidgetItem(node, QStringList{Q(element)});
      next->setData(0, kRoleIdentity, next_identity_++);
      next->setData(0, kRoleFileIndex, -1);
      SetNodeImages(next, tiFolder, tiFolderOpen);
    }
    node = next;
  }
  plugin_files_.push_back(file);
  node->setData(0, kRoleFileIndex, static_cast<int>(plugin_files_.size()) - 1);
  SetNodeImages(node, warning ? tiPluginWarning : tiPlugin, tiPluginSelected);
}

QTreeWidgetItem* TMainWindow::SelectedNode() const { return trvMain_->currentItem(); }

std::string TMainWindow::NodeFileName(const QTreeWidgetItem* node) const {
  if (!node) return {};
  const int i = node->data(0, kRoleFileIndex).toInt();
  return i >= 0 && i < static_cast<int>(plugin_files_.size()) ? plugin_files_[i] : std::string();
}

int TMainWindow::NodeImage(const QTreeWidgetItem* node) { return node->data(0, kRoleImage).toInt(); }
int TMainWindow::NodeSelectedImage(const QTreeWidgetItem* node) { return node->data(0, kRoleSelectedImage).toInt(); }
int TMainWindow::NodeIdentity(const QTreeWidgetItem* node) { return node->data(0, kRoleIdentity).toInt(); }

QTreeWidgetItem* TMainWindow::NodeByIdentity(int identity) const {
  QTreeWidgetItem* found = nullptr;
  if (root_)
    WalkTree(root_, [&](QTreeWidgetItem* n) {
      if (NodeIdentity(n) == identity) found = n;
      return !found;
    });
  return found;
}

std::string TMainWindow::NodePath(const QTreeWidgetItem* node) const {
  std::string path;
  for (const QTreeWidgetItem* n = node; n && n != root_; n = n->parent())
    path = path.empty() ? S(n->text(0)) : S(n->text(0)) + "\\" + path;
  return path;
}

void TMainWindow::ShowStatus(const std::string& text) { panels_[0]->setText(Q(text)); }
void TMainWindow::ShowReady() { ShowStatus(tnpUIStr(usReady)); }
std::string TMainWindow::PanelText(int panel) const { return S(panels_.at(panel)->text()); }

void TMainWindow::ShowRestartLogoffState() {
  auto& p = *objects_.Plugin;
  const bool restart = p.RestartRequired();
  if (p.LogoffRequired() && !restart) panels_[2]->setText(Q(tnpUIStr(usLogoff)));
  if (restart) panels_[2]->setText(Q(tnpUIStr(usRestart)));
  const bool user = p.RegUserChanged();
  if (user) panels_[1]->setText(Q(tnpUIStr(usUserBranch) + " "));
  if (p.RegMachineChanged())
    panels_[1]->setText(Q(user ? PanelText(1) + tnpUIStr(usMachineBranch) : tnpUIStr(usMachineBranch)));
}

void TMainWindow::UpdateCaption() {
  auto& p = *objects_.Plugin;
  const std::string file = p.FileName();
  std::string caption = file.empty() ? base_caption_ : FileNamePart(file) + caption_suffix_;
  if (p.RegLoadUser()) caption += " " + tnpUIStr(usUserHiveLoaded);
  if (p.RegLoadMachine()) caption += " " + tnpUIStr(usMachineHivesLoaded);
  setWindowTitle(Q(caption));
}

bool TMainWindow::SelectPluginByFileName(const std::string& name) {
  const std::string key = platform::to_upper(FileNamePart(name));
  QTreeWidgetItem* first = nullptr;
  bool second = false;
  WalkTree(root_, [&](QTreeWidgetItem* n) {
    const std::string f = NodeFileName(n);
    if (!f.empty() && platform::to_upper(FileNamePart(f)) == key) {
      if (first) second = true;
      else first = n;
    }
    return !second;
  });
  if (!first) {
    NQ_MBWarning(tnpUIStr(usPluginNotInTree));
    return false;
  }
  trvMain_->setCurrentItem(first);
  ActivateSelectedNode();
  if (second) ShowStatus(tnpUIStr(usSeveralPaths));
  return true;
}

bool TMainWindow::SelectPluginByUIPath(const std::string& path) {
  QTreeWidgetItem* found = nullptr;
  WalkTree(root_, [&](QTreeWidgetItem* n) {
    if (!NodeFileName(n).empty() && NodePath(n) == path) found = n;
    return !found;
  });
  if (!found) return false;
  trvMain_->setCurrentItem(found);
  ActivateSelectedNode();
  return true;
}

void TMainWindow::ActivateSelectedNode() {
  activate_selected_ = true;
  ActivateNode(SelectedNode(), Qt::LeftButton);
}

void TMainWindow::ActivateNode(QTreeWidgetItem* node, Qt::MouseButton button) {
  struct ClearFlag {
    bool& f;
    ~ClearFlag() { f = false; }
  } clear{activate_selected_};
  if (activate_selected_) node = SelectedNode();
  if (!node) return;
  trvMain_->setCurrentItem(node);
  trvMain_->viewport()->update();
  if (node == root_) {
    root_->setExpanded(true);
    EnableActionCategory("Plugin", false);
    EnableActionCategory("Folder", false);
    return;
  }
  const std::string f = NodeFileName(node);
  EnableActionCategory("Plugin", !f.empty());
  EnableActionCategory("Folder", f.empty());
  if (button == Qt::RightButton) {
    if (f != objects_.Plugin->FileName()) {
      EnableActionCategory("Plugin", false);
      if (!f.empty()) actItemDelete_->setEnabled(true);
    }
    if (QGuiApplication::platformName() != "offscreen") mnuSelection_->popup(QCursor::pos());
    return;
  }
  if (!f.empty()) {
    if (NodeImage(node) == tiPluginFailed && !NQ_AskYesNo(NQ_InsertParams(tnpUIStr(usPluginFailedBefore), {f}))) {
      ShowStatus(NQ_InsertParams(tnpUIStr(usPluginNotStarted), {f}));
      return;
    }
    helper_->Load(f);
    return;
  }
  if (node->isExpanded()) {
    node->setExpanded(false);
  } else {
    node->setExpanded(true);
    expanded_by_click_ = true;
  }
}

void TMainWindow::OnTreeExpanding(QTreeWidgetItem* node) {
  if (!simple_navigation_ || !expanded_by_click_) return;
  expanded_by_click_ = false;
  QTreeWidgetItem* parent = node->parent();
  if (!parent) return;
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* c = parent->child(i);
    if (c != node && c->isExpanded()) c->setExpanded(false);
  }
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == trvMain_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    QTreeWidgetItem* node = trvMain_->itemAt(pos);
    bool on_item = false;
    if (node) {
      // The icon and the caption count; the indent, the expand button and the space beyond do not.
      const QRect r = trvMain_->visualItemRect(node);
      const int text_width = trvMain_->fontMetrics().horizontalAdvance(node->text(0));
      const int icon_width = trvMain_->iconSize().width() > 0 ? trvMain_->iconSize().width() : 16;
      on_item = pos.x() >= r.left() && pos.x() <= r.left() + icon_width + 8 + text_width;
    }
    const bool handled = on_item || activate_selected_;
    if (handled) Guarded([&] { ActivateNode(on_item ? node : nullptr, me->button()); });
    activate_selected_ = false;
    // Presses beside the caption (the expand button among them) stay the tree's own.
    return handled;
  }
  if (watched == trvMain_ && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
      Guarded([&] { ActivateSelectedNode(); });
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::AddToBrowseList(int identity) {
  browse_list_.Add(std::to_string(identity));
  UpdateToolbarStates();
}

void TMainWindow::GoBack() {
  if (!browse_list_.CanGoBack()) return;
  // An entry whose node is gone (a deleted plugin) does nothing.
  if (QTreeWidgetItem* n = NodeByIdentity(std::stoi(browse_list_.GetEntry(browse_list_.Position() - 1)))) {
    trvMain_->setCurrentItem(n);
    ActivateSelectedNode();
  }
}

void TMainWindow::GoForward() {
  if (!browse_list_.CanGoForward()) return;
  if (QTreeWidgetItem* n = NodeByIdentity(std::stoi(browse_list_.GetEntry(browse_list_.Position() + 1)))) {
    trvMain_->setCurrentItem(n);
    ActivateSelectedNode();
  }
}

void TMainWindow::UpdateToolbarStates() {
  tbnBack_->setEnabled(browse_list_.CanGoBack());
  tbnForward_->setEnabled(browse_list_.CanGoForward());
  tbnSafeMode_->setChecked(objects_.GlobalOptions->SafeMode());
  tbnRecordMode_->setChecked(objects_.Plugin->RecordMode());
}

void TMainWindow::UpdateMenuChecks() {
  mnuFileSafeMode_->setChecked(objects_.GlobalOptions->SafeMode());
  mnuFileRecordMode_->setChecked(objects_.Plugin->RecordMode());
}

void TMainWindow::EnableActionCategory(const std::string& category, bool enabled) {
  for (auto& [c, a] : category_actions_)
    if (c == category) a->setEnabled(enabled);
}

bool TMainWindow::CategoryEnabled(const std::string& category) const {
  for (const auto& [c, a] : category_actions_)
    if (c == category && a->isEnabled()) return true;
  return false;
}

void TMainWindow::MoveToNeighbourItem(bool forward) {
  QTreeWidgetItem* n = SelectedNode();
  if (!n || objects_.Plugin->FileName().empty()) return;
  const std::string p = NodePath(n);
  auto& cache = *objects_.PluginsCacheEx;
  const int count = cache.Count();
  for (int i = 1; i <= count; ++i) {
    if (cache.ItemUIPath(i) != p) continue;
    const int target = forward ? i + 1 : i - 1;
    if (target >= 1 && target <= count) SelectPluginByUIPath(cache.ItemUIPath(target));
    return;
  }
}

void TMainWindow::MarkPluginFailed(const std::string& message) {
  if (QTreeWidgetItem* n = SelectedNode()) SetNodeImages(n, tiPluginFailed, tiPluginFailed);
  trvMain_->viewport()->update();
  NQ_MBError(message);
}

void TMainWindow::ToggleExpandAll() {
  HourglassCursor hourglass;
  trvMain_->setUpdatesEnabled(false);
  if (all_expanded_) {
    SetExpandedBelow(root_, false);
    root_->setExpanded(true);
    trvMain_->setFocus();
    trvMain_->scrollToItem(root_, QAbstractItemView::PositionAtTop);
    trvMain_->setCurrentItem(root_);
  } else {
    SetExpandedBelow(root_, true);
  }
  trvMain_->scrollToItem(root_);
  trvMain_->setUpdatesEnabled(true);
  all_expanded_ = !all_expanded_;
}

void TMainWindow::ExpandSelected(bool expand) {
  HourglassCursor hourglass;
  if (QTreeWidgetItem* n = SelectedNode()) {
    trvMain_->setUpdatesEnabled(false);
    SetExpandedBelow(n, expand);
    trvMain_->setUpdatesEnabled(true);
  }
}

void TMainWindow::StartProgram(TTNXExecuterType kind) {
  // Programs of the suite that this installation does not have yet are noted instead of
  // failing with an error box.
  std::string command;
  try {
    auto executer = tnpSettings::CoExecuter::Create();
    executer->set_ExecType(static_cast<std::int32_t>(TNXExecuterTypeToExecuteEnum(kind)));
    command = executer->CommandLine();
  } catch (const std::exception& e) {
    NQ_DebugOut(std::string("[tnTNX] start kind could not be resolved: ") + e.what() + " - ");
  }
  bool present = false;
  if (!command.empty()) {
    present = platform::file_exists(command);
    if (!present && command.size() > 4 && platform::iequals(command.substr(command.size() - 4), ".exe"))
      present = platform::file_exists(command.substr(0, command.size() - 4));
  }
  starts_.push_back({kind, command, !present});
  if (!present) {
    NQ_DebugOut("[tnTNX] start of kind " + std::to_string(static_cast<int>(kind)) + " recorded, " +
                (command.empty() ? std::string("no program") : command) + " is not installed - ");
    return;
  }
  TTNXExecuter executer(this);
  executer.SetTNXExecute(kind);
  executer.Execute();
}

bool TMainWindow::FormCloseQuery() {
  auto& p = *objects_.Plugin;
  if (p.RecordMode() && !NQ_AskYesNo(tnpUIStr(usRecordModeExit) + "\r\n\r\n" + tnpUIStr(usRecordModeExitNote)))
    return false;
  // The unload events and the window's own settings: each hive written once, and only if changed.
  platform::RegWriteBatch batch;
  try {
    ClearTree();
  } catch (const std::exception& e) {
    // A failing unload event never keeps the window from closing.
    NQ_DebugOut(std::string("[tnTNX] unload at closing failed: ") + e.what() + " - ");
  }
  form_ctrl_->SaveFormPlacement();
  if (batch.commit() != platform::kErrorSuccess)
    NQ_DebugOut("[tnTNX] saving the settings at closing failed: " + platform::reg_error_detail());
  if (p.RestartRequired()) {
    if (NQ_AskYesNo(tnpUIStr(usRestartNeeded) + "\r\n\r\n" + tnpUIStr(usRestartNow))) StartProgram(xexecDoRestart);
  } else if (p.LogoffRequired()) {
    if (NQ_AskYesNo(tnpUIStr(usLogoffNeeded) + "\r\n\r\n" + tnpUIStr(usLogoffNow))) StartProgram(xexecDoLogoff);
  }
  return true;
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  bool close = true;
  Guarded([&] { close = FormCloseQuery(); });
  if (close) event->accept();
  else event->ignore();
}
