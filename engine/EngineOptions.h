// What the engine reads from the settings library (IGlobalOptions) and from cfg\system.cfg.
// Each engine object that needs options creates one source when the suite says it creates a
// settings object, and asks it anew at every read.
#pragma once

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
  [[nodiscard]] virtual std::string BackupDir() = 0;
  [[nodiscard]] virtual std::string BasePath() = 0;
  [[nodiscard]] virtual std::string RegistryBasePath() = 0;

  // A value of cfg\system.cfg by its key ("LogFile_Current"); empty when missing.
  [[nodiscard]] virtual std::string SystemCfgValue(std::string_view Key) = 0;
};

using TEngineOptionsFactory = std::function<std::unique_ptr<IEngineOptions>()>;

// The settings library installs its factory when it is available; tests install a double.
void SetEngineOptionsFactory(TEngineOptionsFactory Factory);
// A new options source; raises ETarnixException when no settings library can be created.
[[nodiscard]] std::unique_ptr<IEngineOptions> CreateEngineOptions();
