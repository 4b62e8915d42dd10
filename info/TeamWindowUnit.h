// The team window: the installation's credits text rolling up a black window.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <functional>

class TScrollingCredits;
class TTNXFormCtrl;

class TTeamWindow : public QDialog {
  Q_OBJECT

 public:
  // Reads the credits file named in cfg\system.cfg below the options' base folder.
  explicit TTeamWindow(platform::com::ComPtr<tnpSettings::IGlobalOptions> options = {}, QWidget* parent = nullptr);

  // The credits font and the roll; only the first activation does anything.
  void FormActivate();
  void FormKeyUp(int key);

  [[nodiscard]] TScrollingCredits* creds() const { return creds_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool activated_ = false;
  TScrollingCredits* creds_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
};
