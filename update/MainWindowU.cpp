#include "update/MainWindowU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "platform/ui/message_box.h"
#include "runtime/LogFileViewWindowUnit.h"
#include "runtime/TNXExecuter.h"
#include "runtime/TNXSysEvents.h"
#include "update/TNUPAuthenticity.h"
#include "update/tnpUpdate_Strings.h"

namespace {

constexpr int kColumnCount = 6;
constexpr int kPositionColumn = 6;  // hidden: the item's position in the item list
constexpr int kStatusColumn = 4;
constexpr int kImageRole = Qt::UserRole + 1;
enum Image { kUnchecked = 0, kChecked = 1, kNew = 2, kUpdated = 3 };

// The list's small images, drawn once.
QIcon image_icon(int image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (image) {
    case kUnchecked:
    case kChecked:
      p.setPen(QPen(Qt::darkGray, 1));
      p.setBrush(Qt::white);
      p.drawRect(2, 2, 11, 11);
      if (image == kChecked) {
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
      }
      break;
    case kNew:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(230, 160, 0));
      p.drawEllipse(2, 2, 12, 12);
      break;
    default:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 100, 200));
      p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 9), QPoint(10, 9), QPoint(10, 14), QPoint(6, 14), QPoint(6, 9),
                              QPoint(2, 9)}));
  }
  return QIcon(pixmap);
}

std::string without_ampersands(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

}  // namespace

TUpdateObjects TUpdateObjects::Registered() {
  TUpdateObjects o;
  o.CreateGlobalOptions = [] { return tnpSettings::CoGlobalOptions::Create(); };
  o.CreatePlugin = [] { return tnpEngine::CoPlugin::Create(); };
  o.CreateWizard = [] { return tnpEngine::CoWizard::Create(); };
  o.PublisherKey = [] { return tnupPublisherKey(); };
  return o;
}

TfrmMain::TfrmMain(TUpdateObjects objects, QWidget* parent) : QMainWindow(parent), objects_(std::move(objects)) {
  setObjectName("TfrmMain");
  options_ = objects_.CreateGlobalOptions();
  downloader_ = std::make_unique<TTNUPDownloader>(Logfile, options_);
  for (auto* worker : {&checker_.CreateGlobalOptions}) *worker = objects_.CreateGlobalOptions;
  checker_.CreatePlugin = installer_.CreatePlugin = objects_.CreatePlugin;
  checker_.CreateWizard = installer_.CreateWizard = objects_.CreateWizard;
  installer_.CreateGlobalOptions = objects_.CreateGlobalOptions;
  downloader_->SetStatusProgressBar = unzipper_.SetStatusProgressBar = installer_.SetStatusProgressBar =
      [this](int n) { Ext_SetStatusProgressBar(n); };
  downloader_->StepIt = unzipper_.StepIt = installer_.StepIt = [this] { Ext_StepIt(); };
  downloader_->CheckCancel = [this] { Ext_CheckCancel(); };
  Logfile.OnOperationStatus = [this](const std::string& text) { Ext_ShowOperationStatus(text); };

  BuildControls();
  BuildMenus();
  setWindowTitle(QString::fromStdString(tnpTranslateAppNameString("$appname1 Automatic Updates")));
  platform::ui::Localizer::instance().translate_form(this, "tnpUpdate");
  setWindowTitle(QString::fromStdString(tnpTranslateAppNameString(windowTitle().toStdString())));
  ApplyView();

  timMain = new QTimer(this);
  timMain->setObjectName("timMain");
  timMain->setInterval(200);
  connect(timMain, &QTimer::timeout, this, [this] {
    timMain->stop();
    repaint();
    QCoreApplication::processEvents();
    Refresh();
  });
  timMain->start();
}

TfrmMain::~TfrmMain() { Logfile.OnOperationStatus = nullptr; }

