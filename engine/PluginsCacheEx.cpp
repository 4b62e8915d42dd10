#include "engine/PluginsCacheEx.h"

#include "engine/TarnixException.h"

TPluginsCacheEx::TPluginsCacheEx()
    : inner_(platform::com::make_object<TPluginsCache>()), options_(CreateItemOptions()) {}

void TPluginsCacheEx::Read(bool BypassCache) {
  kept_.clear();
  const bool showWarnings = options_->DisplayWarningMessagePlugins();
  const bool onlyMatching = options_->DisplayOnlyOSMatchingItems();
  inner_->Read(BypassCache);
  const int count = inner_->get_Count();
  kept_.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    if (inner_->ItemHasWarningMessage(i) && !showWarnings) continue;
    if (onlyMatching) {
      const std::string os = inner_->ItemOSVersion(i);
      if (!os.empty() && !os_.OSVersionCompatibleWithRunningOS(os)) continue;
    }
    kept_.push_back(i);
  }
}

int TPluginsCacheEx::Inner(int Idx) const {
  if (Idx < 1 || static_cast<std::size_t>(Idx) > kept_.size()) throw ERangeError(static_cast<long long>(Idx) - 1);
  return kept_[static_cast<std::size_t>(Idx - 1)];
}
