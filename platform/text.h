// Text helpers: UTF-8 inside, Windows-1252 at the edges, Unicode case rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Encoding { Utf8, Windows1252 };

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
[[nodiscard]] bool is_ascii(std::string_view text);

// Bytes read from an outside file: valid UTF-8 (a leading BOM dropped) stays, anything else is
// taken as Windows-1252. `detected` tells which, so a writer can give the file back as it was.
[[nodiscard]] std::string decode_input(std::string_view bytes, Encoding* detected = nullptr);

[[nodiscard]] std::string cp1252_to_utf8(std::string_view bytes);
// Empty optional when a character has no Windows-1252 form.
[[nodiscard]] std::optional<std::string> utf8_to_cp1252(std::string_view text);
// Like utf8_to_cp1252, with '?' for what Windows-1252 cannot hold (as WideCharToMultiByte does).
[[nodiscard]] std::string utf8_to_cp1252_lossy(std::string_view text);

[[nodiscard]] std::u32string to_u32(std::string_view utf8);
[[nodiscard]] std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
// Decodes one character at `pos` and advances it; an invalid byte yields U+FFFD.
char32_t next_char(std::string_view utf8, std::size_t& pos);

// Full Unicode case mapping; ASCII takes a fast path.
[[nodiscard]] std::string to_upper(std::string_view text);
[[nodiscard]] std::string to_lower(std::string_view text);
// Only A-Z / a-z change, for the places that the suite lower-cases that way.
[[nodiscard]] std::string ascii_upper(std::string_view text);
[[nodiscard]] std::string ascii_lower(std::string_view text);

// Case-insensitive comparison key (Unicode case folding).
[[nodiscard]] std::string fold_case(std::string_view text);
[[nodiscard]] bool iequals(std::string_view a, std::string_view b);
// A hash of fold_case(text): equal for texts that iequals takes as equal.
[[nodiscard]] std::uint64_t fold_case_hash(std::string_view text);
// Orders as the upper-cased names would (registry enumeration, folder listings).
[[nodiscard]] int compare_upper(std::string_view a, std::string_view b);
// Orders as the lower-cased names would (the order Wine writes registry keys in).
[[nodiscard]] int compare_lower(std::string_view a, std::string_view b);
// Finds `needle` in `haystack` ignoring case; byte offset or npos.
[[nodiscard]] std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// Counting and cutting by characters, never inside one.
[[nodiscard]] std::size_t char_count(std::string_view utf8);
// Byte offset of character number `index` (0-based); the size when past the end.
[[nodiscard]] std::size_t char_offset(std::string_view utf8, std::size_t index);
[[nodiscard]] std::string_view char_substr(std::string_view utf8, std::size_t start, std::size_t count = std::string_view::npos);

// UTF-16, as Windows keeps strings: code units (a lone surrogate reads as U+FFFD), and the
// little-endian bytes of registry data.
[[nodiscard]] std::u16string to_utf16(std::string_view utf8);
void append_utf16(std::u16string& out, char32_t c);
[[nodiscard]] std::string from_utf16(std::u16string_view units);
[[nodiscard]] std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool terminate);
[[nodiscard]] std::string utf16le_to_utf8(const std::uint8_t* data, std::size_t units);
// Length in UTF-16 units (Windows' name limits count these).
[[nodiscard]] std::size_t utf16_length(std::string_view utf8);

}  // namespace platform
