#include "startup/tnpStartChecks.h"

#include "common/NQTools.h"
#include "common/TarnixOSVersion.h"
#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"
#include "startup/tnpStart_Strings.h"
#include "typelib/ScriptControl.h"
#include "typelib/tnpEngine.h"

#include <dlfcn.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char* kMsdosSys = "C:\\MSDOS.SYS";
constexpr const char* kMsdosSysFixed = "C:\\MSDOS.SYS.FIXED";

// Loads and releases a library; the loader's text when it fails.
std::string TryLoad(const std::string& file) {
  ::dlerror();
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    return why && *why ? why : "unknown error";
  }
  ::dlclose(handle);
  return {};
}

std::string TrimBlanksAndControls(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

void CheckBasePath() {
  const std::string base = tnpGetBasePath();
  if (base.empty() || !platform::folder_exists(base)) throw std::runtime_error(tnpStartStr(ssErrBasePath));
}

void CheckSystemCfgCheckValue() {
  if (tnpGetSystemCfgProp(scpCheckValue) != kTnpInstallationCheckValue)
    throw std::runtime_error(tnpStartStr(ssErrCheckValue));
}

void CheckDllLoadable(const std::string& name) {
  if (name.empty() || !TryLoad(name).empty()) throw std::runtime_error(tnpStartStr(ssErrDllNotFound));
}

void RepairMsdosSys() {
  const TTarnixOSVersion os;  // an unknown Windows raises here
  const int running = os.RunningOS();
  if (running != 1 && running != 3 && running != 5) return;
  if (platform::path_exists(kMsdosSysFixed) || !platform::file_exists(kMsdosSys)) return;
  (void)platform::copy_file(kMsdosSys, kMsdosSysFixed, false);
  const auto text = platform::read_file(kMsdosSys);
  if (!text) throw std::runtime_error(std::string(kMsdosSys) + ": " + tnGetLastErrorString());
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  std::size_t options = 0;
  while (options < lines.size() && !platform::iequals(lines[options], "[OptionS]")) ++options;
  if (options == lines.size()) return;
  for (std::size_t i = options + 1; i < lines.size(); ++i) {
    const std::string trimmed = TrimBlanksAndControls(lines[i]);
    if (trimmed.empty() || trimmed.front() != ';') continue;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), 30, " ");
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    // The file's attributes are put back as Windows keeps them; failures here are not reported.
    (void)platform::set_attributes(kMsdosSys, 32);
    (void)platform::write_file_atomic(kMsdosSys, out);
    (void)platform::set_attributes(kMsdosSys, 39);
    return;
  }
}

void CheckPackageLoadable(const std::string& path) {
  const auto host = platform::to_host(path);
  if (!host) throw std::runtime_error(path + ": " + tnGetLastErrorString());
  if (const std::string why = TryLoad(host->string()); !why.empty()) throw std::runtime_error(why);
}

void CheckScriptControl() {
  auto control = ScriptControl::CoScriptControl::Create();
  (void)control->Language();
}

void CheckVBScriptLanguage() {
  auto control = ScriptControl::CoScriptControl::Create();
  control->set_Language("VBScript");
  control->Reset();
  control->set_Language("VBScript");
}

platform::com::ComPtr<tnpSettings::IGlobalOptions> CheckSettingsServer() {
  auto options = tnpSettings::CoGlobalOptions::Create();
  (void)options->BasePath();
  return options;
}

void CheckEngineServer() {
  auto install = tnpEngine::CoPluginInstall::Create();
  (void)install->Version();
}

std::string LauncherParameters(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + " ";
  const auto b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

void TLauncher::Step(const std::string& id, const std::string& what) {
  StepText = id + " - " + tnpStartStr(ssChecking) + " " + what;
}

void TLauncher::Run(const std::vector<std::string>& arguments) {
  const std::string file_availability = " " + tnpStartStr(ssWhatFileAvailability);
  try {
    Step("A1", tnpStartStr(ssWhatBasePath));
    CheckBasePath();
    Step("A2", tnpStartStr(ssWhatSystemCfg));
    CheckSystemCfgCheckValue();
    const std::string rich_edit = tnpGetSystemCfgProp(scpSysFileRichEdit);
    Step("B1", rich_edit + file_availability);
    CheckDllLoadable(rich_edit);
    // The help engine has no check of its own; its step text is replaced at once.
    Step("B2", tnpStartStr(ssWhatHtmlHelp));
    Step("C1", tnpStartStr(ssWhatMsdosSys));
    RepairMsdosSys();
    const SystemCfgPropertyEnum packages[] = {scpSysFileVCL1, scpSysFileVCL2, scpSysFileVCL3,
                                              scpSysFileVCL4, scpSysFileVCL5, scpSysFileTNP1};
    for (int i = 0; i < 6; ++i) {
      const std::string path = tnpGetBasePath() + tnpGetSystemCfgProp(packages[i]);
      Step("D" + std::to_string(i + 1), path + file_availability);
      CheckPackageLoadable(path);
    }
    Step("E1", tnpStartStr(ssWhatScriptControl));
    CheckScriptControl();
    Step("E2", tnpStartStr(ssWhatVBScript));
    CheckVBScriptLanguage();
    Step("F1", tnpStartStr(ssWhatSettings));
    Settings = CheckSettingsServer();
    Step("F2", tnpStartStr(ssWhatEngine));
    CheckEngineServer();
    StartFlag = true;
  } catch (const std::exception& e) {
    CheckFailed(e.what());
  }
  if (StartFlag) {
    tnShellExecuteEx(tnpGetBasePath() + tnpGetSystemCfgProp(scpExeFileExec), LauncherParameters(arguments));
    if (Settings) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  Settings.reset();
}

void TLauncher::CheckFailed(const std::string& message) {
  namespace ui = platform::ui;
  const std::string text_file = tnpTranslateFilename(tnpGetBasePath() + "lang\\chkfail-%s.txt", CurrentLanguage());
  if (!platform::file_exists(text_file)) {
    ui::message_box({ui::active_window(), tnpTranslateAppNameString("$appname1"),
                     tnpStartStr(ssMissingText) + kTnpDownloadPage, ui::BoxIcon::Error, ui::BoxButtons::Ok});
    return;
  }
  const std::string crlf2 = "\r\n\r\n";
  const std::string text = tnpStartStr(ssFailed1) + crlf2 + StepText + " (" + message + ")" + crlf2 +
                           tnpStartStr(ssFailed2) + crlf2 + tnpStartStr(ssFailed3) + crlf2 + tnpStartStr(ssFailed4);
  switch (ui::message_box({ui::active_window(), tnpTranslateAppNameString("$appname1"), text, ui::BoxIcon::Warning,
                           ui::BoxButtons::OkAbortIgnore})) {
    case ui::BoxAnswer::Ok: tnShellExecute(text_file); break;
    case ui::BoxAnswer::Ignore: StartFlag = true; break;
    default: break;
  }
}
