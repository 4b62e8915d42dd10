#include "info/TipWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "info/InfoForms.h"
#include "info/tnpInfo_Strings.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXItemDescription.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kExitNumber = 999;

QPixmap BulbPicture() {
  QPixmap picture(32, 40);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 100, 20), 1.5));
  p.setBrush(QColor(255, 230, 90));
  p.drawEllipse(QRectF(4, 2, 24, 24));
  p.setBrush(QColor(170, 170, 170));
  p.drawRect(QRectF(11, 26, 10, 8));
  p.drawLine(QPointF(11, 29), QPointF(21, 29));
  p.drawLine(QPointF(11, 32), QPointF(21, 32));
  return picture;
}

void Fill(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  w->setPalette(palette);
}

}  // namespace

TTipWindow::TTipWindow(platform::com::ComPtr<tnpSettings::IGlobalOptions> options, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TipWindow");
  setWindowTitle("Tip of the Day - $appname1");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(480, 300);

  auto* outer = new QVBoxLayout(this);
  pan_main_ = new QFrame(this);
  pan_main_->setObjectName("panMain");
  pan_main_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Fill(pan_main_, QColor(241, 239, 226));
  auto* main_layout = new QHBoxLayout(pan_main_);
  main_layout->setContentsMargins(2, 2, 2, 2);
  main_layout->setSpacing(0);

  auto* pan_left = new QFrame(pan_main_);
  pan_left->setObjectName("panLeft");
  Fill(pan_left, QColor(227, 224, 198));
  pan_left->setFixedWidth(56);
  auto* left_layout = new QVBoxLayout(pan_left);
  auto* picture = new QLabel(pan_left);
  picture->setObjectName("imgTip");
  picture->setPixmap(BulbPicture());
  picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  left_layout->addWidget(picture);
  left_layout->addStretch();
  main_layout->addWidget(pan_left);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(10, 8, 8, 8);
  sta_heading_ = new QLabel(pan_main_);
  sta_heading_->setObjectName("staHeading");
  info_forms::KeepTexts(sta_heading_);
  right->addWidget(sta_heading_);
  auto* pan_inner = new QFrame(pan_main_);
  pan_inner->setObjectName("panInnerText");
  Fill(pan_inner, Qt::white);
  auto* inner_layout = new QVBoxLayout(pan_inner);
  sta_text_ = new TTNXItemDescription(pan_inner);
  sta_text_->setObjectName("staText");
  sta_text_->setFrameShape(QFrame::NoFrame);
  // The keyboard starts on the buttons, so Enter closes the window as its default button.
  sta_text_->setFocusPolicy(Qt::ClickFocus);
  Fill(sta_text_, Qt::white);
  sta_text_->viewport()->setAutoFillBackground(true);
  info_forms::KeepTexts(sta_text_);
  inner_layout->addWidget(sta_text_);
  right->addWidget(pan_inner, 1);
  main_layout->addLayout(right, 1);
  outer->addWidget(pan_main_, 1);

  auto* buttons = new QHBoxLayout;
  chk_show_tips_ = new QCheckBox("&Show tips at startup", this);
  chk_show_tips_->setObjectName("chkShowTips");
  buttons->addWidget(chk_show_tips_);
  buttons->addStretch();
  btn_prev_tip_ = new QPushButton("< &Previous Tip", this);
  btn_prev_tip_->setObjectName("btnPrevTip");
  btn_next_tip_ = new QPushButton("&Next Tip >", this);
  btn_next_tip_->setObjectName("btnNextTip");
  btn_close_ = new QPushButton("&Close", this);
  btn_close_->setObjectName("btnClose");
  btn_close_->setDefault(true);
  btn_close_->setAutoDefault(true);
  btn_close_->setFocus();
  btn_prev_tip_->setAutoDefault(false);
  btn_next_tip_->setAutoDefault(false);
  buttons->addWidget(btn_prev_tip_);
  buttons->addWidget(btn_next_tip_);
  buttons->addWidget(btn_close_);
  outer->addLayout(buttons);

  timer_exit_ = new QTimer(this);
  timer_exit_->setObjectName("timerExit");
  timer_exit_->setInterval(10);
  timer_exit_->setSingleShot(true);

  connect(btn_close_, &QPushButton::clicked, this, &TTipWindow::btnCloseClick);
  connect(btn_next_tip_, &QPushButton::clicked, this, &TTipWindow::btnNextTipClick);
  connect(btn_prev_tip_, &QPushButton::clicked, this, &TTipWindow::btnPrevTipClick);
  connect(timer_exit_, &QTimer::timeout, this, &TTipWindow::timerExitTimer);

  platform::ui::Localizer::instance().translate_form(this, "tnpInfo");
  form_ctrl_ = info_forms::MakeFormCtrl(this, true, false);

  // FormCreate
  global_options_ = options ? std::move(options) : tnpSettings::CoGlobalOptions::Create();
  if (!global_options_) throw std::runtime_error("The GlobalOptions object cannot be created.");
}

