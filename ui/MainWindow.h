// The main window of tnpUI: the tree of plugins and folders built from the engine's filtered
// header cache, the plugin dialog shown through the binder, the history, the status bar, the
// menus, toolbar and commands (record mode, hives, favorites, external programs, the search and
// history dialogs, starts of the suite's other programs) and the restart or log-off offer at
// closing. What the window decides lives in plain methods that tests call without painting.
#pragma once

#include "platform/com/com.h"
#include "runtime/TNXExecuter.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"
#include "ui/BrowseList.h"

#include <QMainWindow>
#include <QPoint>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TTnx3Dlg;
class TTNX3DlgHelper;
class TTNXFormCtrl;
class TTNXItemDescription;
class TTNXSysEvents;

// The window's engine and settings objects, made in this order when it is created.
struct TMainWindowObjects {
  platform::com::ComPtr<tnpSettings::IGlobalOptions> GlobalOptions;
  platform::com::ComPtr<tnpEngine::IPluginsCacheEx> PluginsCacheEx;
  platform::com::ComPtr<tnpEngine::IPlugin> Plugin;
  platform::com::ComPtr<tnpSettings::IExternalPrograms> ExternalPrograms;
  platform::com::ComPtr<tnpSettings::IFavorites> Favorites;

  // The objects that the search and history dialogs make for each run; empty for the
  // registered classes.
  std::function<platform::com::ComPtr<tnpEngine::IPluginSearch>()> NewPluginSearch;
  std::function<platform::com::ComPtr<tnpEngine::IPlugins>()> NewPlugins;
  std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> NewPlugin;
  std::function<platform::com::ComPtr<tnpSettings::IExecuter>()> NewExecuter;

  // Creates the five by class identifier; a failure raises platform::com::ComError.
  [[nodiscard]] static TMainWindowObjects Create();
};

