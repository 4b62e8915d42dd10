#include "engine/Plugin.h"

#include "common/tnpTools.h"
#include "engine/HiveDialogs.h"
#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/debug.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "typelib/tnpSettings.h"

#include <QWidget>

#include <atomic>
#include <optional>
#include <mutex>

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kTwoCrLf = "\r\n\r\n";

std::string Text(int Entry) { return tnpEngineText(Entry); }

std::mutex g_lock;
TPluginHiveDialogs g_dialogs;
std::atomic<long> g_timeout{40000};

std::optional<std::string> ChooseUserHive() {
  std::function<std::optional<std::string>()> choose;
  {
    std::lock_guard lock(g_lock);
    choose = g_dialogs.ChooseUserHive;
  }
  return choose ? choose() : tnpRunUserHiveDialog();
}

std::optional<std::pair<std::string, std::string>> ChooseMachineHives() {
  std::function<std::optional<std::pair<std::string, std::string>>()> choose;
  {
    std::lock_guard lock(g_lock);
    choose = g_dialogs.ChooseMachineHives;
  }
  return choose ? choose() : tnpRunMachineHiveDialog();
}

// The apply event's parameters reach its statement only as 32-bit integers, so no text of a
// caller can become script code.
std::string ParamText(const platform::com::Variant& Para) {
  return std::to_string(platform::com::to_i4(Para.deref()));
}

// Keeps the running event's object alive and counts the nesting.
class TEventScope {
 public:
  TEventScope(TPlugin& Plugin, int& Depth) : plugin_(Plugin), depth_(Depth) {
    plugin_.add_ref();
    ++depth_;
  }
  ~TEventScope() {
    --depth_;
    plugin_.release();
  }
  TEventScope(const TEventScope&) = delete;
  TEventScope& operator=(const TEventScope&) = delete;

 private:
  TPlugin& plugin_;
  int& depth_;
};

bool IsBlankOrControl(unsigned char c) { return c <= ' '; }

}  // namespace

void SetPluginHiveDialogs(TPluginHiveDialogs Dialogs) {
  std::lock_guard lock(g_lock);
  g_dialogs = std::move(Dialogs);
}

void SetPluginScriptTimeout(long Milliseconds) { g_timeout = Milliseconds; }

TPlugin::TPlugin() : TPlugin(tnpSettings::CoGlobalOptions::Create()) {}

TPlugin::TPlugin(platform::com::ComPtr<tnpSettings::IGlobalOptions> Options) : globalOptions_(std::move(Options)) {
  values_ = std::make_unique<TCommonPluginValues>(globalOptions_);
  try {
    scriptControl_ = std::make_unique<script::ScriptControl>();
    scriptControl_->set_allow_ui(false);
    scriptControl_->set_use_safe_subset(true);
    scriptControl_->set_language("VBScript");
  } catch (const std::exception& e) {
    throw ETarnixException(tnpEngineInsertParams(Text(esScriptControlInit), {e.what()}));
  }
  ResetSteps();
  isReset_ = true;
}

TPlugin::~TPlugin() {
  // A user hive goes with the object that loaded it; computer hives stay until the user unloads
  // them.
  if (scriptObject_) {
    try {
      (void)RegLoadUserStop();
    } catch (const std::exception& e) {
      platform::debug_output(std::string("TPlugin: user hive not unloaded: ") + e.what());
    }
  }
  scriptControl_.reset();
  scriptObject_.reset();
}

void TPlugin::RefuseWhileEventRuns(std::string_view What) const {
  if (eventDepth_ > 0)
    throw ETarnixException::CreateForPluginFmt(
        Text(esPluginBusy), {std::string(What)},
        values_->FileName);
}

void TPlugin::ResetSteps() {
  if (isReset_) return;
  loader_.ResetDefaults();
  Values().Reset();
  lastErrorMessage_.clear();
  isReset_ = true;
  // After loads of headers only, the control still holds no code and an unused script object:
  // the header cache loads a whole folder through one object without rebuilding them.
  if (controlClean_) return;
  scriptControl_->set_language("VBScript");
  scriptControl_->reset();
  scriptObject_ = CreatePluginScriptObject(Values());
  scriptControl_->set_timeout(g_timeout.load());
  scriptControl_->add_object("nqset", scriptObject_->Dispatch(), true);
  controlClean_ = true;
}

