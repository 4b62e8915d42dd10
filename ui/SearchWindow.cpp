#include "ui/SearchWindow.h"

#include "common/NQTools.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"
#include "ui/tnpUI_Strings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRoleFullName = Qt::UserRole + 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSearchWindow::TSearchWindow(QWidget* parent, SearchFactory factory)
    : QDialog(parent), factory_(std::move(factory)) {
  if (!factory_) factory_ = [] { return tnpEngine::CoPluginSearch::Create(); };
  setObjectName("SearchWindow");
  setWindowTitle("Search for plug-ins...");
  auto* lblExplain = new QLabel(
      "Enter a text to look for in the names, descriptions and other header texts of every plugin. "
      "Click a result to open that plugin.",
      this);
  lblExplain->setObjectName("lblExplain");
  lblExplain->setWordWrap(true);
  ediQuery_ = new QLineEdit(this);
  ediQuery_->setObjectName("ediQuery");
  btnStart_ = new QPushButton("Start", this);
  btnStart_->setObjectName("btnStart");
  btnStart_->setDefault(true);
  btnStop_ = new QPushButton("Stop searching", this);
  btnStop_->setObjectName("btnStop");
  btnStop_->setEnabled(false);
  btnClear_ = new QPushButton("Clear Results", this);
  btnClear_->setObjectName("btnClear");
  btnClose_ = new QPushButton("Close window", this);
  btnClose_->setObjectName("btnClose");
  lstResults_ = new QTreeWidget(this);
  lstResults_->setObjectName("lstResults");
  lstResults_->setColumnCount(3);
  lstResults_->setHeaderLabels(
      {Q(tnpUIStr(usColumnFilename)), Q(tnpUIStr(usColumnBlock)), Q(tnpUIStr(usColumnFound))});
  lstResults_->setColumnWidth(0, 200);
  lstResults_->setColumnWidth(1, 123);
  lstResults_->setColumnWidth(2, 345);
  lstResults_->setRootIsDecorated(false);
  lstResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pbrMain_ = new QProgressBar(this);
  pbrMain_->setObjectName("pbrMain");
  pbrMain_->setTextVisible(false);

  auto* query = new QHBoxLayout;
  query->addWidget(ediQuery_, 1);
  query->addWidget(btnStart_);
  query->addWidget(btnStop_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pbrMain_, 1);
  buttons->addWidget(btnClear_);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblExplain);
  layout->addLayout(query);
  layout->addWidget(lstResults_, 1);
  layout->addLayout(buttons);
  resize(720, 420);

  connect(btnStart_, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btnStop_, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btnClear_, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] {
    StopRequested = true;
    QDialog::reject();
  });
  connect(lstResults_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { lstResultsClick(row); });
  connect(lstResults_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) { lstResultsClick(row); });

  auto* form = new TTNXFormCtrl(this);
  form->setObjectName("TNXFormCtrl1");
  form->SetShowInTaskbar(true);
  form->SetReconfigureFont(true);
  form->SetLoadWindowSize(true);
  platform::ui::Localizer::instance().translate_form(this, "tnpUI");
  form->Loaded();
}

void TSearchWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TSearchWindow::FormActivate() { ediQuery_->setFocus(); }

void TSearchWindow::btnClearClick() {
  lstResults_->clear();
  pbrMain_->setValue(0);
}

void TSearchWindow::btnStartClick() {
  if (searching_) return;
  auto search = factory_();
  const int n = search->StartSearch(ediQuery_->text().toStdString());
  btnClearClick();
  // The buttons come back however the search ends, an error included.
  struct Restore {
    TSearchWindow* w;
    ~Restore() {
      w->searching_ = false;
      w->btnStart_->setEnabled(true);
      w->btnClear_->setEnabled(true);
      w->btnClose_->setEnabled(true);
      w->btnStop_->setEnabled(false);
    }
  } restore{this};
  searching_ = true;
  btnStart_->setEnabled(false);
  btnClear_->setEnabled(false);
  btnClose_->setEnabled(false);
  btnStop_->setEnabled(true);
  pbrMain_->setMaximum(std::max(n, 1));
  pbrMain_->setValue(0);
  StopRequested = false;
  for (int i = 0; i < n; ++i) {
    if (search->NextItem()) {
      auto* row = new QTreeWidgetItem(lstResults_, QStringList{Q(search->ResultFilename()), Q(search->ResultBlockname()),
                                                                Q(search->ResultText())});
      row->setData(0, kRoleFullName, Q(search->ResultFilenameFull()));
    }
    NQ_ProcessMessages();
    pbrMain_->setValue(pbrMain_->value() + 1);
    if (OnFileSearched) OnFileSearched();
    if (StopRequested) break;
  }
}

void TSearchWindow::lstResultsClick(QTreeWidgetItem* row) {
  StopRequested = true;
  NQ_ProcessMessages();
  if (!row) row = lstResults_->currentItem();
  if (!row) return;
  SelectedFile = row->data(0, kRoleFullName).toString().toStdString();
  accept();
}

void TSearchWindow::reject() {
  if (searching_) {
    StopRequested = true;
    return;
  }
  QDialog::reject();
}
