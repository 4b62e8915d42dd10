// The script object "nqset": every function a plugin script calls, and the one protocol that
// every change passes (refused outside the apply event, the safe-mode question, the logfile
// ACTION line, the change itself, then the record line).
#pragma once

#include "engine/CommonPluginValues.h"
#include "engine/FileFunctions.h"
#include "engine/RegistryFunctions.h"
#include "platform/com/object.h"
#include "typelib/tnpEngine_server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The small members that need no helper of their own.
class TInnerPlugin_Misc {
 public:
  explicit TInnerPlugin_Misc(TCommonPluginValues& Values) : values_(Values) {}
  [[nodiscard]] std::int32_t GetWinVer();
  [[nodiscard]] static std::string GetWinDir();
  [[nodiscard]] static std::string GetWinSysDir();
  static void IndicateSettingChange();
  void Message(int Kind, const std::string& Text);  // 0 information, 1 warning, 2 error
  void DebugMsg(const std::string& Text);

 private:
  TCommonPluginValues& values_;
  std::int32_t runningOS_ = -1;
};

// The safe-mode question's view of an action text: control characters a plugin put into it are
// shown as <CR>, <LF>, <TAB> or <#xx>, so a value cannot hide behind line breaks; the loaded-hive
// note keeps its own line.
[[nodiscard]] std::string tnpVisibleActionText(const std::string& ActionText);

class TInnerPlugin : public platform::com::Object<tnpEngine::IInnerPluginImpl> {
 public:
  TInnerPlugin() = default;

  // Attaches the plugin's shared values (not owned) and creates the helpers; once, right after
  // creation.
  void SetValues(TCommonPluginValues& Values);

  void LoadUserHive(const std::string& FileName);
  [[nodiscard]] bool UnloadUserHive();
  void LoadMachineHives(const std::string& SoftwareFileName, const std::string& SystemFileName);
  [[nodiscard]] bool UnloadMachineHives();

  platform::com::Variant RegReadValue(const std::string& RegPath) override;
  bool RegWriteValue(const std::string& Path, const platform::com::Variant& Value,
                     tnpEngine::RegValueTypeEnum RegTyp) override;
  bool RegPathExists(const std::string& RegPath) override;
  bool RegDeleteValue(const std::string& RegPath) override;
  bool RegDeletePath(const std::string& RegPath) override;
  platform::com::Variant IniReadValue(const std::string& FileName, const std::string& Section,
                                      const std::string& ValName) override;
  bool IniWriteValue(const std::string& FileName, const std::string& Section, const std::string& ValName,
                     const platform::com::Variant& Val) override;
  void Restart() override;
  void Disable() override;
  bool FileExists(const std::string& FilePathName) override;
  bool FileCopy(const std::string& SourceFilePathName, const std::string& DestFilePathName) override;
  bool FileDelete(const std::string& FilePathName) override;
  bool FileRename(const std::string& OldFilePathName, const std::string& NewFilePathName) override;
  bool FileSetAttribute(const std::string& FilePathName, const std::string& FileAttribute) override;
  std::string GetWinDir() override;
  std::string GetWinSysDir() override;
  platform::com::Variant GetUIElement(std::int32_t ElementIdx) override;
  void SetUIElement(std::int32_t ElementIdx, const platform::com::Variant& Val) override;
  void DebugMsg(const std::string& Text) override;
  void DataInvalid(const std::string& InvalidText) override;
  std::int32_t RegEnumPaths(const std::string& RegPath) override;
  std::int32_t RegEnumValues(const std::string& RegPath) override;
  std::string RegEnumElement(std::int32_t Idx) override;
  void MsgInformation(const std::string& Text) override;
  void MsgWarning(const std::string& Text) override;
  void MsgError(const std::string& Text) override;
  std::int32_t GetWinVer() override;
  bool GetModeRecord() override;
  bool GetModeRemote() override;
  platform::com::Variant InputWindow(const std::string& Text, const std::string& DefaultValue,
                                     tnpEngine::InputWindowTypeEnum InputWindowTyp) override;
  void Logoff() override;
  std::int32_t GetUIElementsCount() override;
  bool FileBackup(const std::string& FilePathName) override;
  platform::com::Variant FolderCreate(const std::string& Path) override;
  platform::com::Variant FolderDelete(const std::string& Path) override;
  bool FolderExists(const std::string& Path) override;
  std::int32_t FileEnum(const std::string& PathAndPattern) override;
  std::string FileEnumElement(std::int32_t Idx) override;
  std::int32_t FolderEnum(const std::string& Path) override;
  std::string FolderEnumElement(std::int32_t Idx) override;
  bool RegValueExists(const std::string& RegPath) override;
  tnpEngine::RegValueTypeEnum RegValueType(const std::string& RegPath) override;
  std::int32_t TxtOpen(const std::string& FileName) override;
  bool TxtClose() override;
  bool TxtSave() override;
  bool TxtSaveAs(const std::string& NewFileName) override;
  std::int32_t TxtGetLineCount() override;
  std::string TxtGetLine(std::int32_t LineNumber) override;
  bool TxtSetLine(std::int32_t LineNumber, const std::string& NewContent) override;
  std::int32_t TxtFindLine(const std::string& SearchFor, bool MatchCase) override;
  bool TxtInsertLine(std::int32_t LineNumber, const std::string& NewContent) override;
  bool TxtDeleteLine(std::int32_t LineNumber) override;
  void IndicateSettingChange() override;
  platform::com::Variant GetUIElementEx(std::int32_t ElementIdx) override;
  void SetUIElementEx(std::int32_t ElementIdx, const platform::com::Variant& Val) override;

 private:
  TCommonPluginValues& Values() const;
  // The change protocol around one change.
  void Change(const std::function<void()>& Describe, const std::function<void()>& Perform);

  TCommonPluginValues* values_ = nullptr;
  std::unique_ptr<TInnerPlugin_Registry> registry_;
  std::unique_ptr<TInnerPlugin_INI> ini_;
  std::unique_ptr<TInnerPlugin_File> file_;
  std::unique_ptr<TInnerPlugin_Folder> folder_;
  std::unique_ptr<TInnerPlugin_TxtFile> txtFile_;
  std::unique_ptr<TInnerPlugin_Misc> misc_;
};
