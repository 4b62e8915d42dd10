#include "ui/MainWindow.h"

#include "platform/ui/localizer.h"

#include "common/CommaText.h"
#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXCursors.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXSysEvents.h"
#include "runtime/Tnx3Dlg.h"
#include "ui/SearchWindow.h"
#include "ui/VersionHistoryWindow.h"
#include "ui/tnpUI_Strings.h"
#include "platform/path.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QKeyEvent>
#include <QContextMenuEvent>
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
#include <QToolButton>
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

// The lines of a text as a string list takes them: a line ends at CR LF, LF or CR.
std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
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

  qApp->installEventFilter(this);
  cursors_ = new TTNXCursors(this);
  cursors_->setObjectName("TNXCursors");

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
  ilTreeView_256_ = {pix(QStyle::SP_ComputerIcon),      pix(QStyle::SP_DirClosedIcon), pix(QStyle::SP_DirOpenIcon),
                     pix(QStyle::SP_FileIcon),          pix(QStyle::SP_FileDialogContentsView),
                     pix(QStyle::SP_MessageBoxWarning), pix(QStyle::SP_MessageBoxCritical)};
  // The same seven images for poor colour: reduced to the 16 colours of the standard palette.
  QList<QRgb> palette;
  for (const QRgb c : {0xff000000u, 0xff800000u, 0xff008000u, 0xff808000u, 0xff000080u, 0xff800080u, 0xff008080u,
                       0xffc0c0c0u, 0xff808080u, 0xffff0000u, 0xff00ff00u, 0xffffff00u, 0xff0000ffu, 0xffff00ffu,
                       0xff00ffffu, 0xffffffffu})
    palette.push_back(c);
  ilTreeView_16_.clear();
  for (const QIcon& icon : ilTreeView_256_) {
    QIcon poor;
    for (const QSize& size : {QSize(16, 16), QSize(24, 24)}) {
      QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
      QImage reduced = image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
      // The palette has no transparency; the mask of the rich image keeps the outline.
      QPixmap pm = QPixmap::fromImage(reduced);
      pm.setMask(QBitmap::fromImage(image.createAlphaMask()));
      poor.addPixmap(pm);
    }
    ilTreeView_16_.push_back(poor);
  }
  images_ = ilTreeView_256_;
}

void TMainWindow::ChooseImageLists(int bits_per_pixel) {
  low_colour_ = bits_per_pixel < 16;
  images_ = low_colour_ ? ilTreeView_16_ : ilTreeView_256_;
  if (!low_colour_) return;
  // Displays of fewer than 16 bits per pixel: no images on the menu bar and the toolbar, whose
  // items show their captions only.
  tbtToolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : tbtToolbar_->actions()) {
    a->setIcon(QIcon());
    if (auto* button = qobject_cast<QToolButton*>(tbtToolbar_->widgetForAction(a)))
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  for (QAction* a : actions()) a->setIcon(QIcon());
}

QAction* TMainWindow::MakeAction(const char* name, const char* category, const char* caption, const char* hint,
                                 const QKeySequence& shortcut, std::function<void()> handler) {
  auto* a = new QAction(QString::fromUtf8(caption), this);
  a->setObjectName(name);
  if (*hint) a->setToolTip(QString::fromUtf8(hint));
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  a->setProperty("Category", QString::fromUtf8(category));
  a->setProperty("Tag", 0);
  if (*category) category_actions_.emplace_back(category, a);
  connect(a, &QAction::triggered, this, [this, a, handler = std::move(handler)] {
    // A toggle's tick follows what the settings or the plugin read back, not the click.
    if (a->isCheckable()) a->setChecked(!a->isChecked());
    Guarded([&] { handler(); });
  });
  actions_[name] = a;
  addAction(a);  // shortcuts work wherever the focus is in the window
  return a;
}

QAction* TMainWindow::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* TMainWindow::Menu(const std::string& name) const {
  for (QMenu* m : {mnuFile_, mnuSelection_, mnuExtra_, mnuFavorites_, mnuPrograms_, mnuHelp_})
    if (m && m->objectName().toStdString() == name) return m;
  return nullptr;
}

