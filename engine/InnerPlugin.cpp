#include "engine/InnerPlugin.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "engine/InputWindow.h"
#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/bus.h"
#include "platform/system.h"
#include "platform/ui/message_box.h"
#include "script/user_wait.h"

#include <cstdio>

using platform::com::Variant;

namespace {

constexpr const char* kCrLfCrLf = "\r\n\r\n";

}  // namespace

std::string tnpVisibleActionText(const std::string& ActionText) {
  std::string text = ActionText;
  std::string note;
  const std::string hiveNote = "\r\n" + tnpEngineText(esActLoadedHiveNote);
  if (text.size() >= hiveNote.size() && text.compare(text.size() - hiveNote.size(), hiveNote.size(), hiveNote) == 0) {
    note = hiveNote;
    text.resize(text.size() - hiveNote.size());
  }
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') out += "<CR>";
    else if (c == '\n') out += "<LF>";
    else if (c == '\t') out += "<TAB>";
    else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<#%02X>", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + note;
}

// ---- TInnerPlugin_Misc --------------------------------------------------------------------

std::int32_t TInnerPlugin_Misc::GetWinVer() {
  if (runningOS_ == -1) {
    if (values_.RunningOS == 0) throw ETarnixException(tnpEngineText(esWinVerUnknown));
    runningOS_ = values_.RunningOS;
  }
  return runningOS_;
}

std::string TInnerPlugin_Misc::GetWinDir() {
  const std::string dir = platform::windows_directory();
  if (dir.empty()) throw ETarnixException::CreateFmt(tnpEngineText(esWinApiFailed), {"GetWinDir"});
  return dir + "\\";
}

std::string TInnerPlugin_Misc::GetWinSysDir() {
  const std::string dir = platform::system_directory();
  if (dir.empty()) throw ETarnixException::CreateFmt(tnpEngineText(esWinApiFailed), {"GetWinSysDir"});
  return dir + "\\";
}

void TInnerPlugin_Misc::IndicateSettingChange() {
  // The broadcast is a courtesy to other programs: its outcome is not the plugin's concern.
  if (auto bus = platform::MessageBus::open()) (void)bus->broadcast(platform::kWmWinIniChange, 0, 0);
}

void TInnerPlugin_Misc::Message(int Kind, const std::string& Text) {
  if (!values_.GlobalOptions->AllowMessages()) return;
  platform::ui::BoxRequest request;
  request.owner = platform::ui::active_window();
  request.text = Text;
  request.buttons = platform::ui::BoxButtons::Ok;
  switch (Kind) {
    case 0:
      request.caption = "Information";
      request.icon = platform::ui::BoxIcon::Information;
      break;
    case 1:
      request.caption = "Warning";
      request.icon = platform::ui::BoxIcon::Warning;
      break;
    default:
      request.caption = "Error";
      request.icon = platform::ui::BoxIcon::Error;
      break;
  }
  // The box waits for the user: that time is not the script's (its time-out).
  script::UserWait wait;
  (void)platform::ui::message_box(request);
}

void TInnerPlugin_Misc::DebugMsg(const std::string& Text) {
  if (!values_.GlobalOptions->AllowDebugMessages()) return;
  platform::ui::BoxRequest request;
  request.owner = platform::ui::active_window();
  request.caption = "Information";
  request.text = tnpEngineInsertParams(tnpEngineText(esDebugMessage) + kCrLfCrLf + "%1", {Text});
  request.icon = platform::ui::BoxIcon::Information;
  // The box waits for the user: that time is not the script's (its time-out).
  script::UserWait wait;
  (void)platform::ui::message_box(request);
}

// ---- TInnerPlugin -------------------------------------------------------------------------

void TInnerPlugin::SetValues(TCommonPluginValues& Values) {
  values_ = &Values;
  registry_ = std::make_unique<TInnerPlugin_Registry>(Values);
  ini_ = std::make_unique<TInnerPlugin_INI>(Values);
  file_ = std::make_unique<TInnerPlugin_File>(Values);
  folder_ = std::make_unique<TInnerPlugin_Folder>(Values);
  txtFile_ = std::make_unique<TInnerPlugin_TxtFile>(Values);
  misc_ = std::make_unique<TInnerPlugin_Misc>(Values);
}

