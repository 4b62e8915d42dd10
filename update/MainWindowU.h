// The window of the automatic updates: fetches the update lists, shows the offered plugins and
// wizards, and downloads, unpacks and installs the items the user selects.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"
#include "update/TNUPAppVersionChecker.h"
#include "update/TNUPDownloader.h"
#include "update/TNUPInstaller.h"
#include "update/TNUPItemChecker.h"
#include "update/TNUPList.h"
#include "update/TNUPLogfile.h"
#include "update/TNUPURLChanger.h"
#include "update/TNUPUnZipper.h"
#include "update/TNUPXMLReader.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The cancel error: an invalid operation with the text "EXCEPTION: User abort!".
struct ETNUPUserAbort : std::logic_error {
  ETNUPUserAbort() : std::logic_error("EXCEPTION: User abort!") {}
};

// Where the window's objects come from (the registered servers unless a test says otherwise).
struct TUpdateObjects {
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateGlobalOptions;
  std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> CreatePlugin;
  std::function<platform::com::ComPtr<tnpEngine::IWizard>()> CreateWizard;
  // The publisher's key that every update list must be signed with.
  std::function<std::optional<std::string>()> PublisherKey;
  static TUpdateObjects Registered();
};

class TfrmMain : public QMainWindow {
 public:
  explicit TfrmMain(TUpdateObjects objects = TUpdateObjects::Registered(), QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The commands.
  void Refresh();
  void StartUpdate();
  void ShowLogfile();
  void SwitchView(bool basic);
  void SelectAll();
  void SelectNew();
  void SelectUpdated();
  void DeselectAll();

  // What the workers call.
  void Ext_InitProgressBar(int phases);
  void Ext_SetStatusProgressBar(int steps);
  void Ext_StepIt();
  void Ext_CheckCancel();
  void Ext_ShowOperationStatus(const std::string& text);
  void ShowProcessRunning(bool running);
  void btnCancelClick();

  // The list view's rules.
  void ApplyView();
  void FillListView();
  bool SelectByStatus(int image);
  void ToggleRow(int row);
  void SortByColumn(int column);
  void ShowDescription(int row);  // -1: the mouse is outside the rows
  [[nodiscard]] int RowImage(int row) const;
  [[nodiscard]] int SortColumn() const { return sort_column_; }
  [[nodiscard]] bool Running() const { return running_; }

  TTNUPLogfile Logfile;
  TTNUPList SiteList{Logfile};
  TTNUPList ItemList{Logfile};
  TTNUPDownloader* Downloader() { return downloader_.get(); }
  TTNUPAppVersionChecker& CommandItems() { return app_version_; }

  // Controls, by the names the window gives them.
  QGroupBox* grpItems;
  QTreeWidget* lstvMain;
  QLabel* staDesc;
  QPlainTextEdit* mmoDescription;
  QStackedWidget* pagCtrl;
  QWidget* sheetControl;
  QWidget* sheetRunning;
  QLabel* staActionText;
  QPushButton* btnStartUpdate;
  QPushButton* btnShowLogfile;
  QPushButton* btnSwitchToAdvancedView;
  QProgressBar* pbSteps;
  QLabel* staCurrentOperation;
  QLabel* staPleaseWait;
  QPushButton* btnCancel;
  QTimer* timMain;
  QMenu* mnuFile;
  QMenu* mnuSelection;
  QAction *actRefresh, *actStartUpdate, *actShowLogfile, *actOptions, *actExit, *actSelectAll, *actSelectNew,
      *actSelectUpdated, *actDeselectAll, *actBasicView, *actAdvancedView, *actHelp, *actAbout;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void Status(const std::string& text);
  void Execute(int kind);
  void OpenAddress(const std::string& address);
  [[nodiscard]] std::string Caption(const QAction* action) const;
  [[nodiscard]] bool ListVerifies(TTNUPListItem& site);

  TUpdateObjects objects_;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options_;
  std::unique_ptr<TTNUPDownloader> downloader_;
  TTNUPXMLReader reader_{Logfile};
  TTNUPItemChecker checker_{Logfile};
  TTNUPURLChanger url_changer_{Logfile};
  TTNUPUnZipper unzipper_{Logfile};
  TTNUPInstaller installer_{Logfile};
  TTNUPAppVersionChecker app_version_{Logfile};

  int span_ = 0;
  double step_ = 0;
  double total_ = 0;
  bool cancel_ = false;
  bool running_ = false;
  bool close_pending_ = false;
  int sort_column_ = -1;
  int control_top_ = 0;  // the page control's top in the advanced view
};
