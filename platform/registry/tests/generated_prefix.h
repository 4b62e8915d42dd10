// A machine hive the size Wine makes for a new prefix (system.reg of about 1.7 MB, some 8,800
// keys), generated so that tests and benchmarks need no copy of a real prefix.
#pragma once

#include <cstddef>
#include <string>

namespace platform::testing {

// Wine text for HKEY_LOCAL_MACHINE of at least `bytes` bytes: class keys with their server keys,
// strings, numbers and binary values, as a prefix holds them.
[[nodiscard]] std::string generated_system_reg(std::size_t bytes = 1700 * 1024);

}  // namespace platform::testing
