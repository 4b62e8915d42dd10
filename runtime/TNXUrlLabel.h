// A one-line hyperlink label.
#pragma once

#include <QColor>
#include <QFrame>

#include <functional>
#include <string>

class QLabel;
class TTNXUrlLabel;

// (Sender, Handled): a handler that sets Handled keeps the label from opening its caption.
using TTNXURLLabelClickedEvent = std::function<void(TTNXUrlLabel* sender, bool& handled)>;

class TTNXUrlLabel : public QFrame {
  Q_OBJECT

 public:
  explicit TTNXUrlLabel(QWidget* parent = nullptr);

  [[nodiscard]] std::string Caption() const;
  void SetCaption(const std::string& caption);
  [[nodiscard]] bool Enabled() const;
  void SetEnabled(bool value);
  [[nodiscard]] Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment alignment);
  std::string TagText;
  [[nodiscard]] const QColor& LinkColor() const { return link_color_; }
  void SetLinkColor(const QColor& color);
  QColor HotColor = Qt::red;
  bool HotTrack = true;
  TTNXURLLabelClickedEvent OnClick;
  std::function<void(TTNXUrlLabel* sender)> OnHot;

  [[nodiscard]] QLabel* InnerLabel() const { return label_; }
  // What the label does on a click, on entering and on leaving.
  void Click();
  void MouseEnter();
  void MouseLeave();
  [[nodiscard]] QColor CurrentTextColor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RefreshLook(const QColor& color);

  QLabel* label_ = nullptr;
  QColor link_color_ = Qt::blue;
};