void TPlugin::Reset() {
  RefuseWhileEventRuns("Reset");
  ResetSteps();
}

void TPlugin::Load(const std::string& Path) {
  RefuseWhileEventRuns("Load");
  ResetSteps();
  isReset_ = false;
  loader_.LoadOnlyTypeInfo = loadOnlyTypeInfo_;

  std::string resolved = Path;
  if (!platform::file_exists(Path) && Path.find('\\') == std::string::npos)
    resolved = globalOptions_->PluginDir() + Path;

  loader_.LoadPluginFile(resolved);
  Values().Count = loader_.Count;
  Values().FileName = resolved;
  if (loadOnlyTypeInfo_) return;

  // The body's top-level code runs here: it is guarded like an event.
  TEventScope scope(*this, eventDepth_);
  controlClean_ = false;
  try {
    if (loader_.Type == tnpEngine::ptypeListbox || loader_.Type == tnpEngine::ptypeCheckedListbox) Values().ClearListElements();
    scriptControl_->clear_error();
    scriptControl_->set_language(loader_.Language);
    scriptControl_->add_code(loader_.GetCode());
  } catch (const std::exception& e) {
    Values().SetDisabled();
    Values().SetError();
    lastErrorMessage_ = e.what();
    throw ETarnixException::CreateForPlugin(BuildScriptErrorText(), Values().FileName);
  }
}

bool TPlugin::Exec(tnpEngine::PluginExecEnum What, const platform::com::Variant& Para1,
                   const platform::com::Variant& Para2) {
  RefuseWhileEventRuns("Exec");
  TEventScope scope(*this, eventDepth_);
  controlClean_ = false;
  TCommonPluginValues& values = Values();
  values.PluginMessage.clear();

  std::string statement;
  switch (What) {
    case tnpEngine::pexecInit:
      statement = tnpEngineInsertParams("Call %1", {"Plugin_Initialize"});
      break;
    case tnpEngine::pexecUnload:
      statement = tnpEngineInsertParams("Call %1", {"Plugin_Terminate"});
      break;
    case tnpEngine::pexecApply:
      statement = tnpEngineInsertParams(
          "Call %1", {tnpEngineInsertParams("Plugin_Apply(%1,%2)", {ParamText(Para1), ParamText(Para2)})});
      values.Logfile->AddPluginApplied(values.FileName, loader_.GetUIPath(1) + "\\" + loader_.Name);
      break;
    default:
      break;
  }

  if (values.Error)
    throw ETarnixException::CreateForPluginFmt(Text(esPluginShutDown), {statement}, values.FileName);

  // The apply event's registry writes go to each hive at once, when the event ends (also when it
  // fails: what it wrote until then stays written, as with single writes).
  std::optional<platform::RegWriteBatch> batch;
  if (What == tnpEngine::pexecApply) batch.emplace();
  try {
    scriptControl_->clear_error();
    if (What == tnpEngine::pexecCheck) throw ETarnixException("Plugin_Checkdata() event no longer supported!");
    if (What == tnpEngine::pexecInit && !values.OSVersion.OSVersionCompatibleWithRunningOS(loader_.OSVersion))
      values.SetDisabled();
    if (What == tnpEngine::pexecApply && !values.Disabled) values.ApplyAllowed = true;
    if (!values.Disabled) scriptControl_->execute_statement(statement);
    if (What == tnpEngine::pexecApply) values.ApplyAllowed = false;
    if (batch) {
      const platform::RegError saved = batch->commit();
      if (saved != platform::kErrorSuccess) throw platform::Win32Error(saved, tnGetErrorString(saved));
    }
    if (What == tnpEngine::pexecInit) {
      const std::string warning = get_WarningMessage();
      if (!warning.empty() && !values.Disabled && globalOptions_->AllowWarningMessages()) {
        platform::ui::BoxRequest box;
        box.owner = platform::ui::active_window();
        if (box.owner) box.caption = box.owner->windowTitle().toStdString();
        box.text = warning;
        box.icon = platform::ui::BoxIcon::Warning;
        box.buttons = platform::ui::BoxButtons::YesNo;
        if (platform::ui::message_box(box) != platform::ui::BoxAnswer::Yes) values.SetDisabled();
      }
    }
  } catch (const std::exception& e) {
    values.ApplyAllowed = false;
    values.SetDisabled();
    values.SetError();
    lastErrorMessage_ = e.what();
    if (What == tnpEngine::pexecApply) values.Logfile->AddPluginError(values.FileName, lastErrorMessage_);
    throw ETarnixException::CreateForPlugin(BuildScriptErrorText(), values.FileName);
  }
  return What == tnpEngine::pexecInit || What == tnpEngine::pexecUnload || What == tnpEngine::pexecApply;
}

