// The PE Builder enabler's window: the user names the PE Builder folder, and the suite's plugin
// folder with its three template files is written into PE Builder's plugin folder.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class TTNXUrlLabel;
class TTNXFormCtrl;
class TTNXCursors;

class TMainWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TMainWindow(QWidget* parent = nullptr);

  void btnSelectPathClick();
  // Checks the folder and writes the plugin folder; a write error propagates (std::exception).
  void btnOKClick();
  void btnCloseClick();
  void btnHelpClick();

  [[nodiscard]] QLineEdit* ediPath() const { return ediPath_; }

 private:
  QLineEdit* ediPath_ = nullptr;
  TTNXUrlLabel* BartPEUrl_ = nullptr;
  TTNXFormCtrl* TNXFormCtrl1_ = nullptr;
  TTNXCursors* TNXCursors1_ = nullptr;
};

// Writes the target from the source with every "%TNP_BASE_PATH%" replaced by the base folder,
// as lines ended by CR LF. Throws std::runtime_error when the target cannot be written.
void CopyTemplateFile(const std::string& source, const std::string& target);
