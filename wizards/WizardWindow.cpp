#include "wizards/WizardWindow.h"

#include "common/CommaText.h"
#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/ui/localizer.h"
#include "runtime/TNX3DlgHelper.h"
#include "runtime/TNXExecuter.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXSysEvents.h"
#include "runtime/Tnx3Dlg.h"
#include "wizards/tnpWizards_Strings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <filesystem>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A step's changes are not applied, and the step stays: the binder has shown why.
struct StepHalted {};

class HourglassCursor {
 public:
  HourglassCursor() { NQ_CursorHourglass(); }
  ~HourglassCursor() { NQ_CursorDefault(); }
};

// Texts that the window shows in labels use line feeds; the suite's texts carry CR LF.
QString LabelLines(const std::string& text) { return Q(NQ_ReplaceAll(text, "\r\n", "\n")); }

// Blanks and control characters off both ends, as the class library trims.
std::string Trimmed(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
  return std::string(text.substr(a, b - a));
}

// A menu caption shows "&" as itself, not as a mnemonic.
QString MenuCaption(const std::string& caption) { return Q(caption).replace('&', "&&"); }

constexpr const char* kCaptionProperty = "tnpCaption";

QPixmap WizardPicture(QSize size) {
  QPixmap pix(size);
  QPainter p(&pix);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(0x1c, 0x3f, 0x7a));
  g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
  p.fillRect(pix.rect(), g);
  // A few stars over the gradient, the suite's picture of a wizard at work.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QPoint stars[] = {{30, 40}, {95, 70}, {60, 120}, {115, 160}, {35, 200}};
  int r = 7;
  for (const QPoint& c : stars) {
    p.setBrush(QColor(255, 255, 255, 200));
    QPolygonF star;
    for (int i = 0; i < 8; ++i) {
      const double a = i * 3.14159265 / 4;
      const double len = i % 2 ? r * 0.35 : r;
      star << QPointF(c.x() + len * std::cos(a), c.y() + len * std::sin(a));
    }
    p.drawPolygon(star);
    r = r == 7 ? 5 : 7;
  }
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(13);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, size.height() - 70, size.width(), 60), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
             Q(tnpTranslateAppNameString("$appname2")));
  return pix;
}

}  // namespace

TWizardWindowObjects TWizardWindowObjects::Create() {
  TWizardWindowObjects o;
  o.GlobalOptions = tnpSettings::CoGlobalOptions::Create();
  o.WizardsCache = tnpEngine::CoWizardsCache::Create();
  o.Wizard = tnpEngine::CoWizard::Create();
  o.Plugin = tnpEngine::CoPlugin::Create();
  o.Executer = tnpSettings::CoExecuter::Create();
  return o;
}

