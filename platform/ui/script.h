// Headless runs: message boxes, file and folder dialogs and modal windows take their answers from
// a script instead of a user, and every one of them is logged (kind, caption, text, answer).
//
// A run is headless when a script was given (set_script, or the file named by TNP_UI_SCRIPT),
// when there is no QApplication, or when Qt runs on the offscreen or minimal platform. The log
// lives in the process (shown()) and, when TNP_UI_LOG names a file, is appended there line by
// line (fields separated by tabs; tab, CR, LF and backslash escaped), so a test can drive a whole
// program and read afterwards what it showed.
//
// Script entries, one per line of the file (blank lines and lines starting with '#' skipped):
//   ok | cancel | yes | no | abort | retry | ignore | close   answer the next message box
//   path <path>        the next file or folder dialog picks <path> (a host or Windows path)
//   cancel             also cancels a file or folder dialog, or rejects a modal window
//   set <name> <value> for the next modal window: fill its control <name> (text, check, choice)
//   click <name>       for the next modal window: click its button <name>
//   accept | reject    end the next modal window (after its set and click entries)
// A box with only OK takes the next entry only when it is a box answer (an error box between
// dialogs needs no entry of its own). Without an entry left, a box with only OK answers OK, other boxes answer "closed", dialogs
// are cancelled and modal windows rejected.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct ShownItem {
  std::string kind;     // "box error ok", "box question yes-no", "open-file", "folder", "modal TForm"
  std::string caption;
  std::string text;
  std::string answer;   // what the script (or the default) answered; "closed" for none
};

[[nodiscard]] bool headless();

// Replaces the script of this process (and turns headless answering on).
void set_script(std::vector<std::string> entries);
// Turns in-process scripting off again (the environment's script, if any, stays read).
void clear_script();

[[nodiscard]] std::vector<ShownItem> shown();
void clear_shown();

// For the services: the next entry, or none when the script has run out.
[[nodiscard]] std::optional<std::string> next_entry();
// Peeks at the next entry without taking it.
[[nodiscard]] std::optional<std::string> peek_entry();
void log_shown(ShownItem item);

// One log line with its fields escaped, as written to TNP_UI_LOG; and back.
[[nodiscard]] std::string format_log_line(const ShownItem& item);
[[nodiscard]] std::optional<ShownItem> parse_log_line(std::string_view line);

}  // namespace platform::ui
