// The statistics window: counts what the headers of every plugin and wizard file declare and
// sums their versions into an overall version of the installed library.
#pragma once

#include "common/NQVersionToolbox.h"
#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTNXFormCtrl;

class TStatisticsWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TStatisticsWindow(QWidget* parent = nullptr);

  // Gathers the statistics once, at the first activation.
  void FormActivate();
  void CollectPluginStatistics();
  void CollectWizardStatistics();
  void AddStatisticsLine(const std::string& path, const std::string& value);
  void btnCancelClick();
  // A double click on the window's free area names its font.
  void FormDblClick();

  // The objects the window makes; tests hand in their own.
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateOptions;
  std::function<platform::com::ComPtr<tnpEngine::IPlugins>()> CreatePlugins;
  std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> CreatePlugin;
  std::function<platform::com::ComPtr<tnpEngine::IWizards>()> CreateWizards;
  std::function<platform::com::ComPtr<tnpEngine::IWizard>()> CreateWizard;

  [[nodiscard]] QTreeWidget* trvMain() const { return trv_main_; }
  [[nodiscard]] QTreeWidgetItem* RootNode() const { return root_node_; }
  [[nodiscard]] QPushButton* btnCancel() const { return btn_cancel_; }
  [[nodiscard]] bool Collected() const { return collected_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QTreeWidget* trv_main_ = nullptr;
  QTreeWidgetItem* root_node_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
  std::vector<std::string> path_parts_;
  TNQVersionToolbox plugin_versions_;
  TNQVersionToolbox wizard_versions_;
  bool collected_ = false;
  bool activating_ = false;

  int plugin_files_ = 0;
  int plugins_in_ui_ = 0;
  int plugin_items_ = 0;
  int plugin_errors_ = 0;
  int plugins_with_os_version_ = 0;
  int plugins_with_version_ = 0;
  int plugins_with_contact_ = 0;
  int plugins_critical_ = 0;
  int wizard_files_ = 0;
  int wizards_linked_plugins_ = 0;
  int wizard_errors_ = 0;
  int wizards_with_version_ = 0;
  int wizards_with_contact_ = 0;
};