TCommonPluginValues& TInnerPlugin::Values() const {
  if (!values_) throw ETarnixException("The script object has no plugin values attached");
  return *values_;
}

void TInnerPlugin::Change(const std::function<void()>& Describe, const std::function<void()>& Perform) {
  TCommonPluginValues& v = Values();
  if (!v.ApplyAllowed) throw ETarnixException(tnpEngineText(esChangesNotAllowed));
  // A pending entry of an earlier change (described while record mode was off, or one that
  // failed) must never be recorded with this one.
  v.RecordKey.clear();
  v.RecordValueName.clear();
  v.RecordData.clear();
  v.RecordKind = 0;

  tnpSettings::IGlobalOptions& options = *v.GlobalOptions;
  const bool needed = options.SafeMode() || options.LogfileLevel() > 1 || v.RecordFile.Recording();
  if (!needed) {
    Perform();
    return;
  }
  Describe();
  if (options.SafeMode()) {
    const std::string question = tnpEngineText(esConfirmIntro) + kCrLfCrLf +
                                 tnpEngineInsertParams(tnpEngineText(esConfirmAction),
                                                       {tnpVisibleActionText(v.ActionText)}) +
                                 kCrLfCrLf + tnpEngineText(esConfirmQuestion);
    if (!NQ_AskYesNo(question))
      throw ETarnixException::CreateFmt(tnpEngineText(esActionDisallowed), {v.ActionText});
  }
  if (options.LogfileLevel() > 1) v.Logfile->AddAction(v.ActionText);
  Perform();
  // Recorded only once the change was made, so the record file never claims a change that failed.
  TRecordREGFile& record = v.RecordFile;
  if (record.Recording()) {
    if (v.RecordKey.empty()) record.AddWarning(v.ActionText);
    else if (v.RecordKind == 1) record.AddValueDelete(v.RecordKey, v.RecordValueName, v.ActionText);
    else if (v.RecordKind == 2) record.AddKeyDelete(v.RecordKey, v.ActionText);
    else record.AddValueWrite(v.RecordKey, v.RecordValueName, v.RecordData, v.ActionText);
  }
  v.RecordKey.clear();
  v.RecordValueName.clear();
  v.RecordData.clear();
  v.RecordKind = 0;
}

void TInnerPlugin::LoadUserHive(const std::string& FileName) { registry_->LoadUserHive(FileName); }
bool TInnerPlugin::UnloadUserHive() { return registry_->UnloadUserHive(); }
void TInnerPlugin::LoadMachineHives(const std::string& SoftwareFileName, const std::string& SystemFileName) {
  registry_->LoadMachineHives(SoftwareFileName, SystemFileName);
}
bool TInnerPlugin::UnloadMachineHives() { return registry_->UnloadMachineHives(); }

// Registry

Variant TInnerPlugin::RegReadValue(const std::string& RegPath) {
  Values();
  return registry_->ReadValue(RegPath);
}

bool TInnerPlugin::RegWriteValue(const std::string& Path, const Variant& Value, tnpEngine::RegValueTypeEnum RegTyp) {
  const Variant value = Value.deref();
  Change([&] { registry_->DescribeWriteValue(Path, value, RegTyp); },
         [&] { registry_->WriteValue(Path, value, RegTyp); });
  return true;
}

bool TInnerPlugin::RegPathExists(const std::string& RegPath) {
  Values();
  return registry_->PathExists(RegPath);
}

bool TInnerPlugin::RegDeleteValue(const std::string& RegPath) {
  Change([&] { registry_->DescribeDeleteValue(RegPath); }, [&] { registry_->DeleteValue(RegPath); });
  return true;
}

bool TInnerPlugin::RegDeletePath(const std::string& RegPath) {
  Change([&] { registry_->DescribeDeletePath(RegPath); }, [&] { registry_->DeletePath(RegPath); });
  return true;
}

std::int32_t TInnerPlugin::RegEnumPaths(const std::string& RegPath) {
  Values();
  return registry_->EnumPaths(RegPath);
}

