// Installs the selected item files that verified and that the engine reads: each replaces the
// copy in the plugin or wizard folder atomically, under the item's own file name.
#pragma once

#include <functional>

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"
#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPInstaller : public TTNUPBaseClass {
 public:
  explicit TTNUPInstaller(TTNUPLogfile& log);
  [[nodiscard]] std::string GetName() const override { return "Item Installer"; }
  // The number of files installed.
  int InstallItems(TTNUPList& list);

  std::function<void(int steps)> SetStatusProgressBar;
  std::function<void()> StepIt;
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateGlobalOptions;
  std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> CreatePlugin;
  std::function<platform::com::ComPtr<tnpEngine::IWizard>()> CreateWizard;
};
