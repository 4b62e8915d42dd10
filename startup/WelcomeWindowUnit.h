// TWelcomeWindow: what tnpExec shows without arguments. Its buttons start the suite's programs,
// its links open the documents and web pages, and it copies prepared links to the desktop.
#pragma once

#include "platform/com/com.h"
#include "runtime/TNXExecuter.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class TAMTrBmp;
class TTNXFormCtrl;
class TTNXUrlLabel;

class TWelcomeWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TWelcomeWindow(QWidget* parent = nullptr);
  ~TWelcomeWindow() override;

  // The first activation fills the window; later ones change nothing.
  void FormActivate();
  // The application's current hint changed (hints of the lower panel begin with "%").
  void HintChanged(const std::string& hint);
  // A start control: starts its kind; the controls that close hide and close the window.
  void StartKind(TTNXExecuterType kind, bool closes);
  void lnkCreateShortcutsClick();
  void timBartPECheckTimer();

  // Tests: the options object (created at the first activation) and what was started.
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateOptions;
  std::function<void(TTNXExecuterType)> OnStart;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const std::string& text, const std::string& hint, TTNXExecuterType kind);
  TTNXUrlLabel* AddLink(const char* name, const std::string& text, const std::string& hint);

  platform::com::ComPtr<tnpSettings::IGlobalOptions> options_;
  bool activated_ = false;
  TAMTrBmp* AMTrBmp1_ = nullptr;
  QLabel* staVersion_ = nullptr;
  QLabel* staWelcomeText_ = nullptr;
  QLabel* staMainOnHoverDesc_ = nullptr;
  QLabel* staOtherLinksOnHoverDesc_ = nullptr;
  TTNXUrlLabel* lnkCreateShortcuts_ = nullptr;
  TTNXUrlLabel* lnkWebHomepage_ = nullptr;
  TTNXUrlLabel* urlCopyright_ = nullptr;
  QTimer* timBartPECheck_ = nullptr;
  TTNXFormCtrl* TNXFormCtrl_ = nullptr;
  TTNXExecuter* TNXExecuter_ = nullptr;
};
