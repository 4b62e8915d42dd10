#include "info/StatisticsWindowUnit.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "info/InfoForms.h"
#include "info/tnpInfo_Strings.h"
#include "platform/ui/localizer.h"
#include "platform/ui/message_box.h"
#include "runtime/TNXFormCtrl.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

TStatisticsWindow::TStatisticsWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("StatisticsWindow");
  setWindowTitle("Statistics - $appname1");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
  resize(420, 470);

  auto* layout = new QVBoxLayout(this);
  trv_main_ = new QTreeWidget(this);
  trv_main_->setObjectName("trvMain");
  trv_main_->setHeaderHidden(true);
  trv_main_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trv_main_->setMouseTracking(true);  // hot tracking
  trv_main_->setSelectionBehavior(QAbstractItemView::SelectRows);
  trv_main_->setAllColumnsShowFocus(true);
  trv_main_->setIndentation(18);
  root_node_ = new QTreeWidgetItem(trv_main_, QStringList{"Statistics"});
  layout->addWidget(trv_main_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_cancel_ = new QPushButton("&Close", this);
  btn_cancel_->setObjectName("btnCancel");
  btn_cancel_->setDefault(true);
  btn_cancel_->setAutoDefault(true);
  buttons->addWidget(btn_cancel_);
  layout->addLayout(buttons);
  connect(btn_cancel_, &QPushButton::clicked, this, &TStatisticsWindow::btnCancelClick);

  CreateOptions = [] { return tnpSettings::CoGlobalOptions::Create(); };
  CreatePlugins = [] { return tnpEngine::CoPlugins::Create(); };
  CreatePlugin = [] { return tnpEngine::CoPlugin::Create(); };
  CreateWizards = [] { return tnpEngine::CoWizards::Create(); };
  CreateWizard = [] { return tnpEngine::CoWizard::Create(); };

  platform::ui::Localizer::instance().translate_form(this, "tnpInfo");
  form_ctrl_ = info_forms::MakeFormCtrl(this, true, true);
}

void TStatisticsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !collected_) info_forms::ActivateLater(this);
}

void TStatisticsWindow::FormActivate() {
  if (collected_ || activating_) return;
  activating_ = true;
  root_node_->setText(0, QString::fromStdString(tnpInfoStr(isCollecting)));
  repaint();
  trv_main_->setUpdatesEnabled(false);
  try {
    CollectPluginStatistics();
    CollectWizardStatistics();
    const auto count = [](int n) { return std::to_string(n); };
    AddStatisticsLine(tnpInfoStr(isStatPluginsVersion), plugin_versions_.FormatVersion(true, false));
    AddStatisticsLine(tnpInfoStr(isStatWizardsVersion), wizard_versions_.FormatVersion(true, false));
    AddStatisticsLine(tnpInfoStr(isStatPluginFiles), count(plugin_files_));
    AddStatisticsLine(tnpInfoStr(isStatPluginsInUI), count(plugins_in_ui_));
    AddStatisticsLine(tnpInfoStr(isStatPluginItems), count(plugin_items_));
    AddStatisticsLine(tnpInfoStr(isStatPluginErrors), count(plugin_errors_));
    AddStatisticsLine(tnpInfoStr(isStatPluginsOSVersion), count(plugins_with_os_version_));
    AddStatisticsLine(tnpInfoStr(isStatPluginsVersionTag), count(plugins_with_version_));
    AddStatisticsLine(tnpInfoStr(isStatPluginsContactURL), count(plugins_with_contact_));
    AddStatisticsLine(tnpInfoStr(isStatPluginsCritical), count(plugins_critical_));
    AddStatisticsLine(tnpInfoStr(isStatWizardFiles), count(wizard_files_));
    AddStatisticsLine(tnpInfoStr(isStatWizardsLinked), count(wizards_linked_plugins_));
    AddStatisticsLine(tnpInfoStr(isStatWizardErrors), count(wizard_errors_));
    AddStatisticsLine(tnpInfoStr(isStatWizardsVersionTag), count(wizards_with_version_));
    AddStatisticsLine(tnpInfoStr(isStatWizardsContactURL), count(wizards_with_contact_));
    root_node_->setText(0, QString::fromStdString(tnpInfoStr(isStatistics)));
    trv_main_->expandAll();
    trv_main_->scrollToItem(trv_main_->topLevelItem(0));
    collected_ = true;
  } catch (const std::exception& e) {
    // The counts gathered so far stay; a second walk would count those files twice.
    collected_ = true;
    trv_main_->setUpdatesEnabled(true);
    activating_ = false;
    tnMBoxError(e.what());
    return;
  }
  trv_main_->setUpdatesEnabled(true);
  activating_ = false;
}

