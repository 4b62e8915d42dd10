// Decides for every offered item whether it is a plugin or a wizard, drops the kinds the user
// does not want to see, reads the version of the installed copy and marks the item new,
// updated or already installed; items that need nothing are dropped unless the user wants them.
#pragma once

#include <functional>

#include "platform/com/com.h"
#include "typelib/tnpEngine.h"
#include "typelib/tnpSettings.h"
#include "update/TNUPBaseClass.h"
#include "update/TNUPList.h"

class TTNUPItemChecker : public TTNUPBaseClass {
 public:
  // Reads the plugin extension (Files-Plugins_Extension of cfg\system.cfg).
  explicit TTNUPItemChecker(TTNUPLogfile& log);
  [[nodiscard]] std::string GetName() const override { return "Item Checker"; }

  void CheckItems(TTNUPList& list);

  std::string PluginExtension;
  // Where the objects of a run come from (the registered servers unless a test says otherwise).
  std::function<platform::com::ComPtr<tnpSettings::IGlobalOptions>()> CreateGlobalOptions;
  std::function<platform::com::ComPtr<tnpEngine::IPlugin>()> CreatePlugin;
  std::function<platform::com::ComPtr<tnpEngine::IWizard>()> CreateWizard;
};
