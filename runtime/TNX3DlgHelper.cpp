#include "runtime/TNX3DlgHelper.h"

#include "platform/debug.h"
#include "platform/text.h"
#include "runtime/TNXItemDescription.h"
#include "runtime/TNXUrlLabel.h"
#include "runtime/tnpRuntime_Strings.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using platform::com::Variant;
using namespace tnpEngine;

namespace {

std::string value_text(const Variant& v) {
  if (v.is_empty() || v.is_null()) return {};
  return platform::com::to_string(v);
}

bool value_flag(const Variant& v) {
  if (v.is_empty() || v.is_null()) return false;
  return platform::com::to_bool(v);
}

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

struct TTNX3DlgHelper::BusyScope {
  explicit BusyScope(TTNX3DlgHelper* h) : helper(h) { ++helper->busy_; }
  ~BusyScope() {
    if (--helper->busy_ == 0 && !helper->postponed_.empty())
      QTimer::singleShot(0, helper, [h = helper] { h->RunPostponed(); });
  }
  TTNX3DlgHelper* helper;
};

ItemStyles TNXItemStyleForPluginType(std::int32_t plugin_type) {
  switch (plugin_type) {
    case ptypeEditAll: return isEditBox;
    case ptypeEditNumber: return isIntEditBox;
    case ptypeEditFile: return isFileEditBox;
    case ptypeEditFolder: return isPathEditBox;
    case ptypeButton: return isButton;
    case ptypeCheckbox: return isCheckBox;
    case ptypeRadioButton: return isRadioGroup;
    case ptypeListbox: return isListBox;
    case ptypeCheckedListbox: return isCheckListBox;
    default: return isButton;
  }
}

TTNX3DlgHelper::TTNX3DlgHelper(QObject* parent) : QObject(parent) { setObjectName("TNX3DlgHelper"); }

TTNX3DlgHelper::~TTNX3DlgHelper() {
  if (panel_) panel_->OnDataChange = nullptr;
  if (apply_label_) apply_label_->OnClick = nullptr;
  BoundPlugin.reset();
}

void TTNX3DlgHelper::SetTnx3Dlg(TTnx3Dlg* panel) {
  panel_ = panel;
  if (!panel) return;
  panel->resize(392, 182);
  panel->SetEditWidth(220);
  panel->SetItemSpacing(31);
  panel->SetListBoxSorted(true);
  panel->OnDataChange = [this](QObject* sender, std::uint32_t index, ItemStyles style, const Variant& data) {
    Tnx3Dlg_DataChange(sender, index, style, data);
  };
}

void TTNX3DlgHelper::SetApplyButton(QPushButton* button) {
  if (apply_button_connection_) disconnect(apply_button_connection_);
  apply_button_ = button;
  if (!button) return;
  apply_button_connection_ = connect(button, &QPushButton::clicked, this, [this] {
    if (BoundPlugin) DoApply();
  });
}

void TTNX3DlgHelper::SetApplyURLLabel(TTNXUrlLabel* label) {
  if (apply_label_) apply_label_->OnClick = nullptr;
  apply_label_ = label;
  if (!label) return;
  label->OnClick = [this](TTNXUrlLabel*, bool& handled) {
    if (BoundPlugin) DoApply();
    handled = true;  // the label's caption is a command here, not a link
  };
}

void TTNX3DlgHelper::SetApplyEnabled(bool enabled) {
  if (apply_button_) apply_button_->setEnabled(enabled);
  if (apply_label_) apply_label_->SetEnabled(enabled);
}

// ---- postponing ---------------------------------------------------------------------------------

void TTNX3DlgHelper::Postpone(std::function<void()> work) {
  platform::debug_output("TTNX3DlgHelper: the plugin is busy; the request waits until it is idle");
  postponed_.push_back(std::move(work));
}

void TTNX3DlgHelper::RunPostponed() {
  while (!Busy() && !postponed_.empty()) {
    std::function<void()> work = std::move(postponed_.front());
    postponed_.erase(postponed_.begin());
    try {
      work();
    } catch (const std::exception& e) {
      // No caller is left to take it: show it as the application's handler would.
      platform::debug_output(std::string("TTNX3DlgHelper: postponed request failed: ") + e.what());
      DisplayPluginErr(e.what());
    }
  }
}

// ---- load, unload, apply ----------------------------------------------------------------------

void TTNX3DlgHelper::Load(const std::string& file_name) {
  if (Busy()) {
    Postpone([this, file_name] { Load(file_name); });
    return;
  }
  DoLoad(file_name);
}

void TTNX3DlgHelper::DoLoad(const std::string& file_name) {
  plugin_ready_ = false;
  if (!panel_ || !BoundPlugin) throw std::logic_error("TTNX3DlgHelper: no panel or no plugin object bound");
  try {
    if (platform::to_upper(file_name) == platform::to_upper(BoundPlugin->FileName()) && !BoundPlugin->Error()) return;
    if (OnBeforeLoad) OnBeforeLoad(this);
    DoUnload();
    DisplayNoPlugin();
    {
      BusyScope busy(this);
      BoundPlugin->Load(file_name);
    }
    panel_->SetItemStyle(isButton);
    std::string description;
    for (int n = 1; n <= kMaxDescriptions; ++n) {
      const std::string part = BoundPlugin->Description(n);
      if (part.empty()) break;
      description += part + "\r\n\r\n";
    }
    if (description_) description_->SetText(trimmed(description));
    panel_->SetCaption(" " + BoundPlugin->Name() + " ");
    DisplayPluginDangerous(!BoundPlugin->WarningMessage().empty());
    {
      BusyScope busy(this);
      (void)BoundPlugin->Exec(pexecInit, Variant::null(), Variant::null());
    }
    std::vector<std::string> captions;
    for (int n = 1; n <= 5; ++n) captions.push_back(BoundPlugin->ElementText(n));
    panel_->SetItemCaptions(captions);
    const std::int32_t type = BoundPlugin->PluginType();
    panel_->SetItemStyle(TNXItemStyleForPluginType(type));
    switch (type) {
      case ptypeEditFile: {
        std::vector<std::string> filters;
        for (int n = 1; n <= 5; ++n) filters.push_back(BoundPlugin->Data(n));
        panel_->SetFileFilter(filters);
        break;
      }
      case ptypeButton:
        panel_->SetButtonWidth(369);
        break;
      case ptypeListbox:
        panel_->SetButtonWidth(115);
        panel_->ClearListBox();
        break;
      case ptypeCheckedListbox:
        panel_->ClearListBox();
        break;
      default:
        break;
    }
    panel_->SetItemCount(BoundPlugin->Count());
    panel_->SetItemsVisible(true);
    DisplayPluginEnabled(!BoundPlugin->Disabled());
    RefreshDataInUIFromPlugin();
    if (type == ptypeButton || type == ptypeListbox) SetApplyEnabled(false);
    plugin_ready_ = true;
    if (OnAfterLoad) OnAfterLoad(this);
  } catch (const std::exception& e) {
    const std::string message = e.what();
    DisplayNoPlugin();
    panel_->SetItemsVisible(false);
    SetApplyEnabled(false);
    if (description_) description_->SetText(message);
    if (OnLoadError) OnLoadError(this, message);
  }
}

void TTNX3DlgHelper::Unload() {
  if (Busy()) {
    Postpone([this] { Unload(); });
    return;
  }
  DoUnload();
}

void TTNX3DlgHelper::DoUnload() {
  if (!panel_ || !BoundPlugin) throw std::logic_error("TTNX3DlgHelper: no panel or no plugin object bound");
  if (OnBeforeUnload) OnBeforeUnload(this);
  plugin_ready_ = false;
  unloading_ = true;
  try {
    BusyScope busy(this);
    if (!BoundPlugin->FileName().empty() && !BoundPlugin->Error())
      (void)BoundPlugin->Exec(pexecUnload, Variant(), Variant());
    BoundPlugin->Reset();
  } catch (...) {
    unloading_ = false;
    throw;
  }
  unloading_ = false;
  DisplayNoPlugin();
  if (OnAfterUnload) OnAfterUnload(this);
}

void TTNX3DlgHelper::DoApply() { Apply(0); }

void TTNX3DlgHelper::Apply(int element) {
  if (Busy()) {
    // The plugin refuses a nested apply; a click inside a running event is dropped.
    platform::debug_output("TTNX3DlgHelper: apply ignored, the plugin is busy");
    return;
  }
  DoApplyNow(element);
}

std::int32_t TTNX3DlgHelper::ListPositionOfSelection() const {
  return panel_->GetListBoxSelectedPosition();
}

void TTNX3DlgHelper::DoApplyNow(int element) {
  if (!panel_ || !BoundPlugin) throw std::logic_error("TTNX3DlgHelper: no panel or no plugin object bound");
  plugin_ready_ = false;
  if (OnBeforeApply) OnBeforeApply(this);
  const std::int32_t type = BoundPlugin->PluginType();
  std::int32_t r = 0;
  switch (type) {
    case ptypeCheckbox:
    case ptypeRadioButton:
      for (int n = 1; n <= 5; ++n) BoundPlugin->SetUIElement(n, Variant::from_bool(value_flag(panel_->GetData(n))));
      break;
    case ptypeListbox:
      r = ListPositionOfSelection();
      break;
    case ptypeCheckedListbox:
      // Each row stands for the element position it was read from, so equal texts stay apart.
      for (int row = 0; row < panel_->GetListBoxCount(); ++row) {
        const int position = panel_->GetListBoxItemPosition(row);
        if (position >= 1 && position <= kMaxListValues)
          BoundPlugin->SetUIElementEx(position, Variant::from_bool(panel_->GetListBoxItemChecked(row)));
      }
      r = ListPositionOfSelection();
      break;
    default:
      for (int n = 1; n <= 5; ++n) BoundPlugin->SetUIElement(n, Variant::from_string(value_text(panel_->GetData(n))));
      break;
  }
  BoundPlugin->UIElementsDirtyClear();
  try {
    {
      BusyScope busy(this);
      (void)BoundPlugin->Exec(pexecApply, Variant::from_i4(element), Variant::from_i4(r));
    }
    if (BoundPlugin->UIElementsDirty()) RefreshDataInUIFromPlugin();
    if (OnAfterApply) OnAfterApply(this);
    plugin_ready_ = true;
  } catch (const std::exception& e) {
    const std::string message = e.what();
    DisplayPluginErr(message);
    if (OnApplyError) OnApplyError(this, message);
  }
}

// ---- display ----------------------------------------------------------------------------------

void TTNX3DlgHelper::RefreshDataInUIFromPlugin() {
  if (!panel_ || !BoundPlugin) return;
  const std::int32_t type = BoundPlugin->PluginType();
  if (type == ptypeListbox || type == ptypeCheckedListbox) {
    panel_->ClearListBox();
    list_values_.clear();
    for (int p = 1; p <= kMaxListValues; ++p) {
      const std::string v = value_text(BoundPlugin->GetUIElement(p));
      list_values_.push_back(v);
      if (v.empty()) continue;
      std::string flag = "0";
      if (type == ptypeCheckedListbox) {
        const Variant ex = BoundPlugin->GetUIElementEx(p);
        const bool checked = (ex.type() == platform::com::VarType::Bool && ex.as_bool()) ||
                             (ex.type() == platform::com::VarType::String && ex.as_string() == "1");
        flag = checked ? "1" : "0";
      }
      panel_->AddListBoxItem(flag + v, p);
    }
    return;
  }
  for (int n = 1; n <= 5; ++n) panel_->SetData(n, BoundPlugin->GetUIElement(n), false);
}

void TTNX3DlgHelper::DisplayNoPlugin() {
  plugin_ready_ = false;
  if (panel_) {
    panel_->SetCaption(tnpRuntimeStr(rsNoPluginLoaded));
    panel_->SetItemsVisible(false);
    DisplayPluginDangerous(false);
  }
  if (description_) description_->SetText("");
  SetApplyEnabled(false);
}

void TTNX3DlgHelper::DisplayPluginErr(const std::string& text) {
  if (panel_) panel_->SetItemsVisible(false);
  SetApplyEnabled(false);
  if (description_) description_->SetText(text);
}

void TTNX3DlgHelper::DisplayPluginEnabled(bool enabled) {
  if (!panel_) return;
  if (enabled) {
    panel_->SetEnabled(true);
    SetApplyEnabled(true);
    return;
  }
  panel_->SetEnabled(false);
  panel_->SetCaption(panel_->Caption() + tnpRuntimeStr(rsPluginDisabled));
  plugin_ready_ = false;
  SetApplyEnabled(false);
}

void TTNX3DlgHelper::DisplayPluginDangerous(bool dangerous) {
  if (!panel_) return;
  const QPalette system = QApplication::palette();
  if (dangerous) {
    panel_->SetFontColor(Qt::black);
    panel_->SetColor(QColor(kTNXWarningColor));
  } else {
    panel_->SetFontColor(system.color(QPalette::WindowText));
    panel_->SetColor(system.color(QPalette::Button));
  }
}

void TTNX3DlgHelper::Tnx3Dlg_DataChange(QObject*, std::uint32_t item_index, ItemStyles, const Variant&) {
  if (!BoundPlugin || unloading_) return;
  std::int32_t type = 0;
  try {
    type = BoundPlugin->PluginType();
  } catch (const std::exception& e) {
    platform::debug_output(std::string("TTNX3DlgHelper: ") + e.what());
    return;
  }
  if (type == ptypeButton || type == ptypeListbox) {
    Apply(static_cast<int>(item_index));
    return;
  }
  if (OnAfterDataChange) OnAfterDataChange(this);
  if (plugin_ready_ && OnAfterUserInput) OnAfterUserInput(this);
}