TWizardWindow::TWizardWindow(TWizardWindowObjects objects, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      objects_(std::move(objects)) {
  setObjectName("WizardWindow");
  setWindowTitle("$appname1 Wizards");
  BuildWidgets();

  timHelper_ = new QTimer(this);
  timHelper_->setObjectName("timHelper");
  timHelper_->setInterval(10);
  timHelper_->setSingleShot(false);
  connect(timHelper_, &QTimer::timeout, this, [this] { Guarded([&] { timHelperTimer(); }); });

  sys_events_ = new TTNXSysEvents(this);
  sys_events_->setObjectName("TNXSysEvents");
  sys_events_->OnConfigChange = [this](TTNXSysEvents*) { Guarded([&] { TNXSysEventsConfigChange(); }); };

  executer_ = objects_.Executer ? new TTNXExecuter(objects_.Executer, this) : new TTNXExecuter(this);
  executer_->setObjectName("TNXExecuter");

  helper_ = new TTNX3DlgHelper(this);
  helper_->setObjectName("TNXHelper");
  helper_->SetTnx3Dlg(panMain_tnxDlg_);
  helper_->SetTnxDescription(panMain_staDesc_);
  helper_->BoundPlugin = objects_.Plugin;
  HookBinderEvents();

  // Buttons and fixed labels follow the language; the plugin panel, the description and the
  // texts the window fills keep theirs.
  for (QWidget* w : std::initializer_list<QWidget*>{panMain_tnxDlg_, panMain_staDesc_, panWelcome_sta1_, panWelcome_sta2_,
                                                    panStart_staWelcome_, panMain_LastLine_, panEnd_sta1_, panEnd_sta2_})
    w->setProperty("tnpKeepTexts", true);
  platform::ui::Localizer::instance().translate_form(this, "tnpWizards");

  form_ctrl_ = new TTNXFormCtrl(this, objects_.GlobalOptions);
  form_ctrl_->setObjectName("TNXFormCtrl");
  form_ctrl_->SetShowInTaskbar(true);
  form_ctrl_->SetShowFormTitleAsAppTitle(true);
  form_ctrl_->SetShowAppTitleAsFormTitle(false);
  form_ctrl_->SetReconfigureFont(true);
  form_ctrl_->SetLoadWindowSize(true);
  form_ctrl_->Loaded();
  // A fixed dialog frame: the size the placement gave (or the designed one) stays.
  setFixedSize(size().expandedTo(minimumSizeHint()));
  initial_caption_ = S(windowTitle());

  // Esc acts on Close; the form sees key releases before its controls (F9 moves on).
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, [this] { btnCloseClick(); });
  qApp->installEventFilter(this);
}

TWizardWindow::~TWizardWindow() {
  qApp->removeEventFilter(this);
  if (!closed_) {
    try {
      FormCloseQuery();
    } catch (const std::exception& e) {
      NQ_DebugOut(std::string("[tnTNX] closing the wizard window failed: ") + e.what() + " - ");
    }
  }
}

template <class F>
void TWizardWindow::Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
  }
}

std::string TWizardWindow::Str(int id) const { return tnpWizardsStr(static_cast<TnpWizardsStr>(id)); }

