#include "startup/WelcomeWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/ui/dialogs.h"
#include "runtime/AMTrBmp.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXUrlLabel.h"
#include "startup/CreateShortcutWindowUnit.h"
#include "startup/tnpExec_Strings.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The product logo: the product name on a light band, white as its transparent colour.
QImage ProductLogo(int width) {
  QImage image(width, 84, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, width, 0);
  band.setColorAt(0, QColor(0, 51, 153));
  band.setColorAt(1, QColor(120, 160, 220));
  p.setBrush(band);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRect(12, 10, width - 24, 62), 10, 10);
  QFont f;
  f.setPointSize(26);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(32, 10, width - 64, 62), Qt::AlignVCenter | Qt::AlignLeft, Q(tnpTranslateAppNameString("$appname1")));
  // The bottom-left pixel names the transparent colour.
  image.setPixelColor(0, image.height() - 1, Qt::white);
  return image;
}

}  // namespace

TWelcomeWindow::TWelcomeWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("WelcomeWindow");
  setWindowTitle(Q(tnpExecStr(esWelcomeCaption)));
  setFixedSize(600, 501);
  CreateOptions = [] { return tnpSettings::CoGlobalOptions::Create(); };

  AMTrBmp1_ = new TAMTrBmp(this);
  AMTrBmp1_->setObjectName("AMTrBmp1");
  AMTrBmp1_->SetPicture(ProductLogo(600));

  staVersion_ = new QLabel(this);
  staVersion_->setObjectName("staVersion");
  staVersion_->setGeometry(504, 92, 80, 36);
  staVersion_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  staWelcomeText_ = new QLabel(Q(tnpExecStr(esWelcomeText)), this);
  staWelcomeText_->setObjectName("staWelcomeText");
  staWelcomeText_->setGeometry(16, 92, 480, 36);
  staWelcomeText_->setWordWrap(true);

  auto* staStartOptions = new QLabel(Q(tnpExecStr(esStartOptions)), this);
  staStartOptions->setObjectName("staStartOptions");
  staStartOptions->setGeometry(16, 136, 300, 20);
  QFont bold = staStartOptions->font();
  bold.setBold(true);
  staStartOptions->setFont(bold);

  int y = 162;
  auto place = [&](QPushButton* b) {
    b->setGeometry(24, y, 170, 30);
    y += 38;
  };
  place(AddButton("btnDefaultUI", tnpExecStr(esClassic), tnpExecStr(esHintDefaultUI), xexecDefaultUI));
  place(AddButton("btnWizards", tnpExecStr(esWizards), tnpExecStr(esHintWizards), xexecWizards));
  place(AddButton("btnAutomaticUpdates", tnpExecStr(esAutomaticUpdates), tnpExecStr(esHintAutoUpdate), xexecAutoUpdate));
  place(AddButton("btnBartPEEnabler", tnpExecStr(esBartPEEnabler), tnpExecStr(esHintBartPE), xexecBartPEEnabler));

  lnkCreateShortcuts_ = AddLink("lnkCreateShortcuts", tnpExecStr(esCreateShortcuts), tnpExecStr(esHintCreateShortcuts));
  lnkCreateShortcuts_->setGeometry(24, y + 2, 200, 20);
  lnkCreateShortcuts_->OnClick = [this](TTNXUrlLabel*, bool& handled) {
    handled = true;
    lnkCreateShortcutsClick();
  };

  staMainOnHoverDesc_ = new QLabel(Q(tnpExecStr(esSkipNotice)), this);
  staMainOnHoverDesc_->setObjectName("staMainOnHoverDesc");
  staMainOnHoverDesc_->setGeometry(216, 162, 368, 150);
  staMainOnHoverDesc_->setWordWrap(true);
  staMainOnHoverDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  staMainOnHoverDesc_->setFrameShape(QFrame::StyledPanel);
  staMainOnHoverDesc_->setMargin(6);

  // The lower link panel.
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(16, 344, 568, 4);
  auto* staGeneralInfo = new QLabel(Q(tnpExecStr(esGeneralInfo)), this);
  staGeneralInfo->setObjectName("staGeneralInfo");
  staGeneralInfo->setGeometry(16, 354, 184, 20);
  staGeneralInfo->setFont(bold);
  auto* staSupportLinks = new QLabel(Q(tnpExecStr(esSupportLinks)), this);
  staSupportLinks->setObjectName("staSupportLinks");
  staSupportLinks->setGeometry(204, 354, 124, 20);
  staSupportLinks->setFont(bold);

  struct LinkSpec {
    const char* name;
    TnpExecStr text, hint;
    TTNXExecuterType kind;
    bool closes;
    int x, row;
  };
  const LinkSpec links[] = {
      {"lnkReadme", esReadme, esHintReadme, xexecReadmeTxt, false, 24, 0},
      {"lnkLicense", esLicense, esHintLicense, xexecLicenseTxt, false, 24, 1},
      {"lnkHelpMain", esHelpFile, esHintHelp, xexecHelpMain, false, 24, 2},
      {"lnkWebHomepage", esHomepage, esHintHomepage, xexecWebHomepage, true, 212, 0},
      {"lnkWebForum", esForum, esHintForum, xexecWebForum, true, 212, 1},
      {"lnkWebSupport", esSupport, esHintSupport, xexecWebSupport, true, 212, 2},
  };
  for (const LinkSpec& s : links) {
    TTNXUrlLabel* l = AddLink(s.name, tnpExecStr(s.text), tnpExecStr(s.hint));
    l->setGeometry(s.x, 380 + s.row * 22, s.x < 200 ? 170 : 116, 20);
    const TTNXExecuterType kind = s.kind;
    const bool closes = s.closes;
    l->OnClick = [this, kind, closes](TTNXUrlLabel*, bool& handled) {
      handled = true;
      StartKind(kind, closes);
    };
    if (kind == xexecWebHomepage) lnkWebHomepage_ = l;
  }

  staOtherLinksOnHoverDesc_ = new QLabel(this);
  staOtherLinksOnHoverDesc_->setObjectName("staOtherLinksOnHoverDesc");
  staOtherLinksOnHoverDesc_->setGeometry(336, 354, 248, 90);
  staOtherLinksOnHoverDesc_->setWordWrap(true);
  staOtherLinksOnHoverDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  urlCopyright_ = new TTNXUrlLabel(this);
  urlCopyright_->setObjectName("urlCopyright");
  urlCopyright_->SetAlignment(Qt::AlignHCenter);
  urlCopyright_->setGeometry(16, 468, 568, 20);
  urlCopyright_->OnClick = [this](TTNXUrlLabel*, bool& handled) {
    handled = true;
    StartKind(xexecInfoAbout, false);
  };

  timBartPECheck_ = new QTimer(this);
  timBartPECheck_->setObjectName("timBartPECheck");
  timBartPECheck_->setInterval(10);
  connect(timBartPECheck_, &QTimer::timeout, this, [this] { timBartPECheckTimer(); });
  timBartPECheck_->start();

  TNXFormCtrl_ = new TTNXFormCtrl(this);
  TNXFormCtrl_->setObjectName("TNXFormCtrl");
  TNXFormCtrl_->SetShowInTaskbar(true);
  TNXFormCtrl_->SetShowFormTitleAsAppTitle(true);
  TNXFormCtrl_->SetReconfigureFont(true);
  TNXFormCtrl_->SetLoadWindowSize(true);
  TNXFormCtrl_->Loaded();
  setFixedSize(600, 501);

  TNXExecuter_ = new TTNXExecuter(this);
  TNXExecuter_->setObjectName("TNXExecuter");
}

