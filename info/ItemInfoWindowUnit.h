// The item information window: the header data of one plugin or wizard whose file name another
// program left in the settings library's item-info slot.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TTNXCursors;
class TTNXFormCtrl;
class TTNXItemDescription;
class TTNXOSVersionCtrl;
class TTNXUrlLabel;

class TItemInfoWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TItemInfoWindow(QWidget* parent = nullptr);

  // Takes the file name from the slot (once) and shows the plugin or the wizard.
  void FormActivate();
  void ShowPluginInfo(const std::string& name);
  void ShowWizardInfo(const std::string& name);
  void btnCloseClick();
  void btnCopyFileNameClick();
  void btnCopyPathAndNameClick();

  // The objects the window makes; tests hand in their own.
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateOptions;
  std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> CreatePlugin;
  std::function<platform::com::ComPtr<tnpEngine::IWizard>()> CreateWizard;

  [[nodiscard]] QTabWidget* Pages() const { return pages_; }
  [[nodiscard]] QLabel* staFileName() const { return sta_file_name_; }
  [[nodiscard]] QLabel* staName() const { return sta_name_; }
  [[nodiscard]] QLabel* staVersion() const { return sta_version_; }
  [[nodiscard]] QLabel* staUIPath(int n) const { return sta_ui_path_.at(static_cast<std::size_t>(n - 1)); }
  [[nodiscard]] QLabel* staAuthor() const { return sta_author_; }
  [[nodiscard]] TTNXUrlLabel* staContact() const { return sta_contact_; }
  [[nodiscard]] QLabel* staCopyright() const { return sta_copyright_; }
  // Box n stands for position n of the OS string (1 Windows 95 ... 7 Windows 2003).
  [[nodiscard]] QCheckBox* OSBox(int n) const { return os_boxes_.at(static_cast<std::size_t>(n - 1)); }
  [[nodiscard]] QCheckBox* chkFlagSysCritical() const { return chk_sys_critical_; }
  [[nodiscard]] QCheckBox* chkFlagAdminRights() const { return chk_admin_rights_; }
  [[nodiscard]] TTNXItemDescription* ediComment() const { return edi_comment_; }
  [[nodiscard]] QPlainTextEdit* ediCode() const { return edi_code_; }
  [[nodiscard]] QPushButton* btnClose() const { return btn_close_; }
  [[nodiscard]] QPushButton* btnCopyFileName() const { return btn_copy_file_name_; }
  [[nodiscard]] QPushButton* btnCopyPathAndName() const { return btn_copy_path_and_name_; }

  // The comments 1..20 up to the first empty one, an empty line between each two, trimmed.
  [[nodiscard]] static std::string JoinComments(const std::function<std::string(int)>& comment);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ClearUIPaths();
  // Shows the load error and closes the window.
  void LoadFailed(const std::exception& e);

  bool activated_ = false;
  QTabWidget* pages_ = nullptr;
  QLabel* sta_file_name_ = nullptr;
  QLabel* sta_name_ = nullptr;
  QLabel* sta_version_ = nullptr;
  std::array<QLabel*, 5> sta_ui_path_{};
  QLabel* sta_author_ = nullptr;
  TTNXUrlLabel* sta_contact_ = nullptr;
  QLabel* sta_copyright_ = nullptr;
  std::array<QCheckBox*, 7> os_boxes_{};
  QCheckBox* chk_sys_critical_ = nullptr;
  QCheckBox* chk_admin_rights_ = nullptr;
  TTNXItemDescription* edi_comment_ = nullptr;
  QPlainTextEdit* edi_code_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QPushButton* btn_copy_file_name_ = nullptr;
  QPushButton* btn_copy_path_and_name_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
  TTNXCursors* cursors_ = nullptr;
  TTNXOSVersionCtrl* os_version_ctrl_ = nullptr;
};
