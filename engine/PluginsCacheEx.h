// The plugin header cache seen through the user's display options: rows of plugins with a
// warning text only when those are shown, and only the rows whose OS string fits the running
// Windows when the user asks for that.
#pragma once

#include "common/TarnixOSVersion.h"
#include "engine/PluginsCache.h"

#include <vector>

class TPluginsCacheEx : public platform::com::Object<tnpEngine::IPluginsCacheExImpl> {
 public:
  // Raises when the settings library cannot be created or the Windows version is unknown.
  TPluginsCacheEx();

  std::int32_t get_Count() override { return static_cast<std::int32_t>(kept_.size()); }
  void Read(bool BypassCache) override;
  // The inner cache's sum over every plugin read, filtered or not.
  std::int32_t get_ItemsCount() override { return inner_->get_ItemsCount(); }
  std::string ItemUIPath(std::int32_t Idx) override { return inner_->ItemUIPath(Inner(Idx)); }
  std::string ItemUIPathCSV(std::int32_t Idx) override { return inner_->ItemUIPathCSV(Inner(Idx)); }
  std::string ItemFilename(std::int32_t Idx) override { return inner_->ItemFilename(Inner(Idx)); }
  bool ItemHasWarningMessage(std::int32_t Idx) override { return inner_->ItemHasWarningMessage(Inner(Idx)); }
  std::string ItemOSVersion(std::int32_t Idx) override { return inner_->ItemOSVersion(Inner(Idx)); }

  [[nodiscard]] const TPluginsCache& InnerCache() const { return *inner_; }

 private:
  // The inner row that kept row Idx stands for; outside 1..Count the list's index error.
  [[nodiscard]] int Inner(int Idx) const;

  std::vector<int> kept_;
  TTarnixOSVersion os_;
  platform::com::ComPtr<TPluginsCache> inner_;
  std::unique_ptr<IItemOptions> options_;
};
