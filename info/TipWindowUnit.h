// The tip of the day: shows the tip after the one shown last and keeps the number and the
// "show at startup" choice in the options.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TTNXFormCtrl;
class TTNXItemDescription;

class TTipWindow : public QDialog {
  Q_OBJECT

 public:
  // Without options the window makes its own GlobalOptions object.
  explicit TTipWindow(platform::com::ComPtr<tnpSettings::IGlobalOptions> options = {}, QWidget* parent = nullptr);
  // Writes both options back, however the window was closed.
  ~TTipWindow() override;

  // Reads both options and shows the next tip; only the first activation does anything.
  void FormActivate();
  void NextTip();
  void PreviousTip();
  void ShowTip(const std::string& text);
  // The slot's three lines joined by an empty line; "" when all three are empty or the slot
  // is outside 1..40.
  [[nodiscard]] static std::string GetTipText(int slot);

  void btnCloseClick();
  void btnNextTipClick() { NextTip(); }
  void btnPrevTipClick() { PreviousTip(); }
  void timerExitTimer() { close(); }

  [[nodiscard]] int TipNumber() const { return tip_number_; }
  [[nodiscard]] bool ShowTips() const { return show_tips_; }
  [[nodiscard]] QLabel* staHeading() const { return sta_heading_; }
  [[nodiscard]] TTNXItemDescription* staText() const { return sta_text_; }
  [[nodiscard]] QCheckBox* chkShowTips() const { return chk_show_tips_; }
  [[nodiscard]] QPushButton* btnPrevTip() const { return btn_prev_tip_; }
  [[nodiscard]] QPushButton* btnNextTip() const { return btn_next_tip_; }
  [[nodiscard]] QPushButton* btnClose() const { return btn_close_; }
  [[nodiscard]] QTimer* timerExit() const { return timer_exit_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  platform::com::ComPtr<tnpSettings::IGlobalOptions> global_options_;
  bool show_tips_ = false;
  int tip_number_ = 0;
  bool activated_ = false;

  QFrame* pan_main_ = nullptr;
  QLabel* sta_heading_ = nullptr;
  TTNXItemDescription* sta_text_ = nullptr;
  QCheckBox* chk_show_tips_ = nullptr;
  QPushButton* btn_prev_tip_ = nullptr;
  QPushButton* btn_next_tip_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QTimer* timer_exit_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
};
