// What the logfile reads from the settings library (IGlobalOptions) and from cfg\system.cfg; a
// plugin's values read the options handed to the plugin object instead. The logfile creates one
// source where it creates a settings object, and asks it anew at every read. The source in force
// is the settings library's GlobalOptions class; tests put a double in its place.
#pragma once

#include "common/tnpTools.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class IEngineOptions {
 public:
  virtual ~IEngineOptions() = default;

  // IGlobalOptions members
  [[nodiscard]] virtual int LogfileLevel() = 0;
  [[nodiscard]] virtual std::string LogfileDir() = 0;

  // A value of cfg\system.cfg; empty when missing.
  [[nodiscard]] virtual std::string SystemCfgValue(SystemCfgPropertyEnum Key) = 0;
};

using TEngineOptionsFactory = std::function<std::unique_ptr<IEngineOptions>()>;

// Replaces the source (tests); an empty factory restores the settings library's.
void SetEngineOptionsFactory(TEngineOptionsFactory Factory);
// A new options source; raises the creation error when the settings library cannot be created.
[[nodiscard]] std::unique_ptr<IEngineOptions> CreateEngineOptions();
