// Detection of a Wine server that serves a machine folder (it owns the hives while it runs).
#pragma once

#include <filesystem>

namespace platform::registry_detail {

// Is Wine's server running for the machine folder `root`?
[[nodiscard]] bool wine_server_running(const std::filesystem::path& root);

}  // namespace platform::registry_detail
