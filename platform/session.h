// Ending the Windows session of the machine: a log-off or a restart. These act on the machine,
// never on the host: on a machine that Wine made, and with wine installed, Wine's own
// end-session and restart run; on any other machine the request is recorded in the machine.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

enum class ExitWindowsKind { Logoff, Restart };

struct ExitWindowsResult {
  bool refused = false;            // the process lacks the shutdown privilege (last error 1314)
  bool through_wine = false;       // Wine's wineboot was started
  std::filesystem::path recorded;  // else: the machine file the request was appended to
};

// Asks for the log-off or restart without forcing programs to close; refused, as Windows refuses
// it, without the shutdown privilege. Throws std::runtime_error
// when neither Wine could be started nor the request recorded.
ExitWindowsResult exit_windows(ExitWindowsKind kind);

// The machine file that requests are recorded in (one line each: time, "logoff" or "restart").
[[nodiscard]] std::filesystem::path exit_windows_record_file();

}  // namespace platform
