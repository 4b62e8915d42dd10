#include "ui/VersionHistoryWindow.h"

#include "common/NQTools.h"
#include "common/NQVersionToolbox.h"
#include "common/tnpTools.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"
#include "ui/tnpUI_Strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

constexpr int kRoleStatus = Qt::UserRole + 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string FileNamePart(const std::string& path) {
  const auto p = path.find_last_of("\\/:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

TVersionHistoryWindow::TVersionHistoryWindow(QWidget* parent, Factories factories)
    : QDialog(parent), factories_(std::move(factories)) {
  if (!factories_.GlobalOptions) factories_.GlobalOptions = [] { return tnpSettings::CoGlobalOptions::Create(); };
  if (!factories_.Plugins) factories_.Plugins = [] { return tnpEngine::CoPlugins::Create(); };
  if (!factories_.Plugin) factories_.Plugin = [] { return tnpEngine::CoPlugin::Create(); };
  setObjectName("VersionHistoryWindow");
  setWindowTitle("$appname2 Plugin History");
  auto* lblExplain = new QLabel(
      "Choose a snapshot of the plugin versions and click \"Start!\" to see which plugins were added, updated, "
      "downgraded or deleted since. Plugins whose version is unchanged are not listed. Click a row to open "
      "that plugin.",
      this);
  lblExplain->setObjectName("lblExplain");
  lblExplain->setWordWrap(true);
  drpList_ = new QComboBox(this);
  drpList_->setObjectName("drpList");
  chkNewFiles_ = new QCheckBox("Show new files", this);
  chkNewFiles_->setObjectName("chkNewFiles");
  chkUpdatesFiles_ = new QCheckBox("Show updated files", this);
  chkUpdatesFiles_->setObjectName("chkUpdatesFiles");
  chkDeletedFiles_ = new QCheckBox("Show deleted files", this);
  chkDeletedFiles_->setObjectName("chkDeletedFiles");
  for (QCheckBox* c : {chkNewFiles_, chkUpdatesFiles_, chkDeletedFiles_}) c->setChecked(true);
  auto* btnStart = new QPushButton("Start!", this);
  btnStart->setObjectName("btnStart");
  btnStart->setDefault(true);
  auto* btnClose = new QPushButton("Close window", this);
  btnClose->setObjectName("btnClose");
  lstResults_ = new QTreeWidget(this);
  lstResults_->setObjectName("lstResults");
  lstResults_->setColumnCount(2);
  lstResults_->setHeaderLabels({Q(tnpUIStr(usColumnFilename)), Q(tnpUIStr(usColumnStatus))});
  lstResults_->setColumnWidth(0, 250);
  lstResults_->setColumnWidth(1, 300);
  lstResults_->setRootIsDecorated(false);
  lstResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* top = new QHBoxLayout;
  top->addWidget(drpList_, 1);
  top->addWidget(btnStart);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* c : {chkNewFiles_, chkUpdatesFiles_, chkDeletedFiles_}) checks->addWidget(c);
  checks->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblExplain);
  layout->addLayout(top);
  layout->addLayout(checks);
  layout->addWidget(lstResults_, 1);
  layout->addLayout(bottom);
  resize(640, 440);

  connect(btnStart, &QPushButton::clicked, this, [this] {
    try {
      btnStartClick();
    } catch (const std::exception& e) {
      NQ_MBError(e.what());
    }
  });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstResults_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { lstResultsClick(row); });
  connect(lstResults_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) { lstResultsClick(row); });

  // FormCreate: the catalogue is read once.
  GlobalOptions = factories_.GlobalOptions();
  Catalogue.LoadFromIni(GlobalOptions->BasePath() + tnpGetSystemCfgProp(scpVersionHistoryCfgFile),
                        tnpGetSystemCfgProp(scpVersionHistoryPluginSectionName));
  for (int row = 0; row < Catalogue.Count(); ++row) drpList_->addItem(Q(Catalogue.GetItemValue(row, 0)));
  drpList_->setCurrentIndex(Catalogue.Count() - 1);

  auto* form = new TTNXFormCtrl(this);
  form->setObjectName("TNXFormCtrl2");
  form->SetShowInTaskbar(true);
  form->SetReconfigureFont(true);
  form->SetLoadWindowSize(true);
  platform::ui::Localizer::instance().translate_form(this, "tnpUI");
  setWindowTitle(Q(tnpTranslateAppNameString(windowTitle().toStdString())));
  form->Loaded();
}

