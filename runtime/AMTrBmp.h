// A picture drawn with one colour transparent (the logo of the Welcome window).
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class TAMTrBmp : public QWidget {
  Q_OBJECT

 public:
  explicit TAMTrBmp(QWidget* parent = nullptr);

  [[nodiscard]] const QImage& Picture() const { return picture_; }
  // Takes a copy; the control moves to 0,0 with the picture's size, and the bottom-left pixel's
  // colour becomes the transparent one.
  void SetPicture(const QImage& picture);
  [[nodiscard]] const QColor& TransparentColor() const { return transparent_; }
  void SetTransparentColor(const QColor& color);

  // The picture as drawn: the transparent colour cleared.
  [[nodiscard]] QImage MaskedPicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QColor transparent_;
};
