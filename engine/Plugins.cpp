#include "engine/Plugins.h"

#include "common/TarnixOSVersion.h"
#include "common/tnpLocalizer.h"
#include "typelib/tnpSettings.h"

#include <mutex>

namespace {

// IGlobalOptions of the settings library, created by its class identifier.
class TGlobalItemOptions final : public IItemOptions {
 public:
  TGlobalItemOptions() : options_(tnpSettings::CoGlobalOptions::Create()) {}

  std::string PluginDir() override { return options_->PluginDir(); }
  std::string WizardDir() override { return options_->WizardDir(); }
  bool CachePlugins() override { return options_->CachePlugins(); }
  bool CacheWizards() override { return options_->CacheWizards(); }
  bool DisplayWarningMessagePlugins() override { return options_->DisplayWarningMessagePlugins(); }
  bool DisplayOnlyOSMatchingItems() override { return options_->DisplayOnlyOSMatchingItems(); }
  std::string SystemCfgValue(SystemCfgPropertyEnum Key) override { return tnpGetSystemCfgProp(Key); }

 private:
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options_;
};

std::mutex g_lock;
TItemOptionsFactory g_factory;

}  // namespace

void SetItemOptionsFactory(TItemOptionsFactory Factory) {
  std::lock_guard lock(g_lock);
  g_factory = std::move(Factory);
}

std::unique_ptr<IItemOptions> CreateItemOptions() {
  TItemOptionsFactory factory;
  {
    std::lock_guard lock(g_lock);
    factory = g_factory;
  }
  if (factory) {
    if (auto options = factory()) return options;
  }
  return std::make_unique<TGlobalItemOptions>();
}

std::string TItemFolder::Item(int Idx) const { return lister_.GetFile(Idx); }

TPlugins::TPlugins() : TPlugins(CreateItemOptions()) {}

TPlugins::TPlugins(std::unique_ptr<IItemOptions> Options)
    : options_(std::move(Options)),
      files_(options_->PluginDir(), options_->SystemCfgValue(scpFilesPluginsSpec)),
      osCode_(TTarnixOSVersion().RunningOSString()) {}

std::string TPlugins::CurrentCacheValue() {
  return files_.Signature() + "[OSVER:" + osCode_ + "][LANG:" + CurrentLanguage() + "]";
}