void TStatisticsWindow::CollectPluginStatistics() {
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options = CreateOptions();
  platform::com::ComPtr<tnpEngine::IPlugins> plugins = CreatePlugins();
  platform::com::ComPtr<tnpEngine::IPlugin> plugin = CreatePlugin();
  if (!options || !plugins || !plugin) throw std::runtime_error("The engine objects cannot be created.");
  // The listing gives bare names; each file is loaded by its full path in the plugin folder.
  const std::string folder = options->PluginDir();
  plugins->Read();
  plugin->set_LoadOnlyTypeInfo(true);
  const int n = plugins->Count();
  for (int i = 1; i <= n; ++i) {
    ++plugin_files_;
    try {
      plugin->Load(folder + plugins->Item(i));
      if (!plugin->OSVersion().empty()) ++plugins_with_os_version_;
      const std::string version = plugin->Version();
      if (!version.empty()) {
        ++plugins_with_version_;
        plugin_versions_.AddVersion(version);
      }
      if (!plugin->WarningMessage().empty()) ++plugins_critical_;
      if (!plugin->ContactURL().empty()) ++plugins_with_contact_;
      plugin_items_ += plugin->Count();
      for (int p = 1; p <= 5; ++p) {
        if (plugin->UIPath(p).empty()) break;
        ++plugins_in_ui_;
      }
    } catch (const std::exception&) {
      ++plugin_errors_;
    }
  }
}

void TStatisticsWindow::CollectWizardStatistics() {
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options = CreateOptions();
  platform::com::ComPtr<tnpEngine::IWizards> wizards = CreateWizards();
  platform::com::ComPtr<tnpEngine::IWizard> wizard = CreateWizard();
  if (!options || !wizards || !wizard) throw std::runtime_error("The engine objects cannot be created.");
  const std::string folder = options->WizardDir();
  wizards->Read();
  const int n = wizards->Count();
  for (int i = 1; i <= n; ++i) {
    ++wizard_files_;
    try {
      wizard->Load(folder + wizards->Item(i));
      const std::string version = wizard->Version();
      if (!version.empty()) {
        ++wizards_with_version_;
        wizard_versions_.AddVersion(version);
      }
      if (!wizard->ContactURL().empty()) ++wizards_with_contact_;
      wizards_linked_plugins_ += wizard->Count();
    } catch (const std::exception&) {
      ++wizard_errors_;
    }
  }
}

void TStatisticsWindow::AddStatisticsLine(const std::string& path, const std::string& value) {
  NQ_SplitString(path, "/", path_parts_);
  if (path_parts_.empty()) return;
  const std::string caption = path_parts_.back();
  QTreeWidgetItem* node = NQ_AddTreePath(root_node_, path_parts_);
  if (node) node->setText(0, QString::fromStdString(caption + " " + value));
}

void TStatisticsWindow::btnCancelClick() { close(); }

void TStatisticsWindow::FormDblClick() {
  platform::ui::message_box({this, windowTitle().toStdString(), font().family().toStdString(),
                             platform::ui::BoxIcon::None, platform::ui::BoxButtons::Ok});
}

void TStatisticsWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  QDialog::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) FormDblClick();
}