void TfrmMain::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  grpItems = new QGroupBox("Item List from Remote System", central);
  grpItems->setObjectName("grpItems");
  grpItems->setGeometry(8, 4, 776, 330);
  lstvMain = new QTreeWidget(grpItems);
  lstvMain->setObjectName("lstvMain");
  lstvMain->setGeometry(10, 22, 756, 210);
  lstvMain->setRootIsDecorated(false);
  lstvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstvMain->setColumnCount(kColumnCount + 1);
  lstvMain->setHeaderLabels({QString::fromStdString(tnpUpdateStr(upsColFilename)), QString::fromStdString(tnpUpdateStr(upsColType)),
                             QString::fromStdString(tnpUpdateStr(upsColLocal)), QString::fromStdString(tnpUpdateStr(upsColRemote)),
                             QString::fromStdString(tnpUpdateStr(upsColStatus)), QString::fromStdString(tnpUpdateStr(upsColDate)), ""});
  lstvMain->setColumnHidden(kPositionColumn, true);
  lstvMain->setColumnWidth(0, 250);
  for (int c = 1; c < kColumnCount; ++c) lstvMain->setColumnWidth(c, 95);
  lstvMain->setMouseTracking(true);
  lstvMain->header()->setSectionsClickable(true);
  connect(lstvMain->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  connect(lstvMain, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* it, int) { ToggleRow(lstvMain->indexOfTopLevelItem(it)); });
  connect(lstvMain, &QTreeWidget::itemEntered, this,
          [this](QTreeWidgetItem* it, int) { ShowDescription(lstvMain->indexOfTopLevelItem(it)); });
  staDesc = new QLabel("Description", grpItems);
  staDesc->setObjectName("staDesc");
  staDesc->setGeometry(10, 238, 300, 18);
  mmoDescription = new QPlainTextEdit(grpItems);
  mmoDescription->setObjectName("mmoDescription");
  mmoDescription->setReadOnly(true);
  mmoDescription->setGeometry(10, 258, 756, 62);

  pagCtrl = new QStackedWidget(central);
  pagCtrl->setObjectName("pagCtrl");
  pagCtrl->setGeometry(8, 340, 776, 120);
  control_top_ = pagCtrl->y();
  sheetControl = new QWidget(pagCtrl);
  sheetControl->setObjectName("sheetControl");
  staActionText = new QLabel(sheetControl);
  staActionText->setObjectName("staActionText");
  staActionText->setWordWrap(true);
  staActionText->setGeometry(10, 10, 480, 90);
  btnStartUpdate = new QPushButton("Start &Update process", sheetControl);
  btnStartUpdate->setObjectName("btnStartUpdate");
  btnStartUpdate->setGeometry(560, 8, 206, 30);
  btnShowLogfile = new QPushButton("&Show logfile", sheetControl);
  btnShowLogfile->setObjectName("btnShowLogfile");
  btnShowLogfile->setGeometry(560, 44, 206, 28);
  btnSwitchToAdvancedView = new QPushButton("Switch to &Advanced View", sheetControl);
  btnSwitchToAdvancedView->setObjectName("btnSwitchToAdvancedView");
  btnSwitchToAdvancedView->setGeometry(560, 78, 206, 28);
  connect(btnStartUpdate, &QPushButton::clicked, this, [this] { StartUpdate(); });
  connect(btnShowLogfile, &QPushButton::clicked, this, [this] { ShowLogfile(); });
  connect(btnSwitchToAdvancedView, &QPushButton::clicked, this, [this] { SwitchView(false); });

  sheetRunning = new QWidget(pagCtrl);
  sheetRunning->setObjectName("sheetRunning");
  pbSteps = new QProgressBar(sheetRunning);
  pbSteps->setObjectName("pbSteps");
  pbSteps->setRange(0, 100);
  pbSteps->setTextVisible(false);
  pbSteps->setGeometry(10, 10, 756, 20);
  staCurrentOperation = new QLabel(sheetRunning);
  staCurrentOperation->setObjectName("staCurrentOperation");
  staCurrentOperation->setGeometry(10, 40, 756, 20);
  staPleaseWait = new QLabel("Please wait...", sheetRunning);
  staPleaseWait->setObjectName("staPleaseWait");
  staPleaseWait->setGeometry(10, 74, 300, 20);
  btnCancel = new QPushButton("Cancel", sheetRunning);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(666, 70, 100, 28);
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  pagCtrl->addWidget(sheetControl);
  pagCtrl->addWidget(sheetRunning);
  statusBar()->setObjectName("stabMain");
  statusBar()->setSizeGripEnabled(false);
}