std::int32_t TInnerPlugin::RegEnumValues(const std::string& RegPath) {
  Values();
  return registry_->EnumValues(RegPath);
}

std::string TInnerPlugin::RegEnumElement(std::int32_t Idx) {
  Values();
  return registry_->EnumElement(Idx);
}

bool TInnerPlugin::RegValueExists(const std::string& RegPath) {
  Values();
  return registry_->ValueExists(RegPath);
}

tnpEngine::RegValueTypeEnum TInnerPlugin::RegValueType(const std::string& RegPath) {
  Values();
  return static_cast<tnpEngine::RegValueTypeEnum>(registry_->ValueType(RegPath));
}

// INI

Variant TInnerPlugin::IniReadValue(const std::string& FileName, const std::string& Section,
                                   const std::string& ValName) {
  Values();
  return ini_->ReadValue(FileName, Section, ValName);
}

bool TInnerPlugin::IniWriteValue(const std::string& FileName, const std::string& Section, const std::string& ValName,
                                 const Variant& Val) {
  const Variant value = Val.deref();
  Change([&] { ini_->DescribeWriteValue(FileName, Section, ValName, value); },
         [&] { ini_->WriteValue(FileName, Section, ValName, value); });
  return true;
}

// Files

bool TInnerPlugin::FileExists(const std::string& FilePathName) {
  Values();
  return file_->Exists(FilePathName);
}

bool TInnerPlugin::FileCopy(const std::string& SourceFilePathName, const std::string& DestFilePathName) {
  Change([&] { file_->DescribeCopy(SourceFilePathName, DestFilePathName); },
         [&] { file_->Copy(SourceFilePathName, DestFilePathName); });
  return true;
}

bool TInnerPlugin::FileDelete(const std::string& FilePathName) {
  Change([&] { file_->DescribeDelete(FilePathName); }, [&] { file_->Delete(FilePathName); });
  return true;
}

bool TInnerPlugin::FileRename(const std::string& OldFilePathName, const std::string& NewFilePathName) {
  Change([&] { file_->DescribeRename(OldFilePathName, NewFilePathName); },
         [&] { file_->Rename(OldFilePathName, NewFilePathName); });
  return true;
}

bool TInnerPlugin::FileSetAttribute(const std::string& FilePathName, const std::string& FileAttribute) {
  Change([&] { file_->DescribeSetAttribute(FilePathName, FileAttribute); },
         [&] { file_->SetAttribute(FilePathName, FileAttribute); });
  return true;
}

bool TInnerPlugin::FileBackup(const std::string& FilePathName) {
  Change([&] { file_->DescribeBackup(FilePathName); }, [&] { file_->Backup(FilePathName); });
  return true;
}

std::int32_t TInnerPlugin::FileEnum(const std::string& PathAndPattern) {
  Values();
  return file_->Enum(PathAndPattern);
}

std::string TInnerPlugin::FileEnumElement(std::int32_t Idx) {
  Values();
  return file_->EnumElement(Idx);
}

// Folders

Variant TInnerPlugin::FolderCreate(const std::string& Path) {
  Change([&] { folder_->DescribeCreate(Path); }, [&] { folder_->Create(Path); });
  return Variant::from_bool(true);
}

Variant TInnerPlugin::FolderDelete(const std::string& Path) {
  Change([&] { folder_->DescribeDelete(Path); }, [&] { folder_->Delete(Path); });
  return Variant::from_bool(true);
}

bool TInnerPlugin::FolderExists(const std::string& Path) {
  Values();
  return folder_->Exists(Path);
}

std::int32_t TInnerPlugin::FolderEnum(const std::string& Path) {
  Values();
  return folder_->Enum(Path);
}

std::string TInnerPlugin::FolderEnumElement(std::int32_t Idx) {
  Values();
  return folder_->EnumElement(Idx);
}

// Text file

std::int32_t TInnerPlugin::TxtOpen(const std::string& FileName) {
  Values();
  return txtFile_->Open(FileName);
}

bool TInnerPlugin::TxtClose() {
  Values();
  txtFile_->Close();
  return true;
}

