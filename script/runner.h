// Runs a script file the way the console script host does: one added object, WScript, whose Echo
// prints its arguments separated by blanks as one line. Shared by vbsrun and the tests.
#pragma once

#include "platform/com/com.h"

#include <ostream>
#include <string_view>

namespace script {

class ScriptControl;

struct RunOptions {
  long timeout_ms = -1;
  // Extra objects for the script, added before the code (tests add their fixtures here).
  void (*prepare)(ScriptControl&, void* data) = nullptr;
  void* prepare_data = nullptr;
  bool safe_subset = false;
  bool allow_ui = true;  // MsgBox prints its prompt and answers OK
};

// Echo lines go to `out`; a failure prints "line:column: number: description" to `err`.
// Answers the exit code: 0, or 1 after an error.
int run_script(std::string_view source, std::ostream& out, std::ostream& err, const RunOptions& options = {});

// The WScript object alone, for hosts of their own.
[[nodiscard]] platform::com::ComPtr<platform::com::IDispatch> make_wscript(std::ostream& out);

}  // namespace script