void TfrmMain::BuildMenus() {
  auto action = [this](QMenu* menu, const char* name, const char* text, auto&& slot) {
    auto* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QMenu* file = mnuFile = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  actRefresh = action(file, "actRefresh", "&Check for New/Updated Items", [this] { Refresh(); });
  actStartUpdate = action(file, "actStartUpdate", "Start &Update process", [this] { StartUpdate(); });
  actShowLogfile = action(file, "actShowLogfile", "&Show logfile", [this] { ShowLogfile(); });
  actOptions = action(file, "actOptions", "&Options...", [this] { Execute(xexecConfigAutoUpdate); });
  file->addSeparator();
  actExit = action(file, "actExit", "E&xit", [this] { close(); });
  mnuSelection = menuBar()->addMenu("&Selection");
  mnuSelection->setObjectName("mnuSelection");
  actSelectAll = action(mnuSelection, "actSelectAll", "Select &all items", [this] { SelectAll(); });
  actSelectNew = action(mnuSelection, "actSelectNew", "Select &new items only", [this] { SelectNew(); });
  actSelectUpdated = action(mnuSelection, "actSelectUpdated", "Select &updated items only", [this] { SelectUpdated(); });
  actDeselectAll = action(mnuSelection, "actDeselectAll", "&Deselect all items", [this] { DeselectAll(); });
  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("mnuView");
  actBasicView = action(view, "actBasicView", "&Basic View", [this] { SwitchView(true); });
  actAdvancedView = action(view, "actAdvancedView", "&Advanced View", [this] { SwitchView(false); });
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  actHelp = action(help, "actHelp", "&Help", [this] { Execute(xexecHelpMain); });
  actAbout = action(help, "actAbout", "&About...", [this] { Execute(xexecInfoAbout); });
}

std::string TfrmMain::Caption(const QAction* action) const { return action->text().toStdString(); }

void TfrmMain::Status(const std::string& text) { statusBar()->showMessage(QString::fromStdString(text)); }

void TfrmMain::Execute(int kind) {
  try {
    TTNXExecuter executer;
    executer.SetExecuteType(static_cast<TTNXExecuterType>(kind));
    executer.Execute();
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
  }
}

// Addresses from update lists open only as web pages.
void TfrmMain::OpenAddress(const std::string& address) {
  const std::string lower = platform::ascii_lower(address);
  if (lower.starts_with("http://") || lower.starts_with("https://")) NQ_OpenURL(address);
  else Logfile.AddEntry("MAIN", "Address not opened (only http and https are): " + address);
}

// --- progress and cancel ---

void TfrmMain::Ext_InitProgressBar(int phases) {
  pbSteps->setValue(1);
  total_ = 0;
  span_ = pbSteps->maximum() / std::max(phases, 1);
}

void TfrmMain::Ext_SetStatusProgressBar(int steps) { step_ = static_cast<double>(span_) / (steps == 0 ? 1 : steps); }

void TfrmMain::Ext_StepIt() {
  total_ += step_;
  const int position = static_cast<int>(std::nearbyint(total_));  // halves to even
  if (position != pbSteps->value()) {
    pbSteps->setValue(position);
    pbSteps->repaint();
  }
  Ext_CheckCancel();
}

void TfrmMain::Ext_CheckCancel() {
  QCoreApplication::processEvents();
  if (cancel_) {
    Logfile.AddEntry("MAIN", btnCancel->text().toStdString() + " has been clicked");
    throw ETNUPUserAbort();
  }
}

void TfrmMain::Ext_ShowOperationStatus(const std::string& text) {
  staCurrentOperation->setText(QString::fromStdString(text));
  staCurrentOperation->repaint();
}

void TfrmMain::ShowProcessRunning(bool running) {
  running_ = running;
  // No second refresh or update, and no switch of view, while one runs.
  for (QAction* a : {actRefresh, actStartUpdate, actBasicView, actAdvancedView}) a->setEnabled(!running);
  if (running) {
    staPleaseWait->hide();
    cancel_ = false;
    pagCtrl->setCurrentWidget(sheetRunning);
  } else {
    pagCtrl->setCurrentWidget(sheetControl);
    Status(tnpUpdateStr(upsDone));
    QApplication::restoreOverrideCursor();
    if (close_pending_) QTimer::singleShot(0, this, [this] { close(); });
  }
}

void TfrmMain::btnCancelClick() {
  cancel_ = true;
  staPleaseWait->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

// --- refresh ---

bool TfrmMain::ListVerifies(TTNUPListItem& site) {
  const auto key = objects_.PublisherKey ? objects_.PublisherKey() : std::nullopt;
  const std::string sig_file = platform::temp_file_name(tnupDownloadFolder(), "TAU");
  bool ok = false;
  if (key && !sig_file.empty() && downloader_->DownloadFile(TTNUPDownloader::EncodeAddress(site.URL + ".sig"), sig_file)) {
    const auto list = platform::read_file(site.LocalFile);
    const auto signature = platform::read_file(sig_file);
    ok = list && signature && tnupVerifyListSignature(*list, *signature, *key);
  }
  if (!sig_file.empty()) (void)platform::delete_file(sig_file);
  if (!ok)
    Logfile.AddEntry("MAIN", key ? "List refused, its signature is missing or does not match: " + site.URL
                                 : std::string("List refused, no publisher key is installed (cfg\\updates.pub)"));
  return ok;
}

void TfrmMain::Refresh() {
  if (running_) return;
  ShowProcessRunning(true);
  Ext_InitProgressBar(3);
  try {
    SiteList.Clear();
    ItemList.Clear();
    app_version_.ClearRedirect();
    Logfile.AddSection("Refreshing list");
    const std::string addresses[] = {tnpGetSystemCfgProp(scpAutoUpdateSite1), tnpGetSystemCfgProp(scpAutoUpdateSite2),
                                     options_->AutoUpd_UserSite1(), options_->AutoUpd_UserSite2()};
    const TTNUPListItem* trusted = nullptr;
    for (std::size_t i = 0; i < std::size(addresses); ++i) {
      if (addresses[i].empty()) continue;
      auto& site = SiteList.Item(SiteList.AddItem());
      site.URL = addresses[i];
      site.Selected = true;
      if (i == 0) trusted = &site;
      Logfile.AddEntry("MAIN", "Added download site: " + addresses[i]);
    }
    Status(tnpUpdateStr(upsDownloadingList));
    downloader_->DownloadItems(SiteList);
    QCoreApplication::processEvents();

    Ext_SetStatusProgressBar(SiteList.Count());
    for (int i = 1; i <= SiteList.Count(); ++i) {
      auto& site = SiteList.Item(i);
      if (!site.LocalFile.empty() && ListVerifies(site)) {
        Status(tnpUpdateStr(upsReadingList));
        reader_.ReadFile(site.LocalFile, ItemList);
        app_version_.ProcessCommandItems(&site == trusted, ItemList);
        url_changer_.MakeURLsAbsolute(site.URL, ItemList);
      }
      Ext_StepIt();
    }
    SiteList.Clear();
    const bool read_nothing = ItemList.Count() == 0;

    Ext_SetStatusProgressBar(3);
    Status(tnpUpdateStr(upsChecking));
    checker_.CheckItems(ItemList);
    QCoreApplication::processEvents();
    Ext_StepIt();
    FillListView();
    Ext_StepIt();

    bool any_selected = false;
    const bool basic = options_->AutoUpd_BasicView();
    if (basic || options_->AutoUpd_AutoSelectUpdatedItems()) any_selected |= SelectByStatus(kUpdated);
    if (basic || options_->AutoUpd_AutoSelectNewItems()) any_selected |= SelectByStatus(kNew);

    const std::string title = windowTitle().toStdString();
    if (read_nothing) {
      platform::ui::message_box({this, title, tnpUpdateStr(upsListEmpty), platform::ui::BoxIcon::Warning});
    } else {
      if (!app_version_.NewVersionURL().empty()) {
        if (platform::ui::message_box({this, title, tnpTranslateAppNameString(tnpUpdateStr(upsNewVersion)),
                                       platform::ui::BoxIcon::Question, platform::ui::BoxButtons::YesNo}) ==
            platform::ui::BoxAnswer::Yes)
          OpenAddress(app_version_.NewVersionURL());
      } else if (!app_version_.RedirectURL().empty()) {
        OpenAddress(app_version_.RedirectURL());
      }
      if (basic) {
        if (any_selected) {
          platform::ui::message_box(
              {this, title, without_ampersands(NQ_InsertParams(tnpUpdateStr(upsUpdatesAvailable), {btnStartUpdate->text().toStdString()})),
               platform::ui::BoxIcon::Information});
        } else if (platform::ui::message_box({this, title, tnpUpdateStr(upsUpToDate), platform::ui::BoxIcon::Question,
                                              platform::ui::BoxButtons::YesNo}) == platform::ui::BoxAnswer::Yes) {
          close_pending_ = true;
        }
      }
    }
    Ext_StepIt();
  } catch (const std::exception&) {
    Logfile.AddEntry("MAIN", "Current operation has been aborted");
  }
  btnStartUpdate->setEnabled(ItemList.Count() > 0);
  actStartUpdate->setEnabled(ItemList.Count() > 0);
  ShowProcessRunning(false);
  actStartUpdate->setEnabled(ItemList.Count() > 0);
}

// --- update run ---

void TfrmMain::StartUpdate() {
  if (running_) return;
  bool any = false;
  for (int row = 0; row < lstvMain->topLevelItemCount(); ++row) {
    const int position = lstvMain->topLevelItem(row)->text(kPositionColumn).toInt();
    if (position < 1 || position > ItemList.Count()) continue;
    ItemList.Item(position).Selected = RowImage(row) == kChecked;
    any |= RowImage(row) == kChecked;
  }
  if (!any) {
    if (!options_->AutoUpd_BasicView())
      platform::ui::message_box({this, windowTitle().toStdString(), tnpUpdateStr(upsNothingSelected),
                                 platform::ui::BoxIcon::Information});
    return;
  }
  ShowProcessRunning(true);
  Ext_InitProgressBar(3);
  int installed = 0;
  try {
    Status(tnpUpdateStr(upsStartingUpdate));
    Logfile.AddSection("Update process started");
    Status(tnpUpdateStr(upsDownloadingFiles));
    downloader_->DownloadItems(ItemList);
    Status(tnpUpdateStr(upsUnzippingFiles));
    unzipper_.UnzipItems(ItemList);
    Status(tnpUpdateStr(upsInstallingFiles));
    installed = installer_.InstallItems(ItemList);
  } catch (const std::exception&) {
    Logfile.AddEntry("MAIN", "Current operation has been aborted");
  }
  // A running main window re-reads its tree, so the new items show without a restart.
  if (installed > 0) TTNXSysEvents().ExecNewItemInstalled();
  FillListView();
  ShowProcessRunning(false);
  actStartUpdate->setEnabled(ItemList.Count() > 0);
  platform::ui::message_box(
      {this, windowTitle().toStdString(),
       without_ampersands(NQ_InsertParams(tnpUpdateStr(upsCompleted),
                                          {std::to_string(installed), Caption(actShowLogfile),
                                           mnuFile->title().toStdString(), Caption(actRefresh)})),
       platform::ui::BoxIcon::Information});
}

void TfrmMain::ShowLogfile() {
  TLogfileViewWindow viewer(TLogfileViewWindow::Variant::Update, this);
  viewer.setWindowTitle(QString::fromStdString(tnpUpdateStr(upsLogfileCaption)));
  viewer.ShowText(Logfile.GetText());
}

// --- views, rows, selection ---

void TfrmMain::SwitchView(bool basic) {
  if (running_) return;
  options_->set_AutoUpd_BasicView(basic);
  ApplyView();
  Refresh();
}

void TfrmMain::ApplyView() {
  const bool basic = options_->AutoUpd_BasicView();
  const std::string start = without_ampersands(btnStartUpdate->text().toStdString());
  btnSwitchToAdvancedView->setVisible(basic);
  if (basic) {
    staActionText->setText(QString::fromStdString(NQ_InsertParams(tnpUpdateStr(upsBasicInstruction), {start})));
    if (!grpItems->isHidden()) {
      grpItems->hide();
      control_top_ = pagCtrl->y();
      pagCtrl->move(pagCtrl->x(), grpItems->y());
    }
    mnuSelection->setEnabled(false);
  } else {
    staActionText->setText(QString::fromStdString(NQ_InsertParams(tnpUpdateStr(upsAdvancedInstruction), {start})));
    if (grpItems->isHidden()) {
      pagCtrl->move(pagCtrl->x(), control_top_);
      grpItems->show();
      mnuSelection->setEnabled(true);
    }
    FillListView();
  }
  const int height = pagCtrl->y() + pagCtrl->height() + statusBar()->sizeHint().height() + 60;
  setFixedSize(792, height + menuBar()->sizeHint().height() - 30);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, this->height() / 2));
  }
}

