// INI files through the Windows profile functions (GetPrivateProfileString and its family).
//
// Sections and keys ignore case and surrounding blanks; a value loses its surrounding blanks and
// one pair of matching quotes; lines starting with ";" are comments; the first of duplicate
// sections or keys counts. A file name without a folder lives in the Windows folder. A write
// changes only its own line and keeps every other byte (a Windows-1252 file stays Windows-1252)
// and replaces the file atomically; a missing file is created. Failures set the last error.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr std::size_t kIniNoLimit = std::numeric_limits<std::size_t>::max();

// The value, or `fallback` (trailing blanks dropped, as Windows does) when the file, section or
// key is missing; at most `max_chars` characters.
[[nodiscard]] std::string ini_read_string(std::string_view file, std::string_view section, std::string_view key,
                                          std::string_view fallback, std::size_t max_chars = kIniNoLimit);
// The leading decimal number of the value (0 when there is none), `fallback` when it is missing.
[[nodiscard]] int ini_read_int(std::string_view file, std::string_view section, std::string_view key, int fallback);
// The section's entries as (key, value) pairs in file order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> ini_read_section(std::string_view file,
                                                                                std::string_view section);
[[nodiscard]] std::vector<std::string> ini_section_names(std::string_view file);
[[nodiscard]] std::vector<std::string> ini_keys(std::string_view file, std::string_view section);

// WritePrivateProfileString. Names or values that would break the line structure (line breaks;
// "=" or a leading "[" or ";" in a key; "]" in a section) fail with 87; a character that a
// Windows-1252 file cannot hold fails with 1113 and leaves the file as it was.
[[nodiscard]] bool ini_write_string(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view value);
[[nodiscard]] bool ini_delete_key(std::string_view file, std::string_view section, std::string_view key);
[[nodiscard]] bool ini_delete_section(std::string_view file, std::string_view section);

// The Windows path a profile function uses for `file`.
[[nodiscard]] std::string ini_file_path(std::string_view file);

}  // namespace platform
