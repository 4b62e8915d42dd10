#include "engine/EngineOptions.h"

#include "engine/TarnixException.h"

#include <mutex>

namespace {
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
  std::unique_ptr<IEngineOptions> options = factory ? factory() : nullptr;
  // As creating the settings object fails when its library is not registered.
  if (!options) throw ETarnixException::Create("Class not registered");
  return options;
}
