#include "engine/WizardsCache.h"

#include "engine/PluginsCache.h"
#include "engine/TarnixException.h"
#include "engine/Wizard.h"

TWizardsCache::TWizardsCache()
    : options_(CreateItemOptions()), cache_(options_->SystemCfgValue(scpCacheFileWizards)) {}

void TWizardsCache::Read(bool BypassCache) {
  cache_.Clear();
  fromFile_ = false;
  auto wizards = platform::com::make_object<TWizards>();
  wizards->Read();
  if (!BypassCache && options_->CacheWizards()) {
    if (tnpLoadValidCache(cache_, wizards->CurrentCacheValue(), wizards->Files())) {
      fromFile_ = true;
      return;
    }
  }
  Rebuild(*wizards);
  if (options_->CacheWizards()) (void)cache_.SaveCache();
}

void TWizardsCache::Rebuild(TWizards& Wizards) {
  auto wizard = platform::com::make_object<TWizard>();
  cache_.Clear();
  long long total = 0;
  const int count = Wizards.get_Count();
  for (int i = 1; i <= count; ++i) {
    std::string fullName;
    try {
      fullName = options_->WizardDir() + Wizards.Item(i);
      wizard->Load(fullName);
      std::string path = wizard->get_UIPath() + "\\" + wizard->get_Name();
      total += wizard->get_Count();
      const int row = cache_.AddItem();
      cache_.SetValue(row, 2, tnpPathToCommaText(path));
      cache_.SetValue(row, 1, std::move(path));
      cache_.SetValue(row, 3, fullName);
      cache_.SetValue(row, 4, "0");
    } catch (const std::exception& e) {
      NQ_MBError(fullName + ": " + e.what());
    }
  }
  cache_.SetHeader(1, std::to_string(total));
  cache_.SetKey(Wizards.CurrentCacheValue());
  cache_.Sort();
}

std::int32_t TWizardsCache::get_ItemsCount() { return tnpStrToInt(cache_.GetHeader(1)); }