void TMainWindow::BuildWidgets() {
  const auto run = [this](TTNXExecuterType kind) { return [this, kind] { StartProgram(kind); }; };
  const QKeySequence none;
  actItemInfo_ = MakeAction("actItemInfo", "Plugin", "&Information...", "Information", none,
                            [this] { actItemInfoExecute(); });
  MakeAction("actItemEdit", "Plugin", "&Edit...", "Edit item", none, [this] { actItemEditExecute(); });
  actItemDelete_ = MakeAction("actItemDelete", "Plugin", "Delete", "", none, [this] { actItemDeleteExecute(); });
  MakeAction("actItemClose", "Plugin", "&Close plug-in", "", none, [this] { actItemCloseExecute(); });
  MakeAction("actItemAddFav", "Plugin", "&Add to Favorites", "", none, [this] { actItemAddFavExecute(); });
  MakeAction("actKeyExpand", "Folder", "&Expand current key", "", none, [this] { ExpandSelected(true); });
  MakeAction("actKeyCollapse", "Folder", "C&ollapse current key", "", none, [this] { ExpandSelected(false); });
  mnuFileSafeMode_ = MakeAction("actToogleSafeMode", "Toggle", "Safe &Mode", "Safe Mode", none,
                                [this] { actToogleSafeModeExecute(); });
  mnuFileRecordMode_ = MakeAction("actToogleRecordMode", "Toggle", "&Record Mode", "Record Mode", none,
                                  [this] { actToogleRecordModeExecute(); });
  MakeAction("actToggleRegLoadUser", "Toggle", "Load user registry", "", none, [this] { actRegLoadUserExecute(); });
  MakeAction("actToggleRegLoadMachine", "Toggle", "Load machine registry", "", none,
             [this] { actRegLoadMachineExecute(); });
  for (const char* name : {"actToogleSafeMode", "actToogleRecordMode", "actToggleRegLoadUser", "actToggleRegLoadMachine"})
    Action(name)->setCheckable(true);
  tbnSafeMode_ = mnuFileSafeMode_;
  tbnRecordMode_ = mnuFileRecordMode_;
  mnuFileRegRedirUser_ = MakeAction("actRegLoadUser", "RegLoad", "Load user registry...", "", none,
                                    [this] { actRegLoadUserExecute(); });
  mnuFileRegRedirMachine_ = MakeAction("actRegLoadMachine", "RegLoad", "Load computer registry...", "", none,
                                       [this] { actRegLoadMachineExecute(); });
  MakeAction("actShowSearchWindow", "", "Search...", "", QKeySequence(Qt::Key_F3),
             [this] { actShowSearchWindowExecute(); });
  MakeAction("actShowPluginHistoryWindow", "", "Plugin History...", "", QKeySequence(Qt::Key_F6),
             [this] { actShowPluginHistoryWindowExecute(); });
  MakeAction("actShowHelp", "", "Help", "", QKeySequence(Qt::Key_F1), run(xexecHelpMain));
  MakeAction("actShowConfig", "", "O&ptions...", "", QKeySequence(Qt::Key_F12), run(xexecConfig));
  MakeAction("actShowConfigFavorites", "", "&Manage...", "", none, run(xexecConfigFavorites));
  MakeAction("actShowConfigPrograms", "", "&Manage...", "", none, run(xexecConfigPrograms));
  MakeAction("actRefreshAll", "", "R&efresh all", "", QKeySequence(Qt::Key_F5), [this] { actRefreshAllExecute(); });
  MakeAction("actRefreshAllNoCache", "", "Refresh all (no cache)", "", none, [this] { actRefreshAllNoCacheExecute(); });
  // The apply key: the window previews the keys, so F9 applies wherever the focus is.
  MakeAction("actApplyKey", "", "", "", QKeySequence(Qt::Key_F9), [this] { FormKeyUp(Qt::Key_F9); });
  // Plain items that are no actions of the list.
  const auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    a->setProperty("Tag", 0);
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] { Guarded([&] { handler(); }); });
    return a;
  };
  const auto designed = [](QAction* a) {
    a->setProperty("Tag", kDesignTag);
    return a;
  };

  QMenuBar* bar = menuBar();
  bar->setObjectName("tbtMainMenu");
  mnuFile_ = bar->addMenu("&File");
  mnuFile_->setObjectName("mnuFile");
  mnuFile_->addAction(Action("actRefreshAll"));
  mnuFile_->addAction(Action("actRefreshAllNoCache"));
  mnuFile_->addSeparator();
  mnuFile_->addAction(mnuFileRegRedirUser_);
  mnuFile_->addAction(mnuFileRegRedirMachine_);
  mnuFile_->addSeparator();
  mnuFile_->addAction(mnuFileSafeMode_);
  mnuFile_->addAction(mnuFileRecordMode_);
  mnuFile_->addSeparator();
  mnuFile_->addAction(Action("actShowConfig"));
  mnuFile_->addSeparator();
  item(mnuFile_, "mnuFileExit", "E&xit", [this] { close(); });

  mnuSelection_ = bar->addMenu("&Selection");
  mnuSelection_->setObjectName("mnuSelection");
  for (const char* name : {"actKeyExpand", "actKeyCollapse", "-", "actItemAddFav", "-", "actItemInfo", "-",
                           "actItemEdit", "-", "actItemDelete", "-", "actItemClose"}) {
    if (*name == '-') mnuSelection_->addSeparator();
    else mnuSelection_->addAction(Action(name));
  }

  mnuExtra_ = bar->addMenu("&Extra");
  mnuExtra_->setObjectName("mnuExtra");
  mnuExtra_->addAction(Action("actShowSearchWindow"));
  mnuExtra_->addSeparator();
  mnuExtra_->addAction(Action("actShowPluginHistoryWindow"));
  mnuExtra_->addSeparator();
  item(mnuExtra_, "mnuExtraViewLogfile", "View &Log file...", run(xexecInfoLogfile));
  item(mnuExtra_, "mnuExtraViewStats", "View S&tatistics...", run(xexecInfoStats));
  mnuExtra_->addSeparator();
  QAction* prev = item(mnuExtra_, "mnuExtraMovePrevious", "&Previous item", [this] { MoveToNeighbourItem(false); });
  prev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
  QAction* next = item(mnuExtra_, "mnuExtraMoveNext", "&Next item", [this] { MoveToNeighbourItem(true); });
  next->setShortcut(QKeySequence(Qt::Key_F8));

  mnuFavorites_ = bar->addMenu("F&avorites");
  mnuFavorites_->setObjectName("mnuFavorites");
  mnuFavorites_->setProperty("Tag", kDesignTag);
  mnuFavorites_->addAction(designed(Action("actShowConfigFavorites")));
  designed(mnuFavorites_->addSeparator());
  mnuFavorites_->addAction(designed(Action("actItemAddFav")));
  designed(mnuFavorites_->addSeparator());

  mnuPrograms_ = bar->addMenu("&Programs");
  mnuPrograms_->setObjectName("mnuPrograms");
  mnuPrograms_->setProperty("Tag", kDesignTag);
  mnuPrograms_->addAction(designed(Action("actShowConfigPrograms")));
  designed(mnuPrograms_->addSeparator());

  mnuHelp_ = bar->addMenu("&Help");
  mnuHelp_->setObjectName("mnuHelp");
  mnuHelp_->addAction(Action("actShowHelp"));
  mnuHelp_->addSeparator();
  item(mnuHelp_, "mnuHelpTips", "Tip of the &day", run(xexecInfoTips));
  mnuHelp_->addSeparator();
  item(mnuHelp_, "mnuHelpWeb", "&Web site", run(xexecWebHomepage));
  item(mnuHelp_, "mnuHelpSupport", "Web &support", run(xexecWebSupport));
  mnuHelp_->addSeparator()->setVisible(false);
  item(mnuHelp_, "mnuHelpPartnerSite", "Partner site", run(xexecLinkPartnersite))->setVisible(false);
  mnuHelp_->addSeparator();
  item(mnuHelp_, "mnuHelpTeam", "Team...", run(xexecInfoTeam));
  mnuHelp_->addSeparator();
  item(mnuHelp_, "mnuHelpAbout", "&About...", run(xexecInfoAbout));

  tbtToolbar_ = addToolBar("Toolbar");
  tbtToolbar_->setObjectName("tbtToolbar");
  tbtToolbar_->setMovable(false);
  tbtToolbar_->setIconSize(QSize(24, 24));
  tbtToolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbnBack_ = tbtToolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "Back");
  tbnBack_->setObjectName("tbnBack");
  tbnBack_->setToolTip("Back");
  // Alt+Left and Alt+Right, as desktop users go back and forward.
  tbnBack_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  connect(tbnBack_, &QAction::triggered, this, [this] { Guarded([&] { GoBack(); }); });
  tbnForward_ = tbtToolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "Next");
  tbnForward_->setObjectName("tbnForward");
  tbnForward_->setToolTip("Next");
  tbnForward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  connect(tbnForward_, &QAction::triggered, this, [this] { Guarded([&] { GoForward(); }); });
  tbtToolbar_->addSeparator();
  tbnExpandAll_ = tbtToolbar_->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), "Expand/Collapse all ");
  tbnExpandAll_->setObjectName("tbnExpandAll");
  tbnExpandAll_->setToolTip("Expand/Collapse all ");
  connect(tbnExpandAll_, &QAction::triggered, this, [this] { Guarded([&] { ToggleExpandAll(); }); });
  tbtToolbar_->addSeparator();
  actItemInfo_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
  tbtToolbar_->addAction(actItemInfo_);
  tbtToolbar_->addSeparator();
  // A shield for safe mode; a tick would read as the toggle's own mark in the menu.
  QIcon shield = style()->standardIcon(QStyle::SP_VistaShield);
  if (shield.isNull() || shield.availableSizes().isEmpty()) shield = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  mnuFileSafeMode_->setIcon(shield);
  mnuFileRecordMode_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  tbtToolbar_->addAction(mnuFileSafeMode_);
  tbtToolbar_->addAction(mnuFileRecordMode_);
  tbtToolbar_->addSeparator();
  Action("actShowSearchWindow")->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  tbtToolbar_->addAction(Action("actShowSearchWindow"));
  tbtToolbar_->addSeparator();
  Action("actToggleRegLoadUser")->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  Action("actToggleRegLoadMachine")->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
  tbtToolbar_->addAction(Action("actToggleRegLoadUser"));
  tbtToolbar_->addAction(Action("actToggleRegLoadMachine"));
  tbtToolbar_->addSeparator();
  Action("actShowHelp")->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  tbtToolbar_->addAction(Action("actShowHelp"));
  // Back, Next and Expand/Collapse show their captions; the command buttons their images, with
  // the caption as hint, so the whole toolbar fits the window.
  for (QAction* a : tbtToolbar_->actions()) {
    if (a->isSeparator() || a == tbnBack_ || a == tbnForward_ || a == tbnExpandAll_) continue;
    if (auto* button = qobject_cast<QToolButton*>(tbtToolbar_->widgetForAction(a)))
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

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
  // Hot tracking: the node under the mouse is highlighted.
  trvMain_->viewport()->setAttribute(Qt::WA_Hover);
  trvMain_->setProperty("HotTrack", true);
  trvMain_->setContextMenuPolicy(Qt::PreventContextMenu);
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
    if (width == 250) label->setMinimumWidth(width);
    else label->setFixedWidth(width);
    label->setObjectName(QString("StatusPanel%1").arg(panels_.size()));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    status->addPermanentWidget(label, width == 250 ? 1 : 0);
    panels_.push_back(label);
  }
  ChooseImageLists(depth());
  resize(800, 560);
}

