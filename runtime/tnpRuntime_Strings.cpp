#include "runtime/tnpRuntime_Strings.h"

#include "platform/ui/localizer.h"

std::string tnpRuntimeStr(TnpRuntimeStr id) {
  const char* text = "";
  switch (id) {
    case rsNoPluginLoaded: text = " (No Plug-in loaded) "; break;
    case rsPluginDisabled: text = "(Disabled) "; break;
    case rsLogReading: text = "Please wait, reading file..."; break;
    case rsLogNotFound: text = "File <%1> not found or open error!"; break;
  }
  return platform::ui::load_res_string({"tnpRuntime", id, text});
}