void TWizardWindow::BuildWidgets() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 8);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  outer->addLayout(top, 1);

  imgMain_ = new QLabel(this);
  imgMain_->setObjectName("imgMain");
  imgMain_->setFixedSize(140, 330);
  imgMain_->setPixmap(WizardPicture(imgMain_->size()));
  imgMain_->setFrameShape(QFrame::StyledPanel);
  top->addWidget(imgMain_, 0, Qt::AlignTop);

  auto* pages = new QGridLayout;
  pages->setContentsMargins(0, 0, 0, 0);
  top->addLayout(pages, 1);
  const auto text_label = [](QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    return l;
  };

  panWelcome_ = new QWidget(this);
  panWelcome_->setObjectName("panWelcome");
  {
    auto* col = new QVBoxLayout(panWelcome_);
    col->setContentsMargins(0, 0, 0, 0);
    panWelcome_sta1_ = text_label(panWelcome_, "panWelcome_sta1");
    QFont f = panWelcome_sta1_->font();
    f.setPointSizeF(f.pointSizeF() * 1.1);
    panWelcome_sta1_->setFont(f);
    col->addWidget(panWelcome_sta1_);
    col->addSpacing(12);
    panWelcome_btnSelectWiz_ = new QPushButton("Select Wizard ->", panWelcome_);
    panWelcome_btnSelectWiz_->setObjectName("panWelcome_btnSelectWiz");
    panWelcome_btnSelectWiz_->setMinimumWidth(180);
    connect(panWelcome_btnSelectWiz_, &QPushButton::clicked, this, [this] { Guarded([&] { panWelcome_btnSelectWizClick(); }); });
    col->addWidget(panWelcome_btnSelectWiz_, 0, Qt::AlignLeft);
    col->addStretch(1);
    panWelcome_sta2_ = text_label(panWelcome_, "panWelcome_sta2");
    col->addWidget(panWelcome_sta2_);
  }
  panWelcome_pop_ = new QMenu(this);
  panWelcome_pop_->setObjectName("panWelcome_pop");
  QAction* placeholder = panWelcome_pop_->addAction("<ITEM HERE>");
  placeholder->setObjectName("panWelcome_popItem");
  placeholder->setData(0);
  connect(placeholder, &QAction::triggered, this, [this, placeholder] { Guarded([&] { panWelcome_popItemClick(placeholder); }); });
  pages->addWidget(panWelcome_, 0, 0);

  panStart_ = new QWidget(this);
  panStart_->setObjectName("panStart");
  {
    auto* col = new QVBoxLayout(panStart_);
    col->setContentsMargins(0, 0, 0, 0);
    panStart_staWelcome_ = text_label(panStart_, "panStart_staWelcome");
    col->addWidget(panStart_staWelcome_, 1);
    auto* row = new QHBoxLayout;
    panStart_btnWizardInfo_ = new QPushButton("Show Wizard Information", panStart_);
    panStart_btnWizardInfo_->setObjectName("panStart_btnWizardInfo");
    connect(panStart_btnWizardInfo_, &QPushButton::clicked, this, [this] { Guarded([&] { panStart_btnWizardInfoClick(); }); });
    panStart_btnDeleteWizard_ = new QPushButton("Delete this Wizard", panStart_);
    panStart_btnDeleteWizard_->setObjectName("panStart_btnDeleteWizard");
    connect(panStart_btnDeleteWizard_, &QPushButton::clicked, this, [this] { Guarded([&] { panStart_btnDeleteWizardClick(); }); });
    row->addWidget(panStart_btnWizardInfo_);
    row->addWidget(panStart_btnDeleteWizard_);
    row->addStretch(1);
    col->addLayout(row);
  }
  pages->addWidget(panStart_, 0, 0);

  panMain_ = new QWidget(this);
  panMain_->setObjectName("panMain");
  {
    auto* col = new QVBoxLayout(panMain_);
    col->setContentsMargins(0, 0, 0, 0);
    panMain_staDesc_ = new TTNXItemDescription(panMain_);
    panMain_staDesc_->setObjectName("panMain_staDesc");
    panMain_staDesc_->setFrameShape(QFrame::NoFrame);
    panMain_staDesc_->setFixedHeight(100);
    QPalette pal = panMain_staDesc_->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    panMain_staDesc_->setPalette(pal);
    col->addWidget(panMain_staDesc_);
    panMain_tnxDlg_ = new TTnx3Dlg(panMain_);
    panMain_tnxDlg_->setObjectName("panMain_tnxDlg");
    panMain_tnxDlg_->SetShowBorder(false);
    col->addWidget(panMain_tnxDlg_);
    panMain_LastLine_ = text_label(panMain_, "panMain_LastLine");
    col->addWidget(panMain_LastLine_);
    col->addStretch(1);
  }
  pages->addWidget(panMain_, 0, 0);

  panEnd_ = new QWidget(this);
  panEnd_->setObjectName("panEnd");
  {
    auto* col = new QVBoxLayout(panEnd_);
    col->setContentsMargins(0, 0, 0, 0);
    panEnd_sta1_ = text_label(panEnd_, "panEnd_sta1");
    col->addWidget(panEnd_sta1_);
    col->addSpacing(12);
    panEnd_sta2_ = text_label(panEnd_, "panEnd_sta2");
    col->addWidget(panEnd_sta2_);
    col->addStretch(1);
  }
  pages->addWidget(panEnd_, 0, 0);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  outer->addWidget(line);
  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  btnClose_ = new QPushButton("&Close", this);
  btnClose_->setObjectName("btnClose");
  connect(btnClose_, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  btnConfig_ = new QPushButton("Config...", this);
  btnConfig_->setObjectName("btnConfig");
  connect(btnConfig_, &QPushButton::clicked, this, [this] { Guarded([&] { btnConfigClick(); }); });
  btnBack_ = new QPushButton("<< Back", this);
  btnBack_->setObjectName("btnBack");
  btnBack_->setEnabled(false);
  connect(btnBack_, &QPushButton::clicked, this, [this] { Guarded([&] { btnBackClick(); }); });
  btnNext_ = new QPushButton("Next >>", this);
  btnNext_->setObjectName("btnNext");
  connect(btnNext_, &QPushButton::clicked, this, [this] { Guarded([&] { btnNextClick(); }); });
  for (QPushButton* b : {btnClose_, btnConfig_, btnBack_, btnNext_}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
  }
  buttons->addWidget(btnConfig_);
  buttons->addStretch(1);
  buttons->addWidget(btnBack_);
  buttons->addWidget(btnNext_);
  buttons->addSpacing(12);
  buttons->addWidget(btnClose_);

  panStart_->hide();
  panMain_->hide();
  panEnd_->hide();
  resize(620, 400);
}

