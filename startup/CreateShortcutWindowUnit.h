// TCreateShortcutWindow: copies one of the installation's prepared links (desktop entries) to
// the user's desktop.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QRadioButton;

class TCreateShortcutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TCreateShortcutWindow(QWidget* parent = nullptr);

  // Every activation: the captions, the description and Classic chosen again.
  void FormActivate();
  void Choose(QRadioButton* choice);
  void btnCreateClick();

  [[nodiscard]] const std::string& LinkFile() const { return link_file_; }
  [[nodiscard]] const std::string& DesktopName() const { return desktop_name_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QRadioButton* rdDefaultUI_ = nullptr;
  QRadioButton* rdWizards_ = nullptr;
  QRadioButton* rdWelcome_ = nullptr;
  QRadioButton* rdAutoUpdate_ = nullptr;
  QRadioButton* rdPartnersite_ = nullptr;
  QLabel* staDescription_ = nullptr;
  QPushButton* btnCreate_ = nullptr;
  std::string link_file_;
  std::string desktop_name_;
};

// The extension of the prepared links: desktop entries on this system.
inline constexpr const char* kLinkExtension = ".desktop";