void TMainWindow::HookBinderEvents() {
  helper_->OnBeforeLoad = [this](TTNX3DlgHelper*) {
    ShowStatus(tnpUIStr(usLoadingPlugin));
    panels_[1]->clear();
  };
  helper_->OnAfterLoad = [this](TTNX3DlgHelper*) {
    UpdateTabOrder();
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
  // Panel 0 takes the status bar's width less twice the width of panel 1 (not panel 1 plus
  // panel 2); the layout may give it less when the window is narrow.
  if (panels_.size() != 3) return;
  panels_[0]->setMinimumWidth(0);
  panels_[0]->setMaximumWidth(std::max(0, statusBar()->width() - 2 * panels_[1]->width()));
}

void TMainWindow::StartupTimer() {
  timStartupHelper_->stop();
  RefreshAll();
  if (!pending_selection_.empty()) {
    const std::string file = std::move(pending_selection_);
    pending_selection_.clear();
    SelectPluginByFileName(file);
  }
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
  const QPoint popup_at = popup_at_ ? *popup_at_ : QCursor::pos();
  popup_at_.reset();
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
    PopupSelectionMenu(popup_at);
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
  // The Apply button's letter applies in every language, also where a menu title of the menu bar
  // takes the same letter ("F&avorites" and "&Apply Changes" in English): Qt would only move the
  // focus between the two. While there is nothing to apply the letter stays the menu's.
  if (event->type() == QEvent::ShortcutOverride || (event->type() == QEvent::KeyPress && swallow_key_press_)) {
    auto* ke = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
      swallow_key_press_ = false;
      return true;
    }
    const QKeySequence mnemonic = QKeySequence::mnemonic(btnApply_->text());
    if (w && (w == this || isAncestorOf(w)) && !mnemonic.isEmpty() && (ke->modifiers() & Qt::AltModifier) &&
        btnApply_->isEnabled() && btnApply_->isVisibleTo(this) &&
        QKeySequence(ke->key() | (ke->modifiers() & ~Qt::KeypadModifier)) == mnemonic) {
      ke->accept();
      swallow_key_press_ = true;
      Guarded([&] { helper_->DoApply(); });
      return true;
    }
  }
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
    // Shift+F10 and the Menu key: the popup of the selected node, as a right click on it.
    if (ke->key() == Qt::Key_Menu || (ke->key() == Qt::Key_F10 && ke->modifiers() == Qt::ShiftModifier)) {
      if (QTreeWidgetItem* n = SelectedNode()) {
        const QRect r = trvMain_->visualItemRect(n);
        popup_at_ = trvMain_->viewport()->mapToGlobal(r.bottomLeft());
        Guarded([&] { ActivateNode(n, Qt::RightButton); });
      }
      return true;
    }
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
  Action("actToggleRegLoadUser")->setChecked(objects_.Plugin->RegLoadUser());
  Action("actToggleRegLoadMachine")->setChecked(objects_.Plugin->RegLoadMachine());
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
  // The settings library resolves the kind; a program or document that is missing fails with
  // the shell's error box.
  if (!executer_) executer_ = NewExecuter();
  executer_->SetTNXExecute(kind);
  starts_.push_back({kind, executer_->CMDLine(), executer_->Param()});
  executer_->Execute();
}

