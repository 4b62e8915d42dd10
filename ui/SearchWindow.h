// TSearchWindow: the engine's header search over every plugin file, one file per step, with the
// hits listed; a click on a hit ends the dialog with that plugin's file for the main window.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TSearchWindow : public QDialog {
  Q_OBJECT

 public:
  // A new search object per search; by default the registered PluginSearch class.
  using SearchFactory = std::function<platform::com::ComPtr<tnpEngine::IPluginSearch>()>;
  explicit TSearchWindow(QWidget* parent = nullptr, SearchFactory factory = {});

  void FormActivate();
  void btnStartClick();
  void btnStopClick() { StopRequested = true; }
  void btnClearClick();
  void lstResultsClick(QTreeWidgetItem* row);
  // Escape stops a running search first; only then does it close the window.
  void reject() override;

  [[nodiscard]] bool Searching() const { return searching_; }
  [[nodiscard]] QTreeWidget* Results() const { return lstResults_; }
  // Called after each searched file (tests stop or click there).
  std::function<void()> OnFileSearched;

  bool StopRequested = false;
  std::string SelectedFile;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SearchFactory factory_;
  bool searching_ = false;
  QLineEdit* ediQuery_ = nullptr;
  QPushButton* btnStart_ = nullptr;
  QPushButton* btnStop_ = nullptr;
  QPushButton* btnClear_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QTreeWidget* lstResults_ = nullptr;
  QProgressBar* pbrMain_ = nullptr;
};
