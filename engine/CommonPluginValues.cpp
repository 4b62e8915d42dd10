#include "engine/CommonPluginValues.h"

#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"

using platform::com::Variant;

TCommonPluginValues::TCommonPluginValues(platform::com::ComPtr<tnpSettings::IGlobalOptions> Options)
    : GlobalOptions(std::move(Options)), Logfile(platform::com::make_object<TSimpleLogfile>()) {
  BasePath = GlobalOptions->BasePath();
  RegistryBasePath = GlobalOptions->RegistryBasePath();
  RunningOS = OSVersion.RunningOS();
  Reset();
}

void TCommonPluginValues::Reset() {
  Disabled = false;
  Error = false;
  ApplyAllowed = false;
  RegUserChanged = false;
  RegMachineChanged = false;
  UIElementsDirty = false;
  PluginMessage.clear();
  ActionText.clear();
  RecordKey.clear();
  RecordValueName.clear();
  RecordData.clear();
  FileName.clear();
  RecordKind = 0;
  Count = -1;
  BackupDir = GlobalOptions->BackupDir();
  for (std::size_t i = 0; i < 5; ++i) {
    uiElements_[i] = Variant();
    uiElementsEx_[i] = Variant();
  }
}

std::size_t TCommonPluginValues::Slot(int Index, int MessageEntry) {
  if (Index < 1 || Index > kElementCount)
    throw ETarnixException::CreateFmt(tnpEngineText(MessageEntry), {std::to_string(Index)});
  return static_cast<std::size_t>(Index) - 1;
}

Variant TCommonPluginValues::GetUIElement(int Index) const {
  return uiElements_[Slot(Index, esUIElementOutOfBounds)];
}

Variant TCommonPluginValues::GetUIElementEx(int Index) const {
  return uiElementsEx_[Slot(Index, esUIElementExOutOfBounds)];
}

// A by-reference argument stores the value it refers to, never the reference itself: the
// caller's variable does not outlive the call.
void TCommonPluginValues::SetUIElement(int Index, const Variant& Value) {
  uiElements_[Slot(Index, esUIElementOutOfBounds)] = Value.deref();
  UIElementsDirty = true;
}

void TCommonPluginValues::SetUIElementEx(int Index, const Variant& Value) {
  uiElementsEx_[Slot(Index, esUIElementExOutOfBounds)] = Value.deref();
  UIElementsDirty = true;
}

void TCommonPluginValues::ClearListElements() {
  for (std::size_t i = 5; i < uiElements_.size(); ++i) {
    uiElements_[i] = Variant();
    uiElementsEx_[i] = Variant();
  }
}