std::string TPlugin::BuildScriptErrorText() {
  const script::ScriptErrorInfo& error = scriptControl_->error();
  const std::string templ = Text(esScriptErrorTitle) + kTwoCrLf + Text(esScriptErrorLine) + kCrLf + Text(esScriptErrorSource) + kTwoCrLf +
                            Text(esScriptErrorCode) + kCrLf + Text(esScriptErrorDesc) + kTwoCrLf + Text(esScriptErrorDisabled);
  std::string source = error.text;
  if (source.empty() && error.line >= 1) {
    // A line that does not exist reads empty.
    try {
      source = loader_.GetBodyLine(error.line);
    } catch (const std::exception&) {
      source.clear();
    }
  }
  std::string description = error.description;
  if (description.empty()) description = lastErrorMessage_;
  const std::string name = loader_.Name.empty() ? "(empty)" : loader_.Name;
  std::string text = tnpEngineInsertParams(
      templ, {std::to_string(error.line + loader_.GetBodyStart()), std::to_string(error.column), source,
              std::to_string(error.number), description, name});
  // After any failure the control holds no code and no script object until the next reset.
  scriptControl_->reset();
  return text;
}

std::string TPlugin::get_FileName() { return Values().FileName; }

tnpEngine::PluginTypeEnum TPlugin::get_PluginType() { return static_cast<tnpEngine::PluginTypeEnum>(loader_.Type); }

void TPlugin::SetUIElement(std::int32_t ElementIndex, const platform::com::Variant& Value) {
  Values().SetUIElement(ElementIndex, Value);
}
platform::com::Variant TPlugin::GetUIElement(std::int32_t ElementIndex) { return Values().GetUIElement(ElementIndex); }
void TPlugin::SetUIElementEx(std::int32_t ElementIndex, const platform::com::Variant& Value) {
  Values().SetUIElementEx(ElementIndex, Value);
}
platform::com::Variant TPlugin::GetUIElementEx(std::int32_t ElementIndex) {
  return Values().GetUIElementEx(ElementIndex);
}
bool TPlugin::get_UIElementsDirty() { return Values().UIElementsDirty; }
void TPlugin::UIElementsDirtyClear() { Values().ClearDirty(); }

bool TPlugin::get_Disabled() { return Values().Disabled; }
bool TPlugin::get_Error() { return Values().Error; }
std::string TPlugin::get_PluginMessage() { return Values().PluginMessage; }
bool TPlugin::get_RegLoadUser() { return Values().RegLoadUser; }
bool TPlugin::get_RegLoadMachine() { return Values().RegLoadMachine; }
bool TPlugin::get_RestartRequired() { return Values().RestartRequired; }
bool TPlugin::get_LogoffRequired() { return Values().LogoffRequired; }
bool TPlugin::get_RegUserChanged() { return Values().RegUserChanged; }
bool TPlugin::get_RegMachineChanged() { return Values().RegMachineChanged; }

std::string TPlugin::get_PluginCode() {
  const std::string& code = loader_.GetCode();
  std::size_t begin = 0, end = code.size();
  while (begin < end && IsBlankOrControl(static_cast<unsigned char>(code[begin]))) ++begin;
  while (end > begin && IsBlankOrControl(static_cast<unsigned char>(code[end - 1]))) --end;
  return code.substr(begin, end - begin);
}

std::string TPlugin::get_WarningMessage() {
  if (loader_.Warning.empty()) return {};
  const std::string warning = loader_.Warning == "1" ? Text(esPluginWarningDefault) : loader_.Warning;
  return warning + kTwoCrLf + Text(esPluginWarningQuestion);
}

bool TPlugin::get_RecordMode() { return Values().RecordFile.Recording(); }

