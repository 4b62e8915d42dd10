// The window of tnpConfig: a tree of nineteen page names and, beside it, the page chosen, with OK
// and Cancel below. Most pages show options of IGlobalOptions and write them on OK; the font, the
// language and the two lists are written at once. OK and Reset tell the other programs of the
// suite through the configuration broadcast and close the window. What the window decides lives
// in plain methods that tests call without painting.
#pragma once

#include "common/FileLister.h"
#include "common/NQMultiValueList.h"
#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TTNXFormCtrl;
class TTNXSysEvents;

// The window's settings objects, made in this order when it is created.
struct TOptionsWindowObjects {
  platform::com::ComPtr<tnpSettings::IGlobalOptions> GlobalOptions;
  platform::com::ComPtr<tnpSettings::IExternalPrograms> ExternalPrograms;
  platform::com::ComPtr<tnpSettings::IFavorites> Favorites;

  // Creates the three by class identifier; a failure raises platform::com::ComError.
  [[nodiscard]] static TOptionsWindowObjects Create();
};

// The nodes of the page tree, in their order.
enum TOptionsPage : int {
  opLanguage = 0,
  opSecurity,
  opFolders1,
  opFolders2,
  opDisplayFont,
  opDisplay,
  opSimpleTreeViewNavigation,
  opLogfile,
  opRecording,
  opCache,
  opFavorites,
  opPrograms,
  opPluginEditor,
  opDebugMessages,
  opAutoUpdate,
  opAutoUpdateView,
  opAutoUpdateProxy,
  opAutoUpdateUserSites,
  opResetConfig,
  kOptionsPageCount
};

// The first page for the command line's first argument (none: ""), as the executer reads it.
[[nodiscard]] int FirstPageForArgument(const std::string& argument);

// A language code from a language file: letters, digits, "-" and "_", 1 to 32 characters.
[[nodiscard]] bool IsValidLanguageCode(const std::string& code);

// Where the folder dialog of a folder edit starts: its text when that holds more than three
// characters ("C:\" and shorter are no preset), else nowhere in particular.
[[nodiscard]] std::string FolderDialogPreset(const std::string& edit_text);

// The port as the proxy page writes it: a whole decimal number, else 0.
[[nodiscard]] int ProxyPortFromText(const std::string& text);

class TOptionsWindow : public QDialog {
  Q_OBJECT

 public:
  // Cells of a language row.
  enum LanguageCell : int { lcFileName = 0, lcExt = 1, lcTitleInt = 2, lcCopyright = 3, lcNotice = 4 };

  // `first_argument` is the program's first command-line argument ("" when there is none).
  explicit TOptionsWindow(TOptionsWindowObjects objects, const std::string& first_argument = {},
                          QWidget* parent = nullptr);
  ~TOptionsWindow() override;

  // Reads every option into its control and fills the font text, the lists and the language list:
  // at the window's first showing (edits in the controls are kept after the window's own dialogs).
  void FormActivate();
  void trvSelectionClick();
  // Selects node `index` and shows its page, as a click on it.
  void SelectPage(int index);
  void btnOKClick();
  void btnCancelClick();
  void btnResetConfigClick();
  void btnBrowsePlugDirClick();
  void btnBrowseWizardDirClick();
  void btnBrowseRecModeDirClick();
  void btnBrowseBackupDirClick();
  void btnBrowseLogfileDirClick();
  void btnPluginEditorSelectClick();
  void btnSelectFontClick();
  void lstLanguagesClick();
  void btnSwitchLangClick();
  void FillLanguageList();

  void FillProgramsList();
  void FillFavoritesList();
  void btnToolAddClick();
  void btnToolEditClick();
  void btnToolDeleteClick();
  void btnToolMoveUpClick();
  void btnToolMoveDownClick();
  void btnAddFavClick();
  void btnEditFavClick();
  void btnDeleteFavClick();
  void btnFavMoveUpClick();
  void btnFavMoveDownClick();

