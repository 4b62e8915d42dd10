#include "engine/ScriptHost.h"

#include "engine/InnerPlugin.h"
#include "engine/TarnixException.h"

#include <mutex>

namespace {

// The engine's own "nqset".
class TInnerPluginScriptObject final : public IPluginScriptObject {
 public:
  explicit TInnerPluginScriptObject(TCommonPluginValues& Values)
      : object_(platform::com::make_object<TInnerPlugin>()) {
    object_->SetValues(Values);
  }
  platform::com::ComPtr<platform::com::IDispatch> Dispatch() override {
    return platform::com::ComPtr<platform::com::IDispatch>(static_cast<tnpEngine::IInnerPlugin*>(object_.get()));
  }
  void LoadUserHive(const std::string& FileName) override { object_->LoadUserHive(FileName); }
  bool UnloadUserHive() override { return object_->UnloadUserHive(); }
  void LoadMachineHives(const std::string& SoftwareFileName, const std::string& SystemFileName) override {
    object_->LoadMachineHives(SoftwareFileName, SystemFileName);
  }
  bool UnloadMachineHives() override { return object_->UnloadMachineHives(); }

 private:
  platform::com::ComPtr<TInnerPlugin> object_;
};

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
  return std::make_unique<TInnerPluginScriptObject>(Values);
}
