// The wizard header cache: one row per wizard of the wizard folder, kept in the temporary
// folder while the folder stays as it was.
#pragma once

#include "engine/NQCacheFile.h"
#include "engine/Wizards.h"

class TWizardsCache : public platform::com::Object<tnpEngine::IWizardsCacheImpl> {
 public:
  // Raises when the settings library cannot be created.
  TWizardsCache();

  std::int32_t get_Count() override { return cache_.Count(); }
  void Read(bool BypassCache) override;
  std::int32_t get_ItemsCount() override;
  std::string ItemUIPath(std::int32_t Idx) override { return cache_.GetValue(Idx, 1); }
  std::string ItemUIPathCSV(std::int32_t Idx) override { return cache_.GetValue(Idx, 2); }
  std::string ItemFilename(std::int32_t Idx) override { return cache_.GetValue(Idx, 3); }

  [[nodiscard]] const TNQCacheFile& Table() const { return cache_; }
  [[nodiscard]] bool FromCacheFile() const { return fromFile_; }

 private:
  void Rebuild(TWizards& Wizards);

  std::unique_ptr<IItemOptions> options_;
  TNQCacheFile cache_;
  bool fromFile_ = false;
};
