#include "info/ScrollingCredits.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

TScrollingCredits::TScrollingCredits(QWidget* parent) : QWidget(parent) {
  timer_ = new QTimer(this);
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, &TScrollingCredits::Step);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScrollingCredits::SetCredits(const QStringList& lines) {
  credits_ = lines;
  offset_ = 0;
  update();
}

void TScrollingCredits::SetCreditsText(const QString& text) {
  QStringList lines = text.split(QRegularExpression("\r\n|\r|\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  SetCredits(lines);
}

void TScrollingCredits::SetCreditsFont(const QFont& font) {
  credits_font_ = font;
  update();
}

void TScrollingCredits::SetCreditsColor(const QColor& colour) {
  credits_color_ = colour;
  update();
}

void TScrollingCredits::SetBackgroundColor(const QColor& colour) {
  background_color_ = colour;
  update();
}

void TScrollingCredits::SetBorderColor(const QColor& colour) {
  border_color_ = colour;
  update();
}

int TScrollingCredits::Interval() const { return timer_->interval(); }

void TScrollingCredits::SetInterval(int milliseconds) { timer_->setInterval(milliseconds); }

bool TScrollingCredits::Animate() const { return timer_->isActive(); }

void TScrollingCredits::SetAnimate(bool on) {
  if (on)
    timer_->start();
  else
    timer_->stop();
}

int TScrollingCredits::CreditsHeight() const {
  return QFontMetrics(credits_font_).lineSpacing() * static_cast<int>(credits_.size());
}

void TScrollingCredits::Step() {
  // Once the last line has left the top, the first comes in again at the bottom.
  if (++offset_ > height() + CreditsHeight()) offset_ = 0;
  update();
}

void TScrollingCredits::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_color_);
  p.setPen(border_color_);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setClipRect(rect().adjusted(1, 1, -1, -1));
  p.setFont(credits_font_);
  p.setPen(credits_color_);
  const QFontMetrics metrics(credits_font_);
  const int line_height = metrics.lineSpacing();
  int y = height() - offset_;
  for (const QString& line : credits_) {
    if (y + line_height > 0 && y < height())
      p.drawText(QRect(2, y, width() - 4, line_height), Qt::AlignHCenter | Qt::AlignVCenter, line);
    y += line_height;
  }
}
