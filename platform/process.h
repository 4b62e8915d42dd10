// Starting processes and the shell's "open". Programs start with an argument list, never
// through a shell.
//
// Settings (environment variables):
//   TNP_OPENER=<host program>   replaces xdg-open as the opener of documents, folders and
//                               web addresses;
//   TNP_PROCESS_LOG=<host file> every start is appended to that file as one line: the kind
//                               ("program", "wine" or "open"), the target and the arguments,
//                               separated by tabs (tab and line break written as \t and \n);
//   TNP_PROCESS_DRY_RUN=1       starts are only logged, nothing runs (tests of callers).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a Windows parameter string as the C runtime of Windows programs does: blanks and tabs
// separate; double quotes group (a doubled quote inside quotes is one literal quote);
// 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote; other
// backslashes are literal.
[[nodiscard]] std::vector<std::string> split_command_line(std::string_view parameters);
// The reverse: arguments quoted so that split_command_line gives them back.
[[nodiscard]] std::string join_command_line(const std::vector<std::string>& arguments);

// A started process.
class Process {
 public:
  explicit Process(pid_t pid) : pid_(pid) {}
  Process(Process&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // A process nobody waited for is reaped in the background (no zombie is left).
  ~Process();

  [[nodiscard]] pid_t pid() const { return pid_; }
  // Waits for the end; the exit code (128 + signal when killed), empty optional on failure.
  [[nodiscard]] std::optional<int> wait();

 private:
  pid_t pid_ = -1;
};

// Runs a program of the machine given by its Windows path, with an argument list. The working
// folder is the Windows current folder. "name.exe" finds "name" when the exact file is missing.
// A file that starts with "MZ" is a Windows program: it runs through wine (WINEPREFIX set to the
// machine) only on a machine that Wine made and with wine installed, else it fails with 193.
// Missing programs fail with 2 (3 for a missing folder). In dry-run mode the result holds no
// process (pid -1).
[[nodiscard]] std::optional<Process> start_program(std::string_view program, const std::vector<std::string>& arguments);

// ShellExecute with the verb "open": a web or mail address (a scheme such as "http:" or
// "mailto:", or "www.") and a document or folder of the machine go to the opener with the
// address or the host path; a program of the machine starts with `parameters` split by the
// Windows rules. A name without a folder is looked for in the running program's folder, the
// current folder, the system folder and the Windows folder. Fails (false, last error) with 2 for
// a missing file, 193 for a Windows program that cannot run, 1155 when no opener is installed.
[[nodiscard]] bool shell_open(std::string_view file, std::string_view parameters = {});

// Runs one of Wine's own programs on the machine: "wine <program> <arguments>" with WINEPREFIX
// set to it, logged with the kind "wine". Fails with 193 unless Wine made the machine and wine
// is installed.
[[nodiscard]] std::optional<Process> start_wine_program(std::string_view program, const std::vector<std::string>& arguments);
// Whether "wine" is on the PATH.
[[nodiscard]] bool wine_on_path();

// True when the text is an address for the opener rather than a file.
[[nodiscard]] bool is_address(std::string_view text);

}  // namespace platform
