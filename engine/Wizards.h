// The wizard collection: the wizard files of the wizard folder and the key of the wizard
// header cache.
#pragma once

#include "engine/Plugins.h"

class TWizards : public platform::com::Object<tnpEngine::IWizardsImpl> {
 public:
  // Takes the folder and the mask now; raises when the settings library cannot be created.
  TWizards();

  std::int32_t get_Count() override { return files_.Count(); }
  std::string Item(std::int32_t Idx) override { return files_.Item(Idx); }
  void Read() override { files_.Read(); }
  std::string CurrentCacheValue() override { return files_.Signature(); }

  [[nodiscard]] const TItemFolder& Files() const { return files_; }

 private:
  explicit TWizards(std::unique_ptr<IItemOptions> Options);

  std::unique_ptr<IItemOptions> options_;
  TItemFolder files_;
};
