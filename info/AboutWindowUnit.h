// The about window: version, copyright, home page and the installation's about text.
#pragma once

#include <QDialog>

#include <random>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TTNXCursors;
class TTNXFormCtrl;
class TTNXItemDescription;
class TTNXUrlLabel;

class TAboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutWindow(QWidget* parent = nullptr);

  // Fills the texts from cfg\system.cfg and the about file, at the first activation.
  void FormActivate();
  void btnCloseClick() { close(); }
  // What releasing a mouse button over the logo does.
  void imgVelmoraMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void StartHiddenText();
  void timHiddenTimer();

  [[nodiscard]] QLabel* imgVelmora() const { return img_velmora_; }
  [[nodiscard]] QLabel* staVersion() const { return sta_version_; }
  [[nodiscard]] QLabel* staCopyright() const { return sta_copyright_; }
  [[nodiscard]] TTNXUrlLabel* urlHomepage() const { return url_homepage_; }
  [[nodiscard]] TTNXItemDescription* txtAbout() const { return txt_about_; }
  [[nodiscard]] QFrame* panDetailInfoOutter() const { return pan_detail_; }
  [[nodiscard]] QPushButton* btnClose() const { return btn_close_; }
  [[nodiscard]] QTimer* timHidden() const { return tim_hidden_; }
  [[nodiscard]] int HiddenLines() const { return hidden_lines_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool activated_ = false;
  std::string hidden_text_;
  int hidden_lines_ = 0;
  std::mt19937 random_;

  QLabel* img_velmora_ = nullptr;
  QLabel* sta_version_ = nullptr;
  QLabel* sta_copyright_ = nullptr;
  TTNXUrlLabel* url_homepage_ = nullptr;
  TTNXItemDescription* txt_about_ = nullptr;
  QFrame* pan_detail_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QTimer* tim_hidden_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
  TTNXCursors* cursors_ = nullptr;
};