void TWizardWindow::HookBinderEvents() {
  helper_->OnBeforeLoad = [this](TTNX3DlgHelper*) { user_input_seen_ = false; };
  helper_->OnAfterUserInput = [this](TTNX3DlgHelper*) { user_input_seen_ = true; };
  helper_->OnLoadError = [this](TTNX3DlgHelper*, const std::string& message) { ShowStepError(message); };
  helper_->OnApplyError = [this](TTNX3DlgHelper*, const std::string& message) {
    apply_failed_ = true;
    ShowStepError(message);
  };
}

void TWizardWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (activated_once_) return;
  activated_once_ = true;
  // Centred on the screen, as the form is designed.
  if (QScreen* screen = this->screen()) {
    const QRect r = screen->availableGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  // After the window is on screen, so a box of the activation work shows above it.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TWizardWindow::FormActivate() {
  // The objects go when the window closes; work posted before that finds them gone.
  if (closed_) return;
  try {
    ReadWizardList();
    if (objects_.WizardsCache->Count() == 0) NQ_MBInfo(Str(wsNoWizards));
  } catch (const std::exception& e) {
    NQ_DebugOut(std::string("[tnTNX] the wizard list failed: ") + e.what() + " - ");
    NQ_MBError(Str(wsErrorLoadingWizards) + e.what());
  }
  Guarded([&] { ShowPage(pgWelcome); });
  Navigate(false);
  if (objects_.GlobalOptions->DisplayTipOfDay()) {
    Guarded([&] {
      executer_->SetTNXExecute(xexecInfoTips);
      executer_->Execute();
    });
  }
}

