#include "runtime/AMTrBmp.h"

#include <QPainter>

TAMTrBmp::TAMTrBmp(QWidget* parent) : QWidget(parent) {
  setObjectName("AMTrBmp");
  setGeometry(0, 0, 105, 105);
}

void TAMTrBmp::SetPicture(const QImage& picture) {
  if (&picture != &picture_) {
    picture_ = picture.convertToFormat(QImage::Format_ARGB32);
    if (!picture_.isNull()) {
      setGeometry(0, 0, picture_.width(), picture_.height());
      transparent_ = picture_.pixelColor(0, picture_.height() - 1);
    }
  }
  update();
}

void TAMTrBmp::SetTransparentColor(const QColor& color) {
  if (picture_.isNull() || color == transparent_) return;
  transparent_ = color;
  update();
}

QImage TAMTrBmp::MaskedPicture() const {
  if (picture_.isNull()) return {};
  QImage out = picture_;
  const QRgb key = transparent_.rgb() & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return out;
}

void TAMTrBmp::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, MaskedPicture());
}
