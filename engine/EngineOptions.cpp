#include "engine/EngineOptions.h"

#include "typelib/tnpSettings.h"

#include <mutex>

namespace {

// IGlobalOptions of the settings library, created by its class identifier.
class TGlobalOptionsSource final : public IEngineOptions {
 public:
  TGlobalOptionsSource() : options_(tnpSettings::CoGlobalOptions::Create()) {}

  int LogfileLevel() override { return options_->LogfileLevel(); }
  std::string LogfileDir() override { return options_->LogfileDir(); }
  std::string SystemCfgValue(SystemCfgPropertyEnum Key) override { return tnpGetSystemCfgProp(Key); }

 private:
  platform::com::ComPtr<tnpSettings::IGlobalOptions> options_;
};

std::mutex g_lock;
TEngineOptionsFactory g_factory;

}  // namespace

void SetEngineOptionsFactory(TEngineOptionsFactory Factory) {
  std::lock_guard lock(g_lock);
  g_factory = std::move(Factory);
}

std::unique_ptr<IEngineOptions> CreateEngineOptions() {
  TEngineOptionsFactory factory;
  {
    std::lock_guard lock(g_lock);
    factory = g_factory;
  }
  if (factory) {
    if (auto options = factory()) return options;
  }
  return std::make_unique<TGlobalOptionsSource>();
}
