#include "platform/com/library_path.h"

#include "platform/path.h"

#include <system_error>

namespace platform::com {

std::optional<std::string> library_windows_path(const Machine& machine, const std::filesystem::path& host) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(host, ec);
  if (ec) return std::nullopt;
  return to_windows(machine, canonical);
}

std::optional<std::filesystem::path> library_host_path(const Machine& machine, std::string_view windows) {
  const auto resolved = resolve(machine, windows);
  if (!resolved || !resolved->exists) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(resolved->host, ec)) return std::nullopt;
  return resolved->host;
}

}  // namespace platform::com
