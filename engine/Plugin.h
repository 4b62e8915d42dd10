// The engine's Plugin class: hosts one plugin file at a time, runs its script body in a private
// script control with a fresh "nqset" at every reset, runs the plugin's three events, switches
// record mode and loads registry hives of another user or another Windows installation.
#pragma once

#include "common/TarnixOSVersion.h"
#include "engine/CommonPluginValues.h"
#include "engine/PluginLoader.h"
#include "engine/ScriptHost.h"
#include "platform/com/object.h"
#include "script/script_control.h"
#include "typelib/tnpEngine_server.h"
#include "typelib/tnpSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// The script control's time-out of every plugin object made from now on, in milliseconds
// (40000 unless a test shortens it).
void SetPluginScriptTimeout(long Milliseconds);

// The two hive dialogs as the plugin object opens them; tests may put their own in place.
struct TPluginHiveDialogs {
  // The chosen user hive file; none on Cancel.
  std::function<std::optional<std::string>()> ChooseUserHive;
  // The chosen SOFTWARE and SYSTEM hive files; none on Cancel.
  std::function<std::optional<std::pair<std::string, std::string>>()> ChooseMachineHives;
};
// Replaces the dialogs (tests); empty members restore the engine's own windows.
void SetPluginHiveDialogs(TPluginHiveDialogs Dialogs);

class TPlugin : public platform::com::Object<tnpEngine::IPluginImpl> {
 public:
  // Raises 65417 when the script control cannot be made, or the creation error of the settings
  // library, whose GlobalOptions object this one makes (as when made by its class identifier).
  TPlugin();
  // With the options handed in, each asked anew at every use.
  explicit TPlugin(platform::com::ComPtr<tnpSettings::IGlobalOptions> Options);
  ~TPlugin() override;

  std::string get_FileName() override;
  bool get_LoadOnlyTypeInfo() override { return loadOnlyTypeInfo_; }
  void put_LoadOnlyTypeInfo(bool Value) override { loadOnlyTypeInfo_ = Value; }
  std::string get_Name() override { return loader_.Name; }
  void Load(const std::string& Path) override;
  void SetUIElement(std::int32_t ElementIndex, const platform::com::Variant& Value) override;
  platform::com::Variant GetUIElement(std::int32_t ElementIndex) override;
  bool get_Disabled() override;
  bool Exec(tnpEngine::PluginExecEnum What, const platform::com::Variant& Para1,
            const platform::com::Variant& Para2) override;
  tnpEngine::PluginTypeEnum get_PluginType() override;
  std::int32_t get_Count() override { return loader_.Count; }
  std::string get_Copyright() override { return loader_.Copyright; }
  std::string get_Author() override { return loader_.Author; }
  std::string Comment(std::int32_t Index) override { return loader_.GetComment(Index); }
  std::string Description(std::int32_t Index) override { return loader_.GetDescription(Index); }
  std::string ElementText(std::int32_t Index) override { return loader_.GetElementText(Index); }
  std::string Data(std::int32_t Index) override { return loader_.GetData(Index); }
  std::string get_PluginMessage() override;
  bool get_Error() override;
  void Reset() override;
  std::string get_Version() override { return loader_.Version; }
  bool get_RecordMode() override;
  void put_RecordMode(bool Value) override;
  std::string get_RecordModeBuffer() override;
  std::string get_PluginCode() override;
  std::string get_WarningMessage() override;
  void LaunchEditor() override;
  std::string get_OSVersion() override { return loader_.OSVersion; }
  std::string get_ContactURL() override { return loader_.ContactURL; }
  std::string UIPath(std::int32_t Index) override { return loader_.GetUIPath(Index); }
  void SetUIElementEx(std::int32_t ElementIndex, const platform::com::Variant& Value) override;
  platform::com::Variant GetUIElementEx(std::int32_t ElementIndex) override;
  bool get_UIElementsDirty() override;
  void UIElementsDirtyClear() override;
  bool get_AdminRightsRequired() override { return loader_.AdminRights; }
  bool get_RegLoadUser() override;
  bool get_RegLoadMachine() override;
  bool RegLoadUserStart() override;
  bool RegLoadMachineStart() override;
  bool RegLoadUserStop() override;
  bool RegLoadMachineStop() override;
  bool get_RestartRequired() override;
  bool get_LogoffRequired() override;
  bool get_RegUserChanged() override;
  bool get_RegMachineChanged() override;
  bool RegLoadUserCheckOrphan() override;
  bool RegLoadMachineCheckOrphan() override;

  // For tests and the binder's diagnostics.
  [[nodiscard]] const std::string& LastErrorMessage() const { return lastErrorMessage_; }
  [[nodiscard]] bool IsReset() const { return isReset_; }
  [[nodiscard]] bool EventRunning() const { return eventDepth_ > 0; }

 private:
  // A nested Load, Exec or reset from inside a running event (a modal box can pump a timer that
  // would unload the running plugin) is refused.
  void RefuseWhileEventRuns(std::string_view What) const;
  void ResetSteps();
  [[nodiscard]] std::string BuildScriptErrorText();
  [[nodiscard]] TCommonPluginValues& Values() const { return *values_; }

  std::unique_ptr<script::ScriptControl> scriptControl_;
  std::unique_ptr<IPluginScriptObject> scriptObject_;
  TPluginLoader loader_;
  std::unique_ptr<TCommonPluginValues> values_;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> globalOptions_;
  bool loadOnlyTypeInfo_ = false;
  bool isReset_ = false;
  bool controlClean_ = false;  // no code added or run since the control's last reset
  std::string lastErrorMessage_;
  int eventDepth_ = 0;
};
