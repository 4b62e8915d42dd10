// What the plugin object needs of its script object "nqset": the dispatch interface that the
// Script Control adds, and the four hive routines that the plugin object's hive members call.
#pragma once

#include "engine/CommonPluginValues.h"
#include "platform/com/com.h"

#include <functional>
#include <memory>
#include <string>

class IPluginScriptObject {
 public:
  virtual ~IPluginScriptObject() = default;

  // A counted reference to the object's dispatch interface.
  [[nodiscard]] virtual platform::com::ComPtr<platform::com::IDispatch> Dispatch() = 0;

  virtual void LoadUserHive(const std::string& FileName) = 0;
  // True when a hive was loaded and is now unloaded.
  [[nodiscard]] virtual bool UnloadUserHive() = 0;
  virtual void LoadMachineHives(const std::string& SoftwareFileName, const std::string& SystemFileName) = 0;
  [[nodiscard]] virtual bool UnloadMachineHives() = 0;
};

// Makes a new script object attached to the values (which it refers to without owning them).
using TScriptObjectFactory = std::function<std::unique_ptr<IPluginScriptObject>(TCommonPluginValues&)>;

// Replaces the maker (tests); an empty factory restores the engine's own script object.
void SetScriptObjectFactory(TScriptObjectFactory Factory);
// A new script object; raises when none can be made.
[[nodiscard]] std::unique_ptr<IPluginScriptObject> CreatePluginScriptObject(TCommonPluginValues& Values);
