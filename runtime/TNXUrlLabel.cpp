#include "runtime/TNXUrlLabel.h"

#include "runtime/TNXCursors.h"
#include "runtime/TNXURLFunctions.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

TTNXUrlLabel::TTNXUrlLabel(QWidget* parent) : QFrame(parent) {
  setObjectName("TNXUrlLabel");
  setFrameShape(QFrame::NoFrame);
  resize(width(), 20);
  setCursor(Qt::ArrowCursor);
  label_ = new QLabel(this);
  label_->setObjectName("lblURL");
  label_->setTextFormat(Qt::PlainText);
  label_->setGeometry(0, 0, width(), height());
  label_->installEventFilter(this);
  RefreshLook(link_color_);
}

std::string TTNXUrlLabel::Caption() const { return label_->text().toStdString(); }

void TTNXUrlLabel::SetCaption(const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  label_->setText(text);
  label_->setCursor(text.size() >= 2 ? TNXScreenCursor(crHandPoint) : QCursor(Qt::ArrowCursor));
  RefreshLook(link_color_);
  setCursor(Qt::ArrowCursor);
}

bool TTNXUrlLabel::Enabled() const { return label_->isEnabled(); }
void TTNXUrlLabel::SetEnabled(bool value) { label_->setEnabled(value); }
Qt::Alignment TTNXUrlLabel::Alignment() const { return label_->alignment(); }
void TTNXUrlLabel::SetAlignment(Qt::Alignment alignment) { label_->setAlignment(alignment | Qt::AlignVCenter); }

void TTNXUrlLabel::SetLinkColor(const QColor& color) {
  link_color_ = color;
  RefreshLook(link_color_);
}

QColor TTNXUrlLabel::CurrentTextColor() const {
  return label_->palette().color(label_->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

void TTNXUrlLabel::RefreshLook(const QColor& color) {
  QFont f = font();
  f.setUnderline(true);
  f.setBold(false);
  f.setItalic(false);
  f.setStrikeOut(false);
  label_->setFont(f);
  // The disabled group keeps the system's grey, so a disabled link looks disabled.
  QPalette p = label_->palette();
  p.setColor(QPalette::Active, QPalette::WindowText, color);
  p.setColor(QPalette::Inactive, QPalette::WindowText, color);
  label_->setPalette(p);
  label_->update();
}

void TTNXUrlLabel::Click() {
  bool handled = false;
  if (OnClick) OnClick(this, handled);
  if (handled) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ExecuteURL(this, Caption());
  QApplication::restoreOverrideCursor();
}

void TTNXUrlLabel::MouseEnter() {
  if (!HotTrack) return;
  RefreshLook(HotColor);
  if (OnHot) OnHot(this);
}

void TTNXUrlLabel::MouseLeave() { RefreshLook(link_color_); }

bool TTNXUrlLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_) {
    switch (event->type()) {
      case QEvent::Enter:
        MouseEnter();
        break;
      case QEvent::Leave:
        MouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && label_->isEnabled() &&
            label_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
          Click();
        break;
      default:
        break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TTNXUrlLabel::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) RefreshLook(link_color_);
}

void TTNXUrlLabel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  label_->setGeometry(0, 0, width(), height());
}