TTNXExecuter* TMainWindow::NewExecuter() {
  auto* e = objects_.NewExecuter ? new TTNXExecuter(objects_.NewExecuter(), this) : new TTNXExecuter(this);
  e->setObjectName("TNXExecuter");
  return e;
}

void TMainWindow::RebuildListMenu(QMenu* menu, int count, const std::function<std::string(int)>& name,
                                  void (TMainWindow::*click)(int)) {
  const QList<QAction*> items = menu->actions();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if ((*it)->property("Tag").toInt() < 32000) {
      menu->removeAction(*it);
      if ((*it)->parent() == menu) delete *it;
    }
  for (int i = 1; i <= count; ++i) {
    const std::string caption = name(i);
    if (caption == "-") {
      menu->addSeparator()->setProperty("Tag", 0);
      continue;
    }
    // The caption as the list holds it; "&" stays a plain character.
    QAction* a = menu->addAction(Q(caption).replace('&', "&&"));
    a->setProperty("Tag", i);
    connect(a, &QAction::triggered, this, [this, click, i] { Guarded([&] { (this->*click)(i); }); });
  }
}

void TMainWindow::ReadProgramsMenu() {
  ShowStatus(tnpUIStr(usReadingPrograms));
  if (!objects_.ExternalPrograms) return;
  auto& list = *objects_.ExternalPrograms;
  RebuildListMenu(mnuPrograms_, list.Count(), [&](int i) { return list.ItemName(i); }, &TMainWindow::mnuProgramsClick);
}

