// Binds one engine plugin object to one dialog panel, an optional description view, an
// optional Apply button and an optional Apply link: loads the plugin, runs its initialise event,
// builds the panel from the header, shows the element values, pushes the user's values back and
// runs the apply event, and runs the unload event.
#pragma once

#include "platform/com/com.h"
#include "runtime/Tnx3Dlg.h"
#include "typelib/tnpEngine.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPushButton>
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXUrlLabel.h"
class TTNX3DlgHelper;

using TNotifyEvent = std::function<void(TTNX3DlgHelper* sender)>;
using TErrorEvent = std::function<void(TTNX3DlgHelper* sender, const std::string& error_description)>;

// The panel kind and settings for a plugin type (types outside 1..9 keep isButton).
[[nodiscard]] ItemStyles TNXItemStyleForPluginType(std::int32_t plugin_type);

// The panel colours of a plugin with a warning text: black on orange.
inline constexpr QRgb kTNXWarningColor = 0xFF9900;

class TTNX3DlgHelper : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxListValues = 512;
  static constexpr int kMaxDescriptions = 21;

  explicit TTNX3DlgHelper(QObject* parent = nullptr);
  ~TTNX3DlgHelper() override;

  [[nodiscard]] TTnx3Dlg* Tnx3Dlg() const { return panel_; }
  void SetTnx3Dlg(TTnx3Dlg* panel);
  [[nodiscard]] TTNXItemDescription* TnxDescription() const { return description_; }
  void SetTnxDescription(TTNXItemDescription* view) { description_ = view; }
  [[nodiscard]] QPushButton* ApplyButton() const { return apply_button_; }
  void SetApplyButton(QPushButton* button);
  [[nodiscard]] TTNXUrlLabel* ApplyURLLabel() const { return apply_label_; }
  void SetApplyURLLabel(TTNXUrlLabel* label);

  TNotifyEvent OnBeforeLoad, OnAfterLoad;
  TErrorEvent OnLoadError;
  TNotifyEvent OnBeforeApply, OnAfterApply;
  TErrorEvent OnApplyError;
  TNotifyEvent OnBeforeUnload, OnAfterUnload;
  TNotifyEvent OnAfterDataChange;
  TNotifyEvent OnAfterUserInput;

  // The engine's plugin object; the host assigns it when its window is created.
  platform::com::ComPtr<tnpEngine::IPlugin> BoundPlugin;

  // Shows the plugin file in the panel; failures become the error display and OnLoadError.
  void Load(const std::string& file_name);
  // Runs the unload event and empties the display; failures reach the caller.
  void Unload();
  // Applies the user's values with element number 0.
  void DoApply();
  void Apply(int element);

  void DisplayNoPlugin();
  void DisplayPluginErr(const std::string& text);
  void DisplayPluginEnabled(bool enabled);
  void DisplayPluginDangerous(bool dangerous);
  void RefreshDataInUIFromPlugin();

  [[nodiscard]] bool PluginReady() const { return plugin_ready_; }
  // Element values 1..512 of a list plugin as last read, empty values included.
  [[nodiscard]] const std::vector<std::string>& ListValues() const { return list_values_; }
  // True while a call into the plugin runs; a load, unload or apply asked for meanwhile (from a
  // timer pumped by a box inside the event) waits until the plugin is idle.
  [[nodiscard]] bool Busy() const { return busy_ > 0; }

  // The panel's element event.
  void Tnx3Dlg_DataChange(QObject* sender, std::uint32_t item_index, ItemStyles item_style,
                          const platform::com::Variant& data);

 private:
  struct BusyScope;
  void DoLoad(const std::string& file_name);
  void DoUnload();
  void DoApplyNow(int element);
  void Postpone(std::function<void()> work);
  void RunPostponed();
  void SetApplyEnabled(bool enabled);
  [[nodiscard]] std::int32_t ListPositionOfSelection() const;

  QPointer<TTnx3Dlg> panel_;
  QPointer<TTNXItemDescription> description_;
  QPointer<QPushButton> apply_button_;
  QPointer<TTNXUrlLabel> apply_label_;
  std::vector<std::string> list_values_;
  bool plugin_ready_ = false;
  bool unloading_ = false;
  int busy_ = 0;
  std::vector<std::function<void()>> postponed_;
  QMetaObject::Connection apply_button_connection_;
};