void TWizardWindow::ReadWizardList() {
  if (closed_) return;
  HourglassCursor hourglass;
  menu_files_.clear();
  // The submenus go with their entries.
  for (QMenu* sub : panWelcome_pop_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
  panWelcome_pop_->clear();
  auto& cache = *objects_.WizardsCache;
  cache.Read(!objects_.GlobalOptions->CacheWizards());
  const int count = cache.Count();
  for (int a = 1; a <= count; ++a) AddWizardMenuItem(tnpCommaTextToParts(cache.ItemUIPathCSV(a)), cache.ItemFilename(a));
}

QAction* TWizardWindow::FindOrCreateMenuPath(QMenu* menu, std::vector<std::string> parts) {
  QAction* item = menu->menuAction();
  std::size_t i = 0;
  while (i < parts.size()) {
    const std::string& part = parts[i];
    const bool more = i + 1 < parts.size();
    QMenu* container = item->menu();
    if (!container) {
      // An entry that a later path runs through becomes a submenu too.
      container = new QMenu(panWelcome_pop_);
      item->setMenu(container);
    }
    QAction* found = nullptr;
    const std::string key = platform::ascii_upper(part);
    for (QAction* a : container->actions()) {
      if (platform::ascii_upper(S(a->property(kCaptionProperty).toString())) == key) {
        found = a;
        break;
      }
    }
    if (!found) {
      if (more) {
        QMenu* sub = new QMenu(MenuCaption(part), panWelcome_pop_);
        found = sub->menuAction();
        container->addAction(found);
      } else {
        found = container->addAction(MenuCaption(part));
      }
      found->setProperty(kCaptionProperty, Q(part));
      found->setData(0);
    }
    item = found;
    ++i;
  }
  return item;
}

void TWizardWindow::AddWizardMenuItem(const std::vector<std::string>& parts, const std::string& file) {
  QAction* entry = FindOrCreateMenuPath(panWelcome_pop_, parts);
  menu_files_.push_back(file);
  entry->setData(static_cast<int>(menu_files_.size()));
  if (!entry->property("tnpHooked").toBool()) {
    entry->setProperty("tnpHooked", true);
    connect(entry, &QAction::triggered, this, [this, entry] { Guarded([&] { panWelcome_popItemClick(entry); }); });
  }
}

QAction* TWizardWindow::MenuEntry(const std::vector<std::string>& captions) const {
  QMenu* menu = panWelcome_pop_;
  QAction* entry = nullptr;
  for (const std::string& c : captions) {
    if (!menu) return nullptr;
    entry = nullptr;
    for (QAction* a : menu->actions())
      if (S(a->property(kCaptionProperty).toString()) == c) {
        entry = a;
        break;
      }
    if (!entry) return nullptr;
    menu = entry->menu();
  }
  return entry;
}

bool TWizardWindow::ChooseWizard(const std::vector<std::string>& captions) {
  QAction* entry = MenuEntry(captions);
  if (!entry) return false;
  panWelcome_popItemClick(entry);
  return true;
}

std::string TWizardWindow::LabelText(const char* name) const {
  const auto* l = findChild<QLabel*>(name);
  return l ? S(l->text()) : std::string();
}

void TWizardWindow::panWelcome_btnSelectWizClick() {
  panWelcome_pop_->popup(panWelcome_btnSelectWiz_->mapToGlobal(QPoint(panWelcome_btnSelectWiz_->width(), 0)));
}

void TWizardWindow::panWelcome_popItemClick(QAction* entry) {
  if (closed_) return;
  const int tag = entry ? entry->data().toInt() : 0;
  if (tag <= 0 || tag > static_cast<int>(menu_files_.size())) return;
  const std::string file = menu_files_[tag - 1];
  try {
    auto& wizard = *objects_.Wizard;
    wizard.Load(file);
    wizard_name_ = wizard.Name();
    wizard_file_ = file;
    step_count_ = wizard.Count();
    wizard.Exec(tnpEngine::wexecInit, platform::com::Variant::null(), platform::com::Variant::null());
  } catch (const std::exception& e) {
    NQ_MBError(e.what());
    return;
  }
  Navigate(true);
}

void TWizardWindow::ShowPage(int page) {
  if (closed_) return;
  SetPanels(page);
  if (page != pgStep) helper_->Unload();
}

void TWizardWindow::SetPanels(int page) {
  panWelcome_->setVisible(page == pgWelcome);
  panStart_->setVisible(page == pgStart);
  panMain_->setVisible(page == pgStep);
  panEnd_->setVisible(page == pgEnd);
  page_ = page;
  switch (page) {
    case pgWelcome:
      btnBack_->setEnabled(false);
      btnNext_->setEnabled(false);
      break;
    case pgStart:
    case pgStep:
      btnBack_->setEnabled(true);
      btnNext_->setEnabled(true);
      break;
    default:
      btnBack_->setEnabled(true);
      break;
  }
}

void TWizardWindow::Navigate(bool forward) {
  if (closed_) return;
  // A step that cannot be left (its changes failed, an unload failed) keeps its number.
  const std::int32_t saved_step = step_;
  const int saved_page = page_;
  const auto restore = [&] {
    step_ = saved_step;
    if (page_ != saved_page) SetPanels(saved_page);
  };
  try {
    NavigateStep(forward);
  } catch (const StepHalted&) {
    restore();
  } catch (const std::exception& e) {
    restore();
    NQ_MBError(e.what());
  }
  UpdateWindowCaption();
}

void TWizardWindow::NavigateStep(bool forward) {
  switch (page_) {
    case pgWelcome:
      if (forward) {
        FillStartPage();
        ShowPage(pgStart);
      } else {
        ShowPage(pgWelcome);
        FillWelcomePage();
      }
      break;
    case pgStart:
      if (forward) {
        step_ = 1;
        ShowPage(pgStep);
        panMain_LastLine_->setText(Q(NQ_InsertParams(Str(wsHintLine), {S(btnNext_->text())})));
        LoadStep();
      } else {
        ShowPage(pgWelcome);
      }
      break;
    case pgStep:
      if (forward) {
        ++step_;
        if (step_ <= step_count_) {
          LoadStep();
        } else {
          ApplyCurrentPlugin();
          ShowPage(pgEnd);
          FillEndPage();
        }
      } else {
        --step_;
        if (step_ > 0) LoadStep();
        else ShowPage(pgStart);
      }
      break;
    case pgEnd:
      if (forward) {
        ShowPage(pgWelcome);
      } else {
        --step_;
        ShowPage(pgStep);
        LoadStep();
      }
      break;
  }
}

void TWizardWindow::ApplyCurrentPlugin() {
  auto& p = *objects_.Plugin;
  if (p.Error() || p.FileName().empty() || p.Disabled() || !user_input_seen_) return;
  const auto type = p.PluginType();
  // Buttons and list boxes apply when clicked.
  if (type == tnpEngine::ptypeButton || type == tnpEngine::ptypeListbox) return;
  apply_failed_ = false;
  helper_->DoApply();
  if (apply_failed_) {
    // The error box has told the user; Next now skips the step, whose plugin is in error.
    user_input_seen_ = false;
    throw StepHalted{};
  }
}

void TWizardWindow::LoadStep() {
  ApplyCurrentPlugin();
  helper_->Unload();
  helper_->Load(objects_.Wizard->Plugin(step_));
  panMain_tnxDlg_->setFocus();
}

void TWizardWindow::FillWelcomePage() {
  panWelcome_sta1_->setText(LabelLines(tnpTranslateAppNameString(Str(wsWelcomeText1)) + "\r\n\r\n" + Str(wsWelcomeText2)));
  auto& cache = *objects_.WizardsCache;
  // Before the first successful read the counts are 0.
  std::string count = "0", items = "0";
  try {
    count = std::to_string(cache.Count());
    items = std::to_string(cache.ItemsCount());
  } catch (const std::exception& e) {
    NQ_DebugOut(std::string("[tnTNX] the wizard cache has no counts: ") + e.what() + " - ");
  }
  panWelcome_sta2_->setText(
      LabelLines(NQ_InsertParams(Str(wsLibrary), {count, items, objects_.GlobalOptions->WizardDir()})));
}

void TWizardWindow::FillStartPage() {
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    const std::string line = objects_.Wizard->Welcome(i);
    if (line.empty()) break;
    text += line + "\r\n\r\n";
  }
  panStart_staWelcome_->setText(LabelLines(Trimmed(text)));
}