void TfrmMain::FillListView() {
  lstvMain->clear();
  for (int i = 1; i <= ItemList.Count(); ++i) {
    const auto& item = ItemList.Item(i);
    auto* row = new QTreeWidgetItem(lstvMain);
    const std::string cells[] = {item.FileName,  item.TypeText,   item.LocalVersion, item.RemoteVersion,
                                 item.StatusText, item.DateAdded, std::to_string(i)};
    for (int c = 0; c < kColumnCount + 1; ++c) row->setText(c, QString::fromStdString(cells[c]));
    row->setIcon(0, image_icon(kUnchecked));
    row->setData(0, kImageRole, kUnchecked);
    if (item.IsUpdated || item.IsNew) {
      const int image = item.IsUpdated ? kUpdated : kNew;
      row->setIcon(kStatusColumn, image_icon(image));
      row->setData(kStatusColumn, kImageRole, image);
    }
  }
}

int TfrmMain::RowImage(int row) const {
  const QTreeWidgetItem* it = lstvMain->topLevelItem(row);
  return it ? it->data(0, kImageRole).toInt() : kUnchecked;
}

bool TfrmMain::SelectByStatus(int image) {
  bool any = false;
  for (int row = 0; row < lstvMain->topLevelItemCount(); ++row) {
    QTreeWidgetItem* it = lstvMain->topLevelItem(row);
    if (it->data(kStatusColumn, kImageRole).isValid() && it->data(kStatusColumn, kImageRole).toInt() == image) {
      it->setData(0, kImageRole, kChecked);
      it->setIcon(0, image_icon(kChecked));
      any = true;
    }
  }
  return any;
}

