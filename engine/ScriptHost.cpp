#include "engine/ScriptHost.h"

#include "engine/TarnixException.h"

#include <mutex>

namespace {

std::mutex g_lock;
TScriptObjectFactory g_factory;

}  // namespace

void SetScriptObjectFactory(TScriptObjectFactory Factory) {
  std::lock_guard lock(g_lock);
  g_factory = std::move(Factory);
}

std::unique_ptr<IPluginScriptObject> CreatePluginScriptObject(TCommonPluginValues& Values) {
  TScriptObjectFactory factory;
  {
    std::lock_guard lock(g_lock);
    factory = g_factory;
  }
  if (factory)
    if (auto object = factory(Values)) return object;
  throw ETarnixException("The script object \"nqset\" is not available");
}