TTipWindow::~TTipWindow() {
  // A window that never came up read nothing, so it has nothing to write back.
  if (!activated_ || !global_options_) return;
  try {
    global_options_->set_DisplayTipOfDay(show_tips_);
    global_options_->set_TipOfDayNumber(tip_number_);
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
  }
}

void TTipWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !activated_) info_forms::ActivateLater(this);
}

void TTipWindow::FormActivate() {
  // The window fills itself once; coming back to it keeps the tip the user is reading.
  if (activated_) return;
  activated_ = true;
  QFont heading = sta_heading_->font();
  heading.setPointSize(11);
  heading.setBold(true);
  sta_heading_->setFont(heading);
  try {
    show_tips_ = global_options_->DisplayTipOfDay();
    tip_number_ = global_options_->TipOfDayNumber();
  } catch (const std::exception& e) {
    tnMBoxError(e.what());
  }
  if (tip_number_ == kExitNumber) {
    tip_number_ = 0;
    timer_exit_->start();
    return;
  }
  sta_heading_->setText(QString::fromStdString(tnpInfoStr(isDidYouKnow)));
  chk_show_tips_->setChecked(show_tips_);
  NextTip();
  NQ_SetWindowTopMost(this);
}

std::string TTipWindow::GetTipText(int slot) {
  if (slot < 1 || slot > kTipSlots) return {};
  const std::string l1 = tnpInfoTipLine(slot, 1);
  const std::string l2 = tnpInfoTipLine(slot, 2);
  const std::string l3 = tnpInfoTipLine(slot, 3);
  if (l1.empty() && l2.empty() && l3.empty()) return {};
  return l1 + "\r\n\r\n" + l2 + "\r\n\r\n" + l3;
}

void TTipWindow::NextTip() {
  int n = tip_number_ == 0 ? 1 : tip_number_ + 1;
  if (tip_number_ != 0 && GetTipText(n).empty()) n = 2;
  tip_number_ = n;
  ShowTip(GetTipText(n));
}

void TTipWindow::PreviousTip() {
  // One round over the slots at most: with every slot empty the tip shown stays.
  int n = tip_number_;
  for (int steps = 0; steps < 100; ++steps) {
    --n;
    if (n <= 1) n = 100;
    if (!GetTipText(n).empty()) {
      tip_number_ = n;
      ShowTip(GetTipText(n));
      return;
    }
  }
}

void TTipWindow::ShowTip(const std::string& text) {
  sta_text_->SetText(tnpInfoStr(isTipNumber) + " " + std::to_string(tip_number_) + ": \r\n" +
                     tnpTranslateAppNameString(text));
}

void TTipWindow::btnCloseClick() {
  show_tips_ = chk_show_tips_->isChecked();
  close();
}

void TTipWindow::keyPressEvent(QKeyEvent* event) {
  // Escape is the Close button; the title bar's close button keeps the choice read at the start.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnCloseClick();
    return;
  }
  QDialog::keyPressEvent(event);
}
