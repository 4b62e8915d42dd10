// Windows registry hive files ("regf") through hivex: checking, reading into a key tree, and
// writing changes. Empty hives come from create_empty_regf (regf_create.h), hivex cannot make one.
#pragma once

#include "platform/registry/key_tree.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::registry_detail {

// Longer value data hivex writes in a form old Windows cannot read.
inline constexpr std::size_t kMaxRegfValueLength = 16344;

// "" when the file is a clean regf hive, else why not; `is_regf` tells whether it is one at all.
[[nodiscard]] std::string check_regf_header(const std::filesystem::path& file, bool& is_regf);
// Reads every key and value of the hive into `store` (the detail says what failed).
[[nodiscard]] RegError load_regf(const std::filesystem::path& file, KeyStore& store);
// Applies `changes` to the hive and writes the result to `out` (a temporary file beside it).
[[nodiscard]] RegError write_regf(const std::filesystem::path& file, const std::vector<Change>& changes,
                                  const std::filesystem::path& out);

}  // namespace platform::registry_detail