TWelcomeWindow::~TWelcomeWindow() { options_.reset(); }

QPushButton* TWelcomeWindow::AddButton(const char* name, const std::string& text, const std::string& hint,
                                       TTNXExecuterType kind) {
  auto* b = new QPushButton(Q(text), this);
  b->setObjectName(name);
  b->setProperty("tnpHint", Q(hint));
  b->installEventFilter(this);
  connect(b, &QPushButton::clicked, this, [this, kind] { StartKind(kind, true); });
  return b;
}

TTNXUrlLabel* TWelcomeWindow::AddLink(const char* name, const std::string& text, const std::string& hint) {
  auto* l = new TTNXUrlLabel(this);
  l->setObjectName(name);
  l->SetCaption(text);
  l->setProperty("tnpHint", Q(hint));
  l->installEventFilter(this);
  return l;
}

void TWelcomeWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

bool TWelcomeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    const QVariant hint = watched->property("tnpHint");
    if (hint.isValid()) HintChanged(hint.toString().toStdString());
  } else if (event->type() == QEvent::Leave) {
    if (watched->property("tnpHint").isValid()) HintChanged({});
  }
  return QDialog::eventFilter(watched, event);
}

void TWelcomeWindow::FormActivate() {
  if (activated_) return;
  activated_ = true;
  options_ = CreateOptions();
  staVersion_->setText(Q(tnpGetSystemCfgProp(scpSystemVersion).substr(0, 3)));
  QPalette pal = staVersion_->palette();
  pal.setColor(QPalette::WindowText, QColor(0, 51, 153));
  staVersion_->setPalette(pal);
  QFont f = staVersion_->font();
  f.setBold(true);
  if (const std::string f1 = tnpGetSystemCfgProp(scpDefaultConfigFont1); !f1.empty() && NQ_FontInstalled(f1)) {
    f.setFamily(Q(f1));
    f.setPointSize(15);
  } else if (const std::string f2 = tnpGetSystemCfgProp(scpDefaultConfigFont2); !f2.empty() && NQ_FontInstalled(f2)) {
    f.setFamily(Q(f2));
    f.setPointSize(16);
  } else {
    f.setFamily(Q(tnpGetSystemCfgProp(scpDefaultConfigFont3)));
    f.setPointSize(17);
  }
  staVersion_->setFont(f);
  staWelcomeText_->setText(Q(tnpTranslateAppNameString(staWelcomeText_->text().toStdString())));
  lnkWebHomepage_->SetCaption(tnpTranslateAppNameString(lnkWebHomepage_->Caption()));
  urlCopyright_->SetCaption(tnpGetSystemCfgProp(scpSystemCopyright));
  staMainOnHoverDesc_->setText(Q(NQ_ReplaceAll(tnpExecStr(esSkipNotice), "%s", lnkCreateShortcuts_->Caption())));
  for (const char* name : {"lnkReadme", "lnkLicense", "lnkHelpMain", "lnkWebHomepage", "lnkWebSupport", "lnkWebForum"}) {
    QObject* l = findChild<QObject*>(name);
    l->setProperty("tnpHint", "%" + l->property("tnpHint").toString());
  }
}