// The seven node images of the tree.
enum TreeImage : int {
  tiRoot = 0,
  tiFolder = 1,
  tiFolderOpen = 2,
  tiPlugin = 3,
  tiPluginSelected = 4,
  tiPluginWarning = 5,
  tiPluginFailed = 6
};

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // A start of another program or document of the suite, as handed to the executer.
  struct StartRecord {
    TTNXExecuterType kind;
    std::string command;  // what the executer opened ("" when the kind resolved to nothing)
    std::string param;
  };
  // Tag of the items that the Favorites and Programs menus hold from the start; generated items
  // carry their list entry's number (1..31999).
  static constexpr int kDesignTag = 32001;

  explicit TMainWindow(TMainWindowObjects objects, QWidget* parent = nullptr);
  ~TMainWindow() override;

  // The window's activation work (refill, first page, tip window): at first show and after the
  // suite's own dialogs, never on the platform's activation event.
  void FormActivate();

  void RefreshAll();
  void ClearTree();
  void ReadPluginTree();
  void AddPluginNode(const std::vector<std::string>& elements, const std::string& file, bool warning);
  void ShowStatus(const std::string& text);
  void ShowReady();
  void ShowRestartLogoffState();
  void UpdateCaption();
  bool SelectPluginByFileName(const std::string& name);
  bool SelectPluginByUIPath(const std::string& path);
  void ActivateSelectedNode();
  // A press of the button on the node (the hit test is the caller's).
  void ActivateNode(QTreeWidgetItem* node, Qt::MouseButton button);
  void AddToBrowseList(int identity);
  void UpdateToolbarStates();
  void UpdateMenuChecks();
  void SetApplyButtonFont();
  void MoveToNeighbourItem(bool forward);
  void MarkPluginFailed(const std::string& message);
  void EnableActionCategory(const std::string& category, bool enabled);
  void GoBack();
  void GoForward();
  void ToggleExpandAll();
  void ExpandSelected(bool expand);
  // The closing steps; false keeps the window open.
  bool FormCloseQuery();
  void ReadProgramsMenu();
  void ReadFavoritesMenu();
  void mnuProgramsClick(int tag);
  void mnuFavoritesClick(int tag);

  // The commands.
  void actItemInfoExecute();
  void actItemEditExecute();
  void actItemCloseExecute();
  void actItemAddFavExecute();
  void actItemDeleteExecute();
  void actToogleSafeModeExecute();
  void actToogleRecordModeExecute();
  void actRegLoadUserExecute();
  void actRegLoadMachineExecute();
  void actRefreshAllExecute();
  void actRefreshAllNoCacheExecute();
  void actShowSearchWindowExecute();
  void actShowPluginHistoryWindowExecute();
  // The apply key (the window previews the keys): F9 applies while the Apply button is enabled.
  void FormKeyUp(int key);
  // Opens the Selection menu as the tree's popup at the global position (the keyboard's Shift+F10
  // and Menu key put it beside the selected node).
  void PopupSelectionMenu(const QPoint& global);
  // The tree, the plugin's fields in their order, the Apply button, the description.
  void UpdateTabOrder();
  // Colour depth below 16 bits: the 16-colour node images and a toolbar without images.
  void ChooseImageLists(int bits_per_pixel);

  // For tests and the commands.
  [[nodiscard]] QTreeWidget* Tree() const { return trvMain_; }
  [[nodiscard]] QTreeWidgetItem* RootNode() const { return root_; }
  [[nodiscard]] QTreeWidgetItem* SelectedNode() const;
  [[nodiscard]] std::string NodeFileName(const QTreeWidgetItem* node) const;
  [[nodiscard]] static int NodeImage(const QTreeWidgetItem* node);
  [[nodiscard]] static int NodeSelectedImage(const QTreeWidgetItem* node);
  [[nodiscard]] static int NodeIdentity(const QTreeWidgetItem* node);
  [[nodiscard]] QTreeWidgetItem* NodeByIdentity(int identity) const;
  // The captions below the root down to the node, joined by "\".
  [[nodiscard]] std::string NodePath(const QTreeWidgetItem* node) const;
  [[nodiscard]] std::string PanelText(int panel) const;
  [[nodiscard]] const TBrowseList& BrowseList() const { return browse_list_; }
  [[nodiscard]] TTNX3DlgHelper* Helper() const { return helper_; }
  [[nodiscard]] TTnx3Dlg* Panel() const { return ctX_; }
  [[nodiscard]] QPushButton* ApplyButton() const { return btnApply_; }
  [[nodiscard]] bool CategoryEnabled(const std::string& category) const;
  [[nodiscard]] const std::vector<StartRecord>& Starts() const { return starts_; }
  [[nodiscard]] const std::string& BaseCaption() const { return base_caption_; }
  [[nodiscard]] tnpEngine::IPlugin* Plugin() const { return objects_.Plugin.get(); }
  [[nodiscard]] QAction* Action(const std::string& name) const;
  [[nodiscard]] QMenu* Menu(const std::string& name) const;
  [[nodiscard]] bool LowColourImages() const { return low_colour_; }
  [[nodiscard]] int SelectionPopups() const { return selection_popups_; }
  [[nodiscard]] class TSearchWindow* SearchWindow() const { return search_window_; }
  [[nodiscard]] class TVersionHistoryWindow* HistoryWindow() const { return history_window_; }
  [[nodiscard]] QObject* Cursors() const { return cursors_; }
  bool BypassCache = false;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void BuildImages();
  void FormResize();
  void StartupTimer();
  void StartProgram(TTNXExecuterType kind);
  TTNXExecuter* NewExecuter();
  QAction* MakeAction(const char* name, const char* category, const char* caption, const char* hint,
                      const QKeySequence& shortcut, std::function<void()> handler);
  void RebuildListMenu(QMenu* menu, int count, const std::function<std::string(int)>& name,
                       void (TMainWindow::*click)(int));
  // After a dialog of the window: the pending activation work, then the chosen plugin.
  void OpenChosenPlugin(const std::string& file);
  void OnTreeExpanding(QTreeWidgetItem* node);
  void SetNodeImages(QTreeWidgetItem* node, int image, int selected);
  void HookBinderEvents();
  template <class F>
  void Guarded(F&& f);

  TMainWindowObjects objects_;
  std::string base_caption_;
  std::string caption_suffix_;
  std::vector<std::string> plugin_files_;
  TBrowseList browse_list_;
  std::vector<StartRecord> starts_;
  int next_identity_ = 1;
  bool all_expanded_ = false;
  bool activate_selected_ = false;
  bool expanded_by_click_ = false;
  bool simple_navigation_ = false;
  bool activated_once_ = false;

  QTreeWidget* trvMain_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  TTnx3Dlg* ctX_ = nullptr;
  QPushButton* btnApply_ = nullptr;
  TTNXItemDescription* ediDesc_ = nullptr;
  TTNX3DlgHelper* helper_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
  TTNXSysEvents* sys_events_ = nullptr;
  QTimer* timStartupHelper_ = nullptr;
  std::vector<QLabel*> panels_;
  QToolBar* tbtToolbar_ = nullptr;
  QAction* tbnBack_ = nullptr;
  QAction* tbnForward_ = nullptr;
  QAction* tbnExpandAll_ = nullptr;
  QAction* tbnSafeMode_ = nullptr;
  QAction* tbnRecordMode_ = nullptr;
  QAction* mnuFileSafeMode_ = nullptr;
  QAction* mnuFileRecordMode_ = nullptr;
  QMenu* mnuFile_ = nullptr;
  QMenu* mnuSelection_ = nullptr;
  QMenu* mnuExtra_ = nullptr;
  QMenu* mnuFavorites_ = nullptr;
  QMenu* mnuPrograms_ = nullptr;
  QMenu* mnuHelp_ = nullptr;
  QAction* actItemInfo_ = nullptr;
  std::map<std::string, QAction*> actions_;
  std::vector<QIcon> ilTreeView_256_;
  std::vector<QIcon> ilTreeView_16_;
  bool low_colour_ = false;
  int selection_popups_ = 0;
  class TSearchWindow* search_window_ = nullptr;
  class TVersionHistoryWindow* history_window_ = nullptr;
  QObject* cursors_ = nullptr;
  TTNXExecuter* executer_ = nullptr;
  std::optional<QPoint> popup_at_;
  std::string pending_selection_;
  bool swallow_key_press_ = false;
  QAction* mnuFileRegRedirUser_ = nullptr;
  QAction* mnuFileRegRedirMachine_ = nullptr;
  QAction* actItemDelete_ = nullptr;
  std::vector<std::pair<std::string, QAction*>> category_actions_;
  std::vector<QIcon> images_;
};
