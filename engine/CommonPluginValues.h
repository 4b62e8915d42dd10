// The state that a plugin object shares with its script object and the script object's helpers.
#pragma once

#include "common/TarnixOSVersion.h"
#include "engine/RecordMode.h"
#include "engine/SimpleLogfile.h"
#include "platform/com/variant.h"
#include "typelib/tnpSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TCommonPluginValues {
 public:
  static constexpr int kElementCount = 512;

  // Keeps the plugin's options; creates the logfile object, the record buffer and the OS version;
  // reads BasePath, RegistryBasePath and RunningOS; then Reset. Raises when the running Windows
  // cannot be determined.
  explicit TCommonPluginValues(platform::com::ComPtr<tnpSettings::IGlobalOptions> Options);
  TCommonPluginValues(const TCommonPluginValues&) = delete;
  TCommonPluginValues& operator=(const TCommonPluginValues&) = delete;

  platform::com::ComPtr<tnpSettings::IGlobalOptions> GlobalOptions;  // asked anew at every read
  platform::com::ComPtr<tnpEngine::ISimpleLogfile> Logfile;
  TRecordREGFile RecordFile;  // its recording flag is record mode
  TTarnixOSVersion OSVersion;
  bool Disabled = false;
  bool Error = false;
  std::string PluginMessage;
  bool ApplyAllowed = false;
  std::int32_t Count = -1;
  std::string FileName;
  std::string ActionText;
  std::string RecordKey;
  std::string RecordValueName;
  std::string RecordData;
  std::int32_t RecordKind = 0;  // 0 write value, 1 delete value, 2 delete key
  std::string BackupDir;
  std::string BasePath;
  std::string RegistryBasePath;
  std::int32_t RunningOS = 0;
  bool UIElementsDirty = false;
  bool RegLoadUser = false;
  bool RegLoadMachine = false;
  bool RestartRequired = false;
  bool LogoffRequired = false;
  bool RegUserChanged = false;
  bool RegMachineChanged = false;

  // Flags, the change in progress and elements 1..5 back to their load state; BackupDir read
  // again. Record mode, the restart, log-off and hive flags and elements 6..512 stay.
  void Reset();

  // Index 1..512; a copy of the stored value.
  [[nodiscard]] platform::com::Variant GetUIElement(int Index) const;
  [[nodiscard]] platform::com::Variant GetUIElementEx(int Index) const;
  // Index 1..512; stores a copy of the value and marks the elements dirty.
  void SetUIElement(int Index, const platform::com::Variant& Value);
  void SetUIElementEx(int Index, const platform::com::Variant& Value);
  void ClearDirty() { UIElementsDirty = false; }
  // Element values and extended element values 6..512 := empty.
  void ClearListElements();

  void SetDisabled() { Disabled = true; }
  void SetError() { Error = true; }
  void SetRestartRequired() { RestartRequired = true; }
  void SetLogoffRequired() { LogoffRequired = true; }

 private:
  using Elements = std::array<platform::com::Variant, kElementCount>;
  static std::size_t Slot(int Index, int MessageEntry);

  Elements uiElements_;
  Elements uiElementsEx_;
};
