// The window of tnpWizards: a menu of the wizards in the engine's wizard header cache, a welcome
// page, one page per step showing the step's plugin through the binder, and a finish page. What
// the window decides lives in plain methods that tests call without painting.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"

#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TTnx3Dlg;
class TTNX3DlgHelper;
class TTNXExecuter;
class TTNXFormCtrl;
class TTNXItemDescription;
class TTNXSysEvents;

// The window's engine and settings objects, made when it is created and released when it closes.
struct TWizardWindowObjects {
  platform::com::ComPtr<tnpEngine::IWizardsCache> WizardsCache;
  platform::com::ComPtr<tnpEngine::IWizard> Wizard;
  platform::com::ComPtr<tnpEngine::IPlugin> Plugin;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> GlobalOptions;
  // The executer component's settings object.
  platform::com::ComPtr<tnpSettings::IExecuter> Executer;

  // Creates them by class identifier; a failure raises platform::com::ComError.
  [[nodiscard]] static TWizardWindowObjects Create();
};

class TWizardWindow : public QWidget {
  Q_OBJECT

 public:
  enum Page : int { pgWelcome = 0, pgStart = 1, pgStep = 2, pgEnd = 3 };

  explicit TWizardWindow(TWizardWindowObjects objects, QWidget* parent = nullptr);
  ~TWizardWindow() override;

  // The activation work (wizard list, welcome page, tip window): at first show only, never on
  // the platform's activation event, so a window activated again keeps its page and step.
  void FormActivate();
  // The closing steps; closing is never refused.
  void FormCloseQuery();

  void ReadWizardList();
  QAction* FindOrCreateMenuPath(QMenu* menu, std::vector<std::string> parts);
  void AddWizardMenuItem(const std::vector<std::string>& parts, const std::string& file);
  void ShowPage(int page);
  void Navigate(bool forward);
  void LoadStep();
  void UpdateWindowCaption();
  void ShowStepError(const std::string& text);

  // The handlers of the form's controls.
  void panWelcome_btnSelectWizClick();
  void panWelcome_popItemClick(QAction* entry);
  void panStart_btnWizardInfoClick();
  void panStart_btnDeleteWizardClick();
  void btnNextClick();
  void btnBackClick();
  void btnCloseClick();
  void btnConfigClick();
  void timHelperTimer();
  // A key released anywhere in the window: F9 moves on when Next is enabled.
  void FormKeyUp(int key);
  void TNXSysEventsConfigChange();

  // For tests and the handlers.
  [[nodiscard]] int CurrentPage() const { return page_; }
  [[nodiscard]] int CurrentStep() const { return step_; }
  [[nodiscard]] int StepCount() const { return step_count_; }
  [[nodiscard]] const std::string& WizardName() const { return wizard_name_; }
  [[nodiscard]] const std::string& WizardFile() const { return wizard_file_; }
  [[nodiscard]] const std::vector<std::string>& MenuFiles() const { return menu_files_; }
  [[nodiscard]] const std::string& InitialCaption() const { return initial_caption_; }
  [[nodiscard]] QMenu* WizardMenu() const { return panWelcome_pop_; }
  // The menu entry at the path of captions ("Desktop", "Icons", "Tidy"), or none.
  [[nodiscard]] QAction* MenuEntry(const std::vector<std::string>& captions) const;
  // Chooses the wizard of the menu entry at that path, as a click on it does.
  bool ChooseWizard(const std::vector<std::string>& captions);
  [[nodiscard]] std::string LabelText(const char* name) const;
  [[nodiscard]] TTNX3DlgHelper* Helper() const { return helper_; }
  [[nodiscard]] TTnx3Dlg* Panel() const { return panMain_tnxDlg_; }
  [[nodiscard]] TTNXItemDescription* Description() const { return panMain_staDesc_; }
  [[nodiscard]] QPushButton* NextButton() const { return btnNext_; }
  [[nodiscard]] QPushButton* BackButton() const { return btnBack_; }
  [[nodiscard]] tnpEngine::IPlugin* Plugin() const { return objects_.Plugin.get(); }
  [[nodiscard]] bool UserInputSeen() const { return user_input_seen_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  // The page's panel and buttons, without the binder's unload.
  void SetPanels(int page);
  void HookBinderEvents();
  void FillWelcomePage();
  void FillStartPage();
  void FillEndPage();
  void ApplyCurrentPlugin();
  void NavigateStep(bool forward);
  [[nodiscard]] std::string Str(int id) const;
  template <class F>
  void Guarded(F&& f);

  TWizardWindowObjects objects_;
  std::vector<std::string> menu_files_;
  int page_ = pgWelcome;
  std::string wizard_name_;
  std::string wizard_file_;
  std::int32_t step_count_ = 0;
  std::int32_t step_ = 0;
  bool user_input_seen_ = false;
  bool apply_failed_ = false;
  bool activated_once_ = false;
  bool closed_ = false;
  std::string initial_caption_;

  QLabel* imgMain_ = nullptr;
  QWidget* panWelcome_ = nullptr;
  QLabel* panWelcome_sta1_ = nullptr;
  QPushButton* panWelcome_btnSelectWiz_ = nullptr;
  QLabel* panWelcome_sta2_ = nullptr;
  QMenu* panWelcome_pop_ = nullptr;
  QWidget* panStart_ = nullptr;
  QLabel* panStart_staWelcome_ = nullptr;
  QPushButton* panStart_btnWizardInfo_ = nullptr;
  QPushButton* panStart_btnDeleteWizard_ = nullptr;
  QWidget* panMain_ = nullptr;
  TTNXItemDescription* panMain_staDesc_ = nullptr;
  TTnx3Dlg* panMain_tnxDlg_ = nullptr;
  QLabel* panMain_LastLine_ = nullptr;
  QWidget* panEnd_ = nullptr;
  QLabel* panEnd_sta1_ = nullptr;
  QLabel* panEnd_sta2_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPushButton* btnConfig_ = nullptr;
  QPushButton* btnBack_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QTimer* timHelper_ = nullptr;
  TTNXSysEvents* sys_events_ = nullptr;
  TTNXExecuter* executer_ = nullptr;
  TTNX3DlgHelper* helper_ = nullptr;
  TTNXFormCtrl* form_ctrl_ = nullptr;
};