void TMainWindow::ReadFavoritesMenu() {
  if (!objects_.Favorites) return;
  auto& list = *objects_.Favorites;
  RebuildListMenu(mnuFavorites_, list.Count(), [&](int i) { return list.ItemName(i); },
                  &TMainWindow::mnuFavoritesClick);
}

void TMainWindow::mnuProgramsClick(int tag) {
  if (tag < 1 || tag > 31999 || !objects_.ExternalPrograms) return;
  if (!executer_) executer_ = NewExecuter();
  executer_->SetTNXExecute(xexecNoTarnixApp);
  executer_->SetCMDLine(objects_.ExternalPrograms->ItemEXE(tag));
  executer_->SetParam("");
  starts_.push_back({xexecNoTarnixApp, executer_->CMDLine(), ""});
  executer_->Execute();
  ShowStatus(tnpUIStr(usProgramStarted));
}

void TMainWindow::mnuFavoritesClick(int tag) {
  if (tag < 1 || tag > 31999 || !objects_.Favorites) return;
  SelectPluginByFileName(objects_.Favorites->ItemFileName(tag));
}

void TMainWindow::actItemInfoExecute() {
  const std::string file = objects_.Plugin->FileName();
  if (file.empty()) return;
  objects_.GlobalOptions->ItemInfoPush(file);
  StartProgram(xexecInfoItem);
}

