// Windows paths of server libraries inside the machine: the forms that registration writes
// and creation reads. Only drives the machine defines count, and a link counts only when its
// target stays on one of them.
#pragma once

#include "platform/machine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

// "C:\Program Files\Tarnix Pro\bin\tnpEngine" for a host file on one of the machine's drives.
[[nodiscard]] std::optional<std::string> library_windows_path(const Machine& machine,
                                                              const std::filesystem::path& host);
// The existing host file of a Windows path, letter case ignored; empty when the path has no
// drive of the machine, is missing, or leads out of the machine's drives.
[[nodiscard]] std::optional<std::filesystem::path> library_host_path(const Machine& machine,
                                                                     std::string_view windows);

}  // namespace platform::com
