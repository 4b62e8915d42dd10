// A generator of empty Windows registry hives ("regf"): hivex edits hives but cannot make one.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Writes a hive with an empty root key (named `root_name`) to `file`, replacing it.
// False with a message on failure.
[[nodiscard]] bool create_empty_regf(const std::filesystem::path& file, std::string& error,
                                     const std::string& root_name = "ROOT");

}  // namespace platform
