// The runtime package's translatable texts, with their string-table entry numbers.
#pragma once

#include <string>

enum TnpRuntimeStr : int {
  rsNoPluginLoaded = 65507,
  rsPluginDisabled = 65508,
  // The logfile viewer's texts.
  rsLogReading = 65509,
  rsLogNotFound = 65510,
};

// The entry's text in the language in force.
[[nodiscard]] std::string tnpRuntimeStr(TnpRuntimeStr id);
