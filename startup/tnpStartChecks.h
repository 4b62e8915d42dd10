// The launcher tnpStart: the installation checks in their fixed order, the check-failure box and
// the start of tnpExec. Each check raises (std::exception) when it fails.
#pragma once

#include "platform/com/com.h"
#include "typelib/tnpSettings.h"

#include <string>
#include <vector>

void CheckBasePath();
void CheckSystemCfgCheckValue();
// The library of that name, found by the system's library search, loads and is released again.
void CheckDllLoadable(const std::string& name);
// Windows 95, 98 and ME: makes room in MSDOS.SYS's [Options] section, once.
void RepairMsdosSys();
// The file (a Windows path) loads as a run-time library and is released again.
void CheckPackageLoadable(const std::string& path);
void CheckScriptControl();
void CheckVBScriptLanguage();
// A GlobalOptions object whose BasePath could be read.
[[nodiscard]] platform::com::ComPtr<tnpSettings::IGlobalOptions> CheckSettingsServer();
void CheckEngineServer();

// The address of the product's download page, named where the installation is found damaged.
inline constexpr const char* kTnpDownloadPage = "https://www.velmora.example/tarnix-pro/download/";

class TLauncher {
 public:
  // Runs the checks, asks on a failure and starts tnpExec with the arguments (blank-joined).
  void Run(const std::vector<std::string>& arguments);

  // What a check shows when it fails: its id, " - ", "Checking", a blank and what is checked.
  std::string StepText;
  bool StartFlag = false;
  platform::com::ComPtr<tnpSettings::IGlobalOptions> Settings;

 private:
  void Step(const std::string& id, const std::string& what);
  // The box for the failed step; sets StartFlag on Ignore.
  void CheckFailed(const std::string& message);
};

// The parameter text handed to tnpExec: every argument followed by one blank, trimmed.
[[nodiscard]] std::string LauncherParameters(const std::vector<std::string>& arguments);