void TWizardWindow::FillEndPage() {
  panEnd_sta1_->setText(LabelLines(Str(wsEnd1) + "\r\n\r\n" + Str(wsEnd2)));
  panEnd_sta2_->setText(LabelLines(NQ_InsertParams(Str(wsEnd3), {S(btnNext_->text()), S(btnBack_->text())})));
}

void TWizardWindow::UpdateWindowCaption() {
  std::string left, right;
  switch (page_) {
    case pgWelcome:
      left = Str(wsCaptionWelcome);
      right = initial_caption_;
      break;
    case pgStart:
      left = Str(wsCaptionWelcome);
      right = wizard_name_;
      break;
    case pgStep:
      left = NQ_InsertParams(Str(wsCaptionStep), {std::to_string(step_), std::to_string(step_count_)});
      right = wizard_name_;
      break;
    default:
      left = Str(wsCaptionFinished);
      right = wizard_name_;
      break;
  }
  setWindowTitle(Q(NQ_InsertParams(Str(wsCaption), {left, right})));
}

void TWizardWindow::ShowStepError(const std::string& text) {
  const std::string hint = NQ_InsertParams(Str(wsStepError), {S(btnNext_->text())});
  panMain_LastLine_->setText(Q(hint));
  panMain_staDesc_->SetText(hint);
  NQ_MBError(text);
}