  // For tests.
  [[nodiscard]] QTreeWidget* Tree() const { return trvSelection_; }
  [[nodiscard]] QTabWidget* Pages() const { return pgcMain_; }
  [[nodiscard]] int ShownPage() const;
  [[nodiscard]] QWidget* Sheet(int index) const;
  [[nodiscard]] const TNQMultiValueList& LanguageRows() const { return language_rows_; }
  [[nodiscard]] const std::string& LanguageFolder() const { return language_folder_; }
  [[nodiscard]] bool Closed() const { return closed_; }
  [[nodiscard]] TTNXSysEvents* SysEvents() const { return sys_events_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape: as Cancel.
  void reject() override;

 private:
  void BuildWidgets();
  QWidget* AddSheet(const char* name, const char* caption);
  QLineEdit* AddFolderRow(QWidget* sheet, const char* label_name, const char* label, const char* edit_name,
                          const char* button_name, void (TOptionsWindow::*handler)());
  QCheckBox* AddCheck(QWidget* sheet, const char* name, const char* caption);
  void BrowseFolder(QLineEdit* edit);
  void ShowFontText();
  void ReadOptions();
  void WriteOptions();
  template <class F>
  void Guarded(F&& f);

  TOptionsWindowObjects objects_;
  TNQMultiValueList language_rows_;
  TFileLister lister_;
  std::string language_folder_;
  QWidget* shown_sheet_ = nullptr;
  bool activated_ = false;
  bool closed_ = false;

  TTNXFormCtrl* form_ctrl_ = nullptr;
  TTNXSysEvents* sys_events_ = nullptr;
  QTreeWidget* trvSelection_ = nullptr;
  QTabWidget* pgcMain_ = nullptr;
  QLabel* lblPageTitle_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnCancel_ = nullptr;

  QListWidget* lstLanguages_ = nullptr;
  QPushButton* btnSwitchLang_ = nullptr;
  QLabel* lblLangFileName_ = nullptr;
  QLabel* lblLangIntName_ = nullptr;
  QLabel* lblLangCopyright_ = nullptr;
  QLabel* lblLangNotice_ = nullptr;
  QCheckBox* chkSafeMode_ = nullptr;
  QCheckBox* chkWarningMessages_ = nullptr;
  QLineEdit* ediPlugDir_ = nullptr;
  QLineEdit* ediWizardDir_ = nullptr;
  QLineEdit* ediBackupDir_ = nullptr;
  QLineEdit* ediFont_ = nullptr;
  QCheckBox* chkDisplayWarningPlugins_ = nullptr;
  QCheckBox* chkOnlyOSPlugins_ = nullptr;
  QCheckBox* chkSimpleTreeViewNavigation_ = nullptr;
  QRadioButton* optLogfileNone_ = nullptr;
  QRadioButton* optLogfileOnlyEvents_ = nullptr;
  QRadioButton* optLogfileAll_ = nullptr;
  QButtonGroup* logfile_levels_ = nullptr;
  QLabel* lblLogfileNotice_ = nullptr;
  QLineEdit* ediLogfileDir_ = nullptr;
  QLineEdit* ediRecModeDir_ = nullptr;
  QCheckBox* chkRecModeConfirm_ = nullptr;
  QCheckBox* chkCachePlugins_ = nullptr;
  QCheckBox* chkCacheWizards_ = nullptr;
  QTreeWidget* lvFavorites_ = nullptr;
  QTreeWidget* lvTools_ = nullptr;
  QLineEdit* ediPluginEditor_ = nullptr;
  QCheckBox* chkDbgMessages_ = nullptr;
  QCheckBox* chkAutoUpd_ShowCurrent_ = nullptr;
  QCheckBox* chkAutoUpd_BasicView_ = nullptr;
  QCheckBox* chkAutoUpd_ShowWizards_ = nullptr;
  QCheckBox* chkAutoUpd_ShowPlugins_ = nullptr;
  QCheckBox* chkAutoUpd_SelectNewItems_ = nullptr;
  QCheckBox* chkAutoUpd_SelectUpdatedItems_ = nullptr;
  QCheckBox* chkAutoUpdUseProxy_ = nullptr;
  QLineEdit* ediAutoUpdatesProxyServerName_ = nullptr;
  QLineEdit* ediAutoUpdatesProxyServerPort_ = nullptr;
  QLineEdit* ediAutoUpdProxyUsername_ = nullptr;
  QLineEdit* ediAutoUpdProxyPassword_ = nullptr;
  QLineEdit* ediAutoUpdatesUserSite1_ = nullptr;
  QLineEdit* ediAutoUpdatesUserSite2_ = nullptr;
  QPushButton* btnResetConfig_ = nullptr;
};
