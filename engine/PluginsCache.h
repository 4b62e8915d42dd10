// The plugin header cache: one row per UI path of each plugin of the plugin folder, kept in the
// temporary folder while the folder, the running Windows and the interface language stay as
// they were.
#pragma once

#include "engine/NQCacheFile.h"
#include "engine/Plugins.h"

// Loads the cache file when it is valid for Key and every row's file (column 3) is one of the
// files that Files listed, so a renamed file is noticed although the folder's sum is unchanged.
[[nodiscard]] bool tnpLoadValidCache(TNQCacheFile& Cache, const std::string& Key, const TItemFolder& Files);

class TPluginsCache : public platform::com::Object<tnpEngine::IPluginsCacheImpl> {
 public:
  // Raises when the settings library cannot be created.
  TPluginsCache();

  std::int32_t get_Count() override { return cache_.Count(); }
  // Uses the cache file unless BypassCache or caching is off; otherwise reads the header of
  // every plugin file (a file that fails is reported once and left out), and saves the result
  // while caching is on.
  void Read(bool BypassCache) override;
  std::int32_t get_ItemsCount() override;
  std::string ItemUIPath(std::int32_t Idx) override { return cache_.GetValue(Idx, 1); }
  std::string ItemUIPathCSV(std::int32_t Idx) override { return cache_.GetValue(Idx, 2); }
  std::string ItemFilename(std::int32_t Idx) override { return cache_.GetValue(Idx, 3); }
  bool ItemHasWarningMessage(std::int32_t Idx) override { return cache_.GetValue(Idx, 4) == "1"; }
  std::string ItemOSVersion(std::int32_t Idx) override { return cache_.GetValue(Idx, 5); }

  [[nodiscard]] const TNQCacheFile& Table() const { return cache_; }
  // True when the last Read took the rows from the cache file.
  [[nodiscard]] bool FromCacheFile() const { return fromFile_; }

 private:
  void Rebuild(TPlugins& Plugins);

  std::unique_ptr<IItemOptions> options_;
  TNQCacheFile cache_;
  bool fromFile_ = false;
};