void TfrmMain::ToggleRow(int row) {
  QTreeWidgetItem* it = lstvMain->topLevelItem(row);
  if (!it) return;
  const int image = RowImage(row) == kChecked ? kUnchecked : kChecked;
  it->setData(0, kImageRole, image);
  it->setIcon(0, image_icon(image));
}

void TfrmMain::DeselectAll() {
  for (int row = 0; row < lstvMain->topLevelItemCount(); ++row)
    if (RowImage(row) == kChecked) ToggleRow(row);
}
void TfrmMain::SelectAll() {
  DeselectAll();
  SelectByStatus(kNew);
  SelectByStatus(kUpdated);
}
void TfrmMain::SelectNew() {
  DeselectAll();
  SelectByStatus(kNew);
}
void TfrmMain::SelectUpdated() {
  DeselectAll();
  SelectByStatus(kUpdated);
}

void TfrmMain::SortByColumn(int column) {
  sort_column_ = sort_column_ == column ? -1 : column;
  if (sort_column_ < 0) return;
  std::vector<QTreeWidgetItem*> rows;
  while (lstvMain->topLevelItemCount() > 0) rows.push_back(lstvMain->takeTopLevelItem(0));
  std::stable_sort(rows.begin(), rows.end(), [c = sort_column_](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return platform::compare_upper(a->text(c).toStdString(), b->text(c).toStdString()) < 0;
  });
  for (auto* row : rows) lstvMain->addTopLevelItem(row);
}

void TfrmMain::ShowDescription(int row) {
  QTreeWidgetItem* it = row >= 0 ? lstvMain->topLevelItem(row) : nullptr;
  const int position = it ? it->text(kPositionColumn).toInt() : 0;
  if (it && position >= 1 && position <= ItemList.Count() && !ItemList.Item(position).Description.empty())
    mmoDescription->setPlainText(QString::fromStdString(ItemList.Item(position).Description + " (" +
                                                        it->text(0).toStdString() + ")"));
  else
    mmoDescription->clear();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  lstvMain->clear();
  ShowProcessRunning(false);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // A run in progress ends first (as a cancel); the window closes when it has.
  if (running_) {
    close_pending_ = true;
    btnCancelClick();
    event->ignore();
    return;
  }
  event->accept();
}
