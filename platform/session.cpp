#include "platform/session.h"

#include "platform/error.h"
#include "platform/machine.h"
#include "platform/privileges.h"
#include "platform/process.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace platform {

std::filesystem::path exit_windows_record_file() { return Machine::current().root() / "tarnix-exit-windows.log"; }

ExitWindowsResult exit_windows(ExitWindowsKind kind) {
  const char* word = kind == ExitWindowsKind::Restart ? "restart" : "logoff";
  ExitWindowsResult result;
  if (!holds_privilege(Privilege::Shutdown)) {
    result.refused = true;
    set_last_error(kErrorPrivilegeNotHeld);
    return result;
  }
  const Machine& machine = Machine::current();
  if (machine.made_by_wine() && wine_on_path()) {
    // wineboot --end-session tells Wine's programs that the session ends (they may refuse);
    // --restart runs the restart sequence of the prefix.
    const char* option = kind == ExitWindowsKind::Restart ? "--restart" : "--end-session";
    if (auto p = start_wine_program("wineboot", {option})) {
      result.through_wine = true;
      return result;
    }
  }
  result.recorded = exit_windows_record_file();
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::ofstream out(result.recorded, std::ios::app);
  out << stamp << '\t' << word << '\n';
  out.flush();
  if (!out) throw std::runtime_error("cannot record the " + std::string(word) + " request in " + result.recorded.string());
  return result;
}

}  // namespace platform
