// A credits roll: lines of text, centred, moving up through the control and starting again from
// the bottom once the last line has left the top.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

class QTimer;

class TScrollingCredits : public QWidget {
  Q_OBJECT

 public:
  explicit TScrollingCredits(QWidget* parent = nullptr);

  [[nodiscard]] const QStringList& Credits() const { return credits_; }
  // Replaces the lines; the roll starts again from the bottom.
  void SetCredits(const QStringList& lines);
  // The text split into lines at CR LF, CR or LF.
  void SetCreditsText(const QString& text);
  [[nodiscard]] const QFont& CreditsFont() const { return credits_font_; }
  void SetCreditsFont(const QFont& font);
  [[nodiscard]] QColor CreditsColor() const { return credits_color_; }
  void SetCreditsColor(const QColor& colour);
  [[nodiscard]] QColor BackgroundColor() const { return background_color_; }
  void SetBackgroundColor(const QColor& colour);
  [[nodiscard]] QColor BorderColor() const { return border_color_; }
  void SetBorderColor(const QColor& colour);
  [[nodiscard]] int Interval() const;
  void SetInterval(int milliseconds);
  [[nodiscard]] bool Animate() const;
  void SetAnimate(bool on);

  // One step of the roll (a timer tick): the lines move up by one pixel.
  void Step();
  // How far the roll has moved since it started from the bottom, in pixels.
  [[nodiscard]] int Offset() const { return offset_; }
  // The height of all lines together.
  [[nodiscard]] int CreditsHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList credits_;
  QFont credits_font_;
  QColor credits_color_ = Qt::white;
  QColor background_color_ = Qt::black;
  QColor border_color_ = Qt::black;
  QTimer* timer_ = nullptr;
  int offset_ = 0;
};