bool TInnerPlugin::TxtSave() {
  Change([&] { txtFile_->DescribeSave(); }, [&] { txtFile_->Save(); });
  return true;
}

bool TInnerPlugin::TxtSaveAs(const std::string& NewFileName) {
  Change([&] { txtFile_->DescribeSaveAs(NewFileName); }, [&] { txtFile_->SaveAs(NewFileName); });
  return true;
}

std::int32_t TInnerPlugin::TxtGetLineCount() {
  Values();
  return txtFile_->GetLineCount();
}

std::string TInnerPlugin::TxtGetLine(std::int32_t LineNumber) {
  Values();
  return txtFile_->GetLine(LineNumber);
}

bool TInnerPlugin::TxtSetLine(std::int32_t LineNumber, const std::string& NewContent) {
  Change([&] { txtFile_->DescribeSetLine(LineNumber, NewContent); },
         [&] { txtFile_->SetLine(LineNumber, NewContent); });
  return true;
}

std::int32_t TInnerPlugin::TxtFindLine(const std::string& SearchFor, bool MatchCase) {
  Values();
  return txtFile_->FindLine(SearchFor, MatchCase);
}

bool TInnerPlugin::TxtInsertLine(std::int32_t LineNumber, const std::string& NewContent) {
  Change([&] { txtFile_->DescribeInsertLine(LineNumber, NewContent); },
         [&] { txtFile_->InsertLine(LineNumber, NewContent); });
  return true;
}

bool TInnerPlugin::TxtDeleteLine(std::int32_t LineNumber) {
  Change([&] { txtFile_->DescribeDeleteLine(LineNumber); }, [&] { txtFile_->DeleteLine(LineNumber); });
  return true;
}

// Small members

void TInnerPlugin::Restart() { Values().SetRestartRequired(); }
void TInnerPlugin::Disable() { Values().SetDisabled(); }
void TInnerPlugin::Logoff() { Values().SetLogoffRequired(); }

std::string TInnerPlugin::GetWinDir() { return TInnerPlugin_Misc::GetWinDir(); }
std::string TInnerPlugin::GetWinSysDir() { return TInnerPlugin_Misc::GetWinSysDir(); }

Variant TInnerPlugin::GetUIElement(std::int32_t ElementIdx) { return Values().GetUIElement(ElementIdx); }
void TInnerPlugin::SetUIElement(std::int32_t ElementIdx, const Variant& Val) { Values().SetUIElement(ElementIdx, Val); }
Variant TInnerPlugin::GetUIElementEx(std::int32_t ElementIdx) { return Values().GetUIElementEx(ElementIdx); }
void TInnerPlugin::SetUIElementEx(std::int32_t ElementIdx, const Variant& Val) {
  Values().SetUIElementEx(ElementIdx, Val);
}

void TInnerPlugin::DebugMsg(const std::string& Text) {
  Values();
  misc_->DebugMsg(Text);
}

void TInnerPlugin::DataInvalid(const std::string&) {
  NQ_DebugOut("WARNING: DataInvalid() function called! Will do nothing!");
}

void TInnerPlugin::MsgInformation(const std::string& Text) {
  Values();
  misc_->Message(0, Text);
}

void TInnerPlugin::MsgWarning(const std::string& Text) {
  Values();
  misc_->Message(1, Text);
}

void TInnerPlugin::MsgError(const std::string& Text) {
  Values();
  misc_->Message(2, Text);
}

std::int32_t TInnerPlugin::GetWinVer() {
  Values();
  return misc_->GetWinVer();
}

bool TInnerPlugin::GetModeRecord() { return Values().RecordFile.Recording(); }
bool TInnerPlugin::GetModeRemote() { return false; }
std::int32_t TInnerPlugin::GetUIElementsCount() { return Values().Count; }

Variant TInnerPlugin::InputWindow(const std::string& Text, const std::string& DefaultValue,
                                  tnpEngine::InputWindowTypeEnum) {
  if (auto answer = tnpShowInputWindow(Text, DefaultValue)) return Variant::from_string(std::move(*answer));
  return {};
}

void TInnerPlugin::IndicateSettingChange() { TInnerPlugin_Misc::IndicateSettingChange(); }
