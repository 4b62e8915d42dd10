// libFuzzer: whole scripts through the script control, with a short time-out and small limits,
// as the plugin object runs them. Failures are expected; crashes, leaks and hangs are not.
#include "script/script_control.h"
#include "script/tests/fixture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  script::ScriptControl control;
  control.set_allow_ui(false);
  control.set_use_safe_subset(true);
  control.set_language("VBScript");
  control.set_timeout(200);
  control.engine().set_max_call_depth(200);
  control.engine().builtin_context().max_string_length = 1 << 16;
  control.engine().builtin_context().max_array_elements = 1 << 12;
  control.add_object("nqset",
                     platform::com::ComPtr<platform::com::IDispatch>(new script::testing::HostObject), true);
  try {
    control.add_code(text);
    control.execute_statement("Call Plugin_Initialize");
  } catch (const script::ControlError&) {
  }
  return 0;
}