void TMainWindow::actItemEditExecute() {
  if (objects_.Plugin->FileName().empty()) return;
  objects_.Plugin->LaunchEditor();
}

void TMainWindow::actItemCloseExecute() { helper_->Unload(); }

void TMainWindow::actItemAddFavExecute() {
  QTreeWidgetItem* node = SelectedNode();
  const std::string file = NodeFileName(node);
  if (file.empty() || !objects_.Favorites) return;
  objects_.Favorites->Add(S(node->text(0)), FileNamePart(file));
  ShowStatus(tnpUIStr(usFavoriteAdded));
  ReadFavoritesMenu();
}

void TMainWindow::actItemDeleteExecute() {
  const std::string f = NodeFileName(SelectedNode());
  if (f.empty()) return;
  if (!NQ_AskYesNo(NQ_InsertParams(tnpUIStr(usDeletePlugin), {f}))) return;
  helper_->Unload();
  // Only a file inside the plugin folder is deleted: a node's file name comes from the header
  // cache, which must not turn the command into a delete anywhere on the machine.
  const std::optional<std::string> full = platform::full_path(f);
  if (!full || !tnpFileInsideFolder(*full, objects_.GlobalOptions->PluginDir())) {
    NQ_MBError(NQ_InsertParams(tnpUIStr(usDeleteOutside), {f, objects_.GlobalOptions->PluginDir()}));
    return;
  }
  if (!platform::delete_file(*full)) {
    // The file stays, and so do its nodes.
    NQ_MBError(NQ_InsertParams(tnpUIStr(usDeleteFailed), {f, tnGetLastErrorString()}));
    return;
  }
  std::vector<QTreeWidgetItem*> nodes;
  WalkTree(root_, [&](QTreeWidgetItem* n) {
    if (platform::iequals(NodeFileName(n), f)) nodes.push_back(n);
    return true;
  });
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) delete *it;
  trvMain_->setCurrentItem(root_);
  trvMain_->viewport()->update();
  EnableActionCategory("Plugin", false);
  EnableActionCategory("Folder", false);
}

void TMainWindow::actToogleSafeModeExecute() {
  auto& o = *objects_.GlobalOptions;
  o.set_SafeMode(!o.SafeMode());
  mnuFileSafeMode_->setChecked(o.SafeMode());
}

