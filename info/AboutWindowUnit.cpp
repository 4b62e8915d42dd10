#include "info/AboutWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "info/InfoForms.h"
#include "info/tnpInfo_Strings.h"
#include "platform/ui/localizer.h"
#include "runtime/TNXCursors.h"
#include "runtime/TNXFormCtrl.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXUrlLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The logo strip: the company's name running up a dark gradient.
QPixmap LogoPicture() {
  QPixmap picture(90, 321);
  QPainter p(&picture);
  QLinearGradient gradient(0, 0, 0, 321);
  gradient.setColorAt(0, QColor(18, 44, 92));
  gradient.setColorAt(1, QColor(70, 120, 190));
  p.fillRect(picture.rect(), gradient);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(255, 255, 255, 60));
  for (int i = 0; i < 6; ++i) p.drawEllipse(QPoint(45, 60), 12 + 9 * i, 12 + 9 * i);
  p.translate(58, 300);
  p.rotate(-90);
  QFont font("DejaVu Sans", 22, QFont::Bold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(0, 0, "Velmora");
  return picture;
}

}  // namespace

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutWindow");
  setWindowTitle("About $appname1");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(560, 321 + 22);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 10, 10);
  img_velmora_ = new QLabel(this);
  img_velmora_->setObjectName("imgVelmora");
  img_velmora_->setPixmap(LogoPicture());
  img_velmora_->setFixedSize(90, 321);
  img_velmora_->installEventFilter(this);
  outer->addWidget(img_velmora_, 0, Qt::AlignTop);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(8, 12, 0, 0);
  auto* product = new QLabel(QString::fromStdString(tnpGetSystemCfgProp(scpAppName2)), this);
  product->setObjectName("staProduct");
  info_forms::KeepTexts(product);
  QFont big = product->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  product->setFont(big);
  right->addWidget(product);
  sta_version_ = new QLabel("Version", this);
  sta_version_->setObjectName("staVersion");
  right->addWidget(sta_version_);
  sta_copyright_ = new QLabel(this);
  sta_copyright_->setObjectName("staCopyright");
  info_forms::KeepTexts(sta_copyright_);
  right->addWidget(sta_copyright_);
  url_homepage_ = new TTNXUrlLabel(this);
  url_homepage_->setObjectName("urlHomepage");
  info_forms::KeepTexts(url_homepage_);
  url_homepage_->setMinimumSize(240, 20);
  right->addWidget(url_homepage_);

  pan_detail_ = new QFrame(this);
  pan_detail_->setObjectName("panDetailInfoOutter");
  pan_detail_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* detail_layout = new QVBoxLayout(pan_detail_);
  detail_layout->setContentsMargins(4, 4, 4, 4);
  txt_about_ = new TTNXItemDescription(pan_detail_);
  txt_about_->setObjectName("txtAbout");
  txt_about_->setFrameShape(QFrame::NoFrame);
  txt_about_->setFocusPolicy(Qt::ClickFocus);
  info_forms::KeepTexts(txt_about_);
  {
    QPalette palette = txt_about_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    txt_about_->setPalette(palette);
  }
  detail_layout->addWidget(txt_about_);
  right->addWidget(pan_detail_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_close_ = new QPushButton("Close", this);
  btn_close_->setObjectName("btnClose");
  btn_close_->setDefault(true);
  btn_close_->setAutoDefault(true);
  btn_close_->setFocus();
  buttons->addWidget(btn_close_);
  right->addLayout(buttons);
  outer->addLayout(right, 1);

  tim_hidden_ = new QTimer(this);
  tim_hidden_->setObjectName("timHidden");
  tim_hidden_->setInterval(100);
  connect(tim_hidden_, &QTimer::timeout, this, &TAboutWindow::timHiddenTimer);
  connect(btn_close_, &QPushButton::clicked, this, &TAboutWindow::btnCloseClick);

  platform::ui::Localizer::instance().translate_form(this, "tnpInfo");
  cursors_ = new TTNXCursors(this);
  form_ctrl_ = info_forms::MakeFormCtrl(this, true, false);

  // FormCreate
  QFont bold = sta_version_->font();
  bold.setBold(true);
  sta_version_->setFont(bold);
  pan_detail_->setAutoFillBackground(true);
  QPalette palette = pan_detail_->palette();
  palette.setColor(QPalette::Window, txt_about_->palette().color(QPalette::Base));
  pan_detail_->setPalette(palette);
}

void TAboutWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !activated_) info_forms::ActivateLater(this);
}

void TAboutWindow::FormActivate() {
  if (activated_) return;
  activated_ = true;
  sta_version_->setText(sta_version_->text() + " " + QString::fromStdString(tnpGetSystemCfgProp(scpSystemVersion)));
  sta_copyright_->setText(QString::fromStdString(tnpGetSystemCfgProp(scpSystemCopyright)));
  url_homepage_->SetCaption(tnpGetSystemCfgProp(scpExeFileWebHomepage));
  const std::string file = tnpGetBasePath() + tnpGetSystemCfgProp(scpAboutCfgFile);
  txt_about_->SetText(NQ_ReadFileToString(file, NQ_InsertParams(tnpInfoStr(isAboutFileMissing), {file})));
}

void TAboutWindow::imgVelmoraMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  if (button == Qt::RightButton && modifiers.testFlag(Qt::ControlModifier)) StartHiddenText();
}

bool TAboutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == img_velmora_ && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    imgVelmoraMouseUp(mouse->button(), mouse->modifiers());
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutWindow::StartHiddenText() {
  hidden_text_ = "All Your Base Are Belong To Us!";
  txt_about_->SetText(hidden_text_);
  hidden_lines_ = 1;
  tim_hidden_->start();
  random_.seed(static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TAboutWindow::timHiddenTimer() {
  ++hidden_lines_;
  txt_about_->SetText(txt_about_->Text() + "\r\n" + hidden_text_);
  std::uniform_int_distribution<int> pixels(0, 14);
  std::bernoulli_distribution coin(0.5);
  const int a = pixels(random_);
  const int b = pixels(random_);
  QPoint position = pos();
  position.ry() += coin(random_) ? -a : a;
  position.rx() += coin(random_) ? -b : b;
  move(position);
  if (hidden_lines_ > 13) StartHiddenText();
}