bool TWizardWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) {
      auto* ke = static_cast<QKeyEvent*>(event);
      if (!ke->isAutoRepeat()) FormKeyUp(ke->key());
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TWizardWindow::FormKeyUp(int key) {
  if (key != Qt::Key_F9 || !btnNext_->isEnabled()) return;
  btnNext_->setFocus();
  timHelper_->start();
}

void TWizardWindow::timHelperTimer() {
  timHelper_->stop();
  btnNextClick();
}

void TWizardWindow::btnNextClick() {
  // A plugin event that waits for the user (a box) keeps the step until it has finished.
  if (helper_->Busy()) {
    QTimer::singleShot(50, this, [this] { Guarded([&] { btnNextClick(); }); });
    return;
  }
  Navigate(true);
}

void TWizardWindow::btnBackClick() {
  if (helper_->Busy()) {
    QTimer::singleShot(50, this, [this] { Guarded([&] { btnBackClick(); }); });
    return;
  }
  Navigate(false);
}

void TWizardWindow::btnCloseClick() { close(); }

void TWizardWindow::btnConfigClick() {
  if (closed_) return;
  executer_->SetTNXExecute(xexecConfig);
  executer_->Execute();
}

void TWizardWindow::panStart_btnWizardInfoClick() {
  if (closed_) return;
  objects_.GlobalOptions->ItemInfoPush(objects_.Wizard->FileName());
  executer_->SetTNXExecute(xexecInfoItem);
  executer_->Execute();
}

void TWizardWindow::panStart_btnDeleteWizardClick() {
  if (closed_) return;
  if (!NQ_AskYesNo(Str(wsDeleteAsk))) return;
  const std::string file = wizard_file_;
  const std::string folder = objects_.GlobalOptions->WizardDir();
  if (!tnpFileInsideFolder(file, folder)) {
    NQ_MBError(NQ_InsertParams(Str(wsDeleteOutside), {file, folder}));
    return;
  }
  if (!platform::delete_file(file)) {
    NQ_MBError(NQ_InsertParams(Str(wsDeleteFailed), {file, tnGetLastErrorString()}));
    return;
  }
  try {
    ReadWizardList();
  } catch (const std::exception& e) {
    NQ_MBError(Str(wsErrorLoadingWizards) + e.what());
  }
  ShowPage(pgWelcome);
  Navigate(false);
}

void TWizardWindow::TNXSysEventsConfigChange() {
  if (closed_) return;
  ShowPage(pgWelcome);
  try {
    ReadWizardList();
  } catch (const std::exception& e) {
    NQ_MBError(Str(wsErrorLoadingWizards) + e.what());
  }
  Navigate(false);
}

void TWizardWindow::FormCloseQuery() {
  if (closed_) return;
  closed_ = true;
  timHelper_->stop();
  sys_events_->OnConfigChange = nullptr;
  try {
    objects_.Wizard->Exec(tnpEngine::wexecUnload, platform::com::Variant::null(), platform::com::Variant::null());
  } catch (const std::exception& e) {
    NQ_DebugOut(std::string("[tnTNX] the wizard end was not logged: ") + e.what() + " - ");
  }
  menu_files_.clear();
  // Nothing is applied and no unload event runs; the plugin goes with the window's objects.
  helper_->BoundPlugin.reset();
  objects_.WizardsCache.reset();
  objects_.Wizard.reset();
  objects_.Plugin.reset();
  objects_.GlobalOptions.reset();
}

void TWizardWindow::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}
