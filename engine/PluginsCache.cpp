#include "engine/PluginsCache.h"

#include "engine/PluginLoader.h"
#include "engine/TarnixException.h"

#include <unordered_set>

bool tnpLoadValidCache(TNQCacheFile& Cache, const std::string& Key, const TItemFolder& Files) {
  if (!Cache.IsValid(Key) || !Cache.LoadCache()) return false;
  std::unordered_set<std::string_view> listed;
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(Files.Count()));
  for (int i = 1; i <= Files.Count(); ++i) names.push_back(Files.Item(i));
  listed.reserve(names.size());
  for (const std::string& name : names) listed.insert(name);
  const std::string& folder = Files.Folder();
  for (const TNQCacheFile::TRow& row : Cache.Rows()) {
    const std::string_view file = row[2];
    if (!file.starts_with(folder) || !listed.contains(file.substr(folder.size()))) return false;
  }
  return true;
}

TPluginsCache::TPluginsCache()
    : options_(CreateItemOptions()), cache_(options_->SystemCfgValue(scpCacheFilePlugins)) {}

void TPluginsCache::Read(bool BypassCache) {
  cache_.Clear();
  fromFile_ = false;
  auto plugins = platform::com::make_object<TPlugins>();
  plugins->Read();
  if (!BypassCache && options_->CachePlugins()) {
    if (tnpLoadValidCache(cache_, plugins->CurrentCacheValue(), plugins->Files())) {
      fromFile_ = true;
      return;
    }
  }
  Rebuild(*plugins);
  if (options_->CachePlugins()) (void)cache_.SaveCache();
}

void TPluginsCache::Rebuild(TPlugins& Plugins) {
  // The header-only load that the plugin object makes when LoadOnlyTypeInfo is set.
  TPluginLoader loader;
  cache_.Clear();
  long long total = 0;
  const int count = Plugins.get_Count();
  for (int i = 1; i <= count; ++i) {
    std::string fullName;
    try {
      fullName = options_->PluginDir() + Plugins.Item(i);
      loader.ResetDefaults();
      loader.LoadOnlyTypeInfo = true;
      loader.LoadPluginFile(fullName);
      const std::string warning = loader.Warning.empty() ? "0" : "1";
      total += loader.Count;
      for (int n = 1; n <= 5 && !loader.GetUIPath(n).empty(); ++n) {
        std::string path = loader.GetUIPath(n) + "\\" + loader.Name;
        const int row = cache_.AddItem();
        cache_.SetValue(row, 2, tnpPathToCommaText(path));
        cache_.SetValue(row, 1, std::move(path));
        cache_.SetValue(row, 3, fullName);
        cache_.SetValue(row, 4, warning);
        cache_.SetValue(row, 5, loader.OSVersion);
      }
    } catch (const std::exception& e) {
      NQ_MBError(fullName + ": " + e.what());
    }
  }
  cache_.SetHeader(1, std::to_string(total));
  cache_.SetKey(Plugins.CurrentCacheValue());
  cache_.Sort();
}

std::int32_t TPluginsCache::get_ItemsCount() { return tnpStrToInt(cache_.GetHeader(1)); }