TVersionHistoryWindow::~TVersionHistoryWindow() = default;

void TVersionHistoryWindow::btnStartClick() {
  const int chosen = drpList_->currentIndex();
  if (chosen < 0 || chosen >= Catalogue.Count()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct End {
    QTreeWidget* list;
    ~End() {
      // Sorted by caption, case ignored, as the list view compares its captions.
      std::vector<QTreeWidgetItem*> rows;
      while (list->topLevelItemCount() > 0) rows.push_back(list->takeTopLevelItem(0));
      std::stable_sort(rows.begin(), rows.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return platform::fold_case(a->text(0).toStdString()) < platform::fold_case(b->text(0).toStdString());
      });
      for (QTreeWidgetItem* r : rows) list->addTopLevelItem(r);
      list->setUpdatesEnabled(true);
      QApplication::restoreOverrideCursor();
    }
  } end{lstResults_};
  lstResults_->setUpdatesEnabled(false);
  lstResults_->clear();
  repaint();

  TNQMultiValueList snapshot;
  auto plugins = factories_.Plugins();
  auto plugin = factories_.Plugin();
  plugin->set_LoadOnlyTypeInfo(true);
  snapshot.LoadFromIni(GlobalOptions->BasePath() + Catalogue.GetItemValue(chosen, 1),
                       tnpGetSystemCfgProp(scpVersionHistoryPluginSectionName));
  const auto add = [this](const std::string& name, const std::string& status, int status_id) {
    auto* row = new QTreeWidgetItem(lstResults_, QStringList{Q(name), Q(status)});
    row->setData(0, kRoleStatus, status_id);
  };
  for (int row = 0; row < snapshot.Count(); ++row) {
    const std::string name = snapshot.GetItemValue(row, 0);
    const std::string old = snapshot.GetItemValue(row, 1);
    std::string current;
    bool deleted = false;
    try {
      plugin->Load(name);
      current = plugin->Version();
    } catch (const std::exception&) {
      deleted = true;
    }
    if (deleted) {
      add(name, tnpUIStr(usHistoryDeleted), usHistoryDeleted);
    } else if (current != old) {
      const bool newer = TNQVersionToolbox::CompareVersions(old, current) == 2;
      add(name, NQ_InsertParams(tnpUIStr(newer ? usHistoryUpdated : usHistoryDowngraded), {current, old}),
          usHistoryUpdated);
    }
  }
  plugins->Read();
  const int count = plugins->Count();
  for (int i = 1; i <= count; ++i) {
    const std::string f = FileNamePart(plugins->Item(i));
    bool known = false;
    for (int row = 0; row < snapshot.Count() && !known; ++row)
      known = platform::iequals(snapshot.GetItemValue(row, 0), f);
    if (!known) add(f, tnpUIStr(usHistoryNewFile), usHistoryNewFile);
  }
  for (int i = lstResults_->topLevelItemCount() - 1; i >= 0; --i) {
    const int status = lstResults_->topLevelItem(i)->data(0, kRoleStatus).toInt();
    if ((status == usHistoryNewFile && !chkNewFiles_->isChecked()) ||
        (status == usHistoryUpdated && !chkUpdatesFiles_->isChecked()) ||
        (status == usHistoryDeleted && !chkDeletedFiles_->isChecked()))
      delete lstResults_->takeTopLevelItem(i);
  }
}

void TVersionHistoryWindow::lstResultsClick(QTreeWidgetItem* row) {
  if (!row) row = lstResults_->currentItem();
  if (!row || row->data(0, kRoleStatus).toInt() == usHistoryDeleted) return;
  SelectedFile = row->text(0).toStdString();
  accept();
}

std::vector<std::string> TVersionHistoryWindow::RowTexts() const {
  std::vector<std::string> rows;
  for (int i = 0; i < lstResults_->topLevelItemCount(); ++i)
    rows.push_back(lstResults_->topLevelItem(i)->text(0).toStdString() + ": " +
                   lstResults_->topLevelItem(i)->text(1).toStdString());
  return rows;
}