void TPlugin::put_RecordMode(bool) {
  TRecordREGFile& record = Values().RecordFile;
  if (record.Recording()) {
    record.SetRecording(false);
    return;
  }
  const std::string question = Text(esRecordModeQuestion) + kTwoCrLf + Text(esRecordModeDocs) + kTwoCrLf + Text(esRecordModeSure);
  if (!globalOptions_->RecordModeConfirm() || NQ_AskYesNo(question)) record.SetRecording(true);
}

std::string TPlugin::get_RecordModeBuffer() { return Values().RecordFile.RecordModeText(); }

void TPlugin::LaunchEditor() {
  // One argument, quoted by the Windows rules, so a file name cannot split into several.
  tnShellExecuteEx(globalOptions_->EditPluginCommand(), platform::join_command_line({Values().FileName}));
}

namespace {

std::string UnloadFailureText(const std::string& Message) {
  return Text(esHiveUnloadFailed) + kTwoCrLf + Text(esHiveUnloadFailedNote) + kTwoCrLf + Text(esHiveUnloadRestart) + kTwoCrLf +
         tnpEngineInsertParams(Text(esHiveUnloadError), {Message});
}

std::string LoadFailureText(const std::string& Files, const std::string& Message) {
  return tnpEngineInsertParams(Text(esHiveLoadFailed) + kTwoCrLf + Text(esHiveLoadFailedExample) + kTwoCrLf + Text(esHiveLoadFailedError), {Files, Message});
}

}  // namespace

bool TPlugin::RegLoadUserStop() {
  try {
    return scriptObject_ && scriptObject_->UnloadUserHive();
  } catch (const std::exception& e) {
    tnMBoxError(UnloadFailureText(e.what()));
    return false;
  }
}

bool TPlugin::RegLoadMachineStop() {
  try {
    return scriptObject_ && scriptObject_->UnloadMachineHives();
  } catch (const std::exception& e) {
    tnMBoxError(UnloadFailureText(e.what()));
    return false;
  }
}

bool TPlugin::RegLoadUserCheckOrphan() {
  const bool unloaded = RegLoadUserStop();
  if (unloaded) tnMBoxInfo(Text(esOrphanUser) + kTwoCrLf + Text(esOrphanUserUnloaded));
  return unloaded;
}

bool TPlugin::RegLoadMachineCheckOrphan() {
  const bool unloaded = RegLoadMachineStop();
  if (unloaded) tnMBoxInfo(Text(esOrphanMachine) + kTwoCrLf + Text(esOrphanMachineUnloaded));
  return unloaded;
}

bool TPlugin::RegLoadUserStart() {
  bool result = false;
  (void)RegLoadUserStop();
  const std::optional<std::string> file = ChooseUserHive();
  if (!file) return false;
  try {
    if (!scriptObject_) throw ETarnixException("No script object");
    scriptObject_->LoadUserHive(*file);
    result = true;
    if (globalOptions_->RegLoadUserWarning())
      tnMBoxInfo(tnpEngineInsertParams(Text(esUserHiveLoaded) + kTwoCrLf + Text(esUserHiveLoadedNote) + kTwoCrLf + Text(esUserHiveLoadedMore), {*file}));
  } catch (const std::exception& e) {
    if (!result) tnMBoxError(LoadFailureText(*file, e.what()));
  }
  return result;
}

bool TPlugin::RegLoadMachineStart() {
  bool result = false;
  (void)RegLoadMachineStop();
  const auto files = ChooseMachineHives();
  if (!files) return false;
  try {
    if (!scriptObject_) throw ETarnixException("No script object");
    scriptObject_->LoadMachineHives(files->first, files->second);
    result = true;
    if (globalOptions_->RegLoadMachineWarning())
      tnMBoxInfo(tnpEngineInsertParams(Text(esMachineHivesLoaded) + kTwoCrLf + Text(esMachineHivesLoadedNote) + kTwoCrLf + Text(esMachineHivesLoadedMore),
                                       {files->first, files->second}));
  } catch (const std::exception& e) {
    if (!result) {
      tnMBoxError(LoadFailureText(files->first + " & " + files->second, e.what()));
      try {
        (void)scriptObject_->UnloadMachineHives();
      } catch (const std::exception& unloadError) {
        tnMBoxError(UnloadFailureText(unloadError.what()));
      }
    }
  }
  return result;
}