void TWelcomeWindow::HintChanged(const std::string& hint) {
  // The long part of a hint follows its "|".
  const auto bar = hint.find('|');
  const std::string text = bar == std::string::npos ? hint : hint.substr(bar + 1);
  if (text.empty()) {
    staMainOnHoverDesc_->clear();
    staOtherLinksOnHoverDesc_->clear();
  } else if (text.front() == '%') {
    staOtherLinksOnHoverDesc_->setText(Q(text.substr(1)));
  } else {
    staMainOnHoverDesc_->setText(Q(text));
  }
}

void TWelcomeWindow::StartKind(TTNXExecuterType kind, bool closes) {
  if (OnStart) OnStart(kind);
  TNXExecuter_->SetTNXExecute(kind);
  TNXExecuter_->Execute();
  if (closes) {
    hide();
    close();
  }
}

void TWelcomeWindow::lnkCreateShortcutsClick() {
  TCreateShortcutWindow window(this);
  (void)platform::ui::run_modal(window);
}

void TWelcomeWindow::timBartPECheckTimer() {
  if (!activated_ || !options_) return;
  if (options_->BartPE_Active()) {
    timBartPECheck_->stop();
    StartKind(xexecDefaultUI, true);
  }
}

void TWelcomeWindow::closeEvent(QCloseEvent* event) {
  timBartPECheck_->stop();
  TNXFormCtrl_->SaveFormPlacement();
  event->accept();
}
