// TVersionHistoryWindow: the plugins installed now against a stored snapshot of plugin versions
// (new, updated, downgraded and deleted plugins); a click on a row that is not deleted ends the
// dialog with that plugin's file name for the main window.
#pragma once

#include "common/NQMultiValueList.h"
#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

class TVersionHistoryWindow : public QDialog {
  Q_OBJECT

 public:
  // The objects of a comparison, new ones for each; by default the registered classes.
  struct Factories {
    std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> GlobalOptions;
    std::function<platform::com::ComPtr<tnpEngine::IPlugins>()> Plugins;
    std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> Plugin;
  };
  explicit TVersionHistoryWindow(QWidget* parent = nullptr, Factories factories = {});
  ~TVersionHistoryWindow() override;

  void btnStartClick();
  void lstResultsClick(QTreeWidgetItem* row);

  [[nodiscard]] QTreeWidget* Results() const { return lstResults_; }
  [[nodiscard]] QComboBox* Choice() const { return drpList_; }
  // Rows as "caption: status", in the list's order (tests).
  [[nodiscard]] std::vector<std::string> RowTexts() const;

  std::string SelectedFile;

 private:
  Factories factories_;
  TNQMultiValueList Catalogue;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> GlobalOptions;
  QComboBox* drpList_ = nullptr;
  QCheckBox* chkNewFiles_ = nullptr;
  QCheckBox* chkUpdatesFiles_ = nullptr;
  QCheckBox* chkDeletedFiles_ = nullptr;
  QTreeWidget* lstResults_ = nullptr;
};