void TMainWindow::actToogleRecordModeExecute() {
  auto& p = *objects_.Plugin;
  if (mnuFileRecordMode_->isChecked()) {
    p.set_RecordMode(false);
    std::string text;
    for (const std::string& line : SplitTextLines(p.RecordModeBuffer())) text += line + "\r\n";
    const std::string bytes = platform::utf8_to_cp1252_lossy(text);
    platform::ui::FileDialogRequest request;
    request.owner = this;
    request.filter = "Text File (*.txt)|*.TXT|All Files (*.*)|*.*";
    request.initial_dir = objects_.GlobalOptions->RecordModeDir();
    request.default_ext = "TXT";
    request.overwrite_prompt = true;
    // A write that fails offers the dialog again; the recorded lines stay in the plugin object.
    while (const std::optional<std::string> file = platform::ui::save_file_dialog(request)) {
      // A new record file is its owner's only; the atomic write keeps the mode it finds.
      bool created = false;
      if (!platform::path_exists(*file)) {
        auto f = platform::File::open(*file, platform::Access::Write, platform::kShareNone,
                                      platform::Disposition::CreateNew, platform::kOpenPrivate);
        created = f.has_value();
      }
      if (platform::write_file_atomic(*file, bytes)) break;
      const std::string error = tnGetLastErrorString();
      if (created) (void)platform::delete_file(*file);
      NQ_MBError(NQ_InsertParams(tnpUIStr(usRecordSaveFailed), {*file, error}));
      request.initial_dir = platform::folder_part(*file);
    }
  } else {
    p.set_RecordMode(true);
  }
  mnuFileRecordMode_->setChecked(p.RecordMode());
}

void TMainWindow::actRegLoadUserExecute() {
  auto& p = *objects_.Plugin;
  if (p.RegLoadUser()) p.RegLoadUserStop();
  else p.RegLoadUserStart();
  Action("actToggleRegLoadUser")->setChecked(p.RegLoadUser());
  UpdateCaption();
  FormActivate();  // the hive dialogs are the suite's own windows: the activation work follows
}

void TMainWindow::actRegLoadMachineExecute() {
  auto& p = *objects_.Plugin;
  if (p.RegLoadMachine()) p.RegLoadMachineStop();
  else p.RegLoadMachineStart();
  Action("actToggleRegLoadMachine")->setChecked(p.RegLoadMachine());
  UpdateCaption();
  FormActivate();  // the hive dialogs are the suite's own windows: the activation work follows
}

void TMainWindow::actRefreshAllExecute() {
  BypassCache = false;
  RefreshAll();
}

void TMainWindow::actRefreshAllNoCacheExecute() {
  BypassCache = true;
  RefreshAll();
}

void TMainWindow::OpenChosenPlugin(const std::string& file) {
  // The activation work runs first (the tree is read again), then the chosen plugin opens.
  pending_selection_ = file;
  FormActivate();
}

void TMainWindow::actShowSearchWindowExecute() {
  if (!search_window_) search_window_ = new TSearchWindow(this, objects_.NewPluginSearch);
  if (platform::ui::run_modal(*search_window_) == QDialog::Accepted) OpenChosenPlugin(search_window_->SelectedFile);
  else FormActivate();
}

void TMainWindow::actShowPluginHistoryWindowExecute() {
  if (!history_window_) {
    TVersionHistoryWindow::Factories f;
    f.GlobalOptions = [o = objects_.GlobalOptions] { return o; };
    f.Plugins = objects_.NewPlugins;
    f.Plugin = objects_.NewPlugin;
    history_window_ = new TVersionHistoryWindow(this, f);
  }
  if (platform::ui::run_modal(*history_window_) == QDialog::Accepted) OpenChosenPlugin(history_window_->SelectedFile);
  else FormActivate();
}

void TMainWindow::FormKeyUp(int key) {
  if (key == Qt::Key_F9 && btnApply_->isEnabled() && btnApply_->isVisibleTo(this)) helper_->DoApply();
}

void TMainWindow::PopupSelectionMenu(const QPoint& global) {
  ++selection_popups_;
  if (QGuiApplication::platformName() != "offscreen") mnuSelection_->popup(global);
}

void TMainWindow::UpdateTabOrder() {
  std::vector<QWidget*> fields;
  for (QWidget* w : ctX_->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(ctX_) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
    fields.push_back(w);
  }
  // The order the user reads them: top to bottom, then left to right.
  std::stable_sort(fields.begin(), fields.end(), [this](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapTo(ctX_, QPoint(0, 0)), pb = b->mapTo(ctX_, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  QWidget* previous = trvMain_;
  for (QWidget* w : fields) {
    setTabOrder(previous, w);
    previous = w;
  }
  setTabOrder(previous, btnApply_);
  setTabOrder(btnApply_, ediDesc_);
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
