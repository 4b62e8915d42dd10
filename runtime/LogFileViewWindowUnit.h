// The window that shows a text file in a read-only monospaced view: the engine's logfile in
// tnpInfo, the update log of an update run in tnpUpdate.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <functional>
#include <string>

class QGroupBox;
class QPlainTextEdit;
class TTNXFormCtrl;

class TLogfileViewWindow : public QDialog {
  Q_OBJECT

 public:
  enum class Variant { Info, Update };

  explicit TLogfileViewWindow(Variant variant = Variant::Info, QWidget* parent = nullptr);

  // tnpInfo: reads the logfile again (LogfileDir + LogFile_Current) at every activation: when
  // the window is first shown and whenever the user comes back to it.
  void FormActivate();
  // tnpUpdate: shows the text and runs the window modally.
  void ShowText(const std::string& text);

  // Makes the options object FormActivate reads the logfile folder from (GlobalOptions).
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateOptions;

  [[nodiscard]] QGroupBox* grpMain() const { return grp_main_; }
  [[nodiscard]] QPlainTextEdit* mmo() const { return mmo_; }
  [[nodiscard]] TTNXFormCtrl* FormCtrl() const { return form_ctrl_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Variant variant_;
  bool shown_ = false;
  bool read_failed_ = false;
  QGroupBox* grp_main_ = nullptr;
  QPlainTextEdit* mmo_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
};
