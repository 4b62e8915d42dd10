// In-memory tree of one hive, and the Wine text format ("WINE REGISTRY Version 2") it is read
// from and written to. Unchanged keys and values keep the exact bytes they were read with, so a
// saved file differs from the loaded one only where something changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry_detail {

struct Value {
  std::string name;  // spelling as stored; empty for the default value
  std::uint32_t type = 0;
  // As read from the file: the whole entry (name, '=', data, continuation lines) and the offset
  // of the data inside it. Empty once the value was set by us.
  std::string_view raw;
  std::uint32_t data_offset = 0;
  std::uint32_t line = 0;  // line number in the file, for error texts
  mutable bool decoded = false;
  mutable std::vector<std::uint8_t> data;
};

struct Key {
  std::string name;
  Key* parent = nullptr;
  std::vector<std::unique_ptr<Key>> children;  // sorted by upper-cased name
  std::vector<Value> values;                   // insertion order

  // The key's block as read (from its "[...]" line up to the next key), while unchanged.
  std::string_view raw;
  bool dirty = true;   // write from the fields below instead of `raw`
  bool listed = false; // had a line of its own in the file
  bool is_link = false;
  bool has_class = false;
  bool has_time = false;
  bool wine_order_differs = false;  // a child name sorts apart by lower and upper case
  // While the subtree is unchanged since loading: its whole text, one piece of the loaded file.
  bool span_valid = false;
  std::string_view span;
  std::uint64_t modified = 0;   // seconds since 1970 (the number after the key line)
  std::uint64_t filetime = 0;   // #time=, 100 ns since 1601
  std::string class_name;
  std::string extra_lines;  // lines of the block we do not interpret, kept verbatim

  [[nodiscard]] Key* find_child(std::string_view name) const;
  // Finds or inserts (sorted); `created` tells whether it is new.
  Key* add_child(std::string_view name, bool* created = nullptr);
  bool remove_child(const Key* child);
  [[nodiscard]] Value* find_value(std::string_view name);
  [[nodiscard]] const Value* find_value(std::string_view name) const;
  void touch();  // marks changed now (and the spans of it and its parents stale)
  // Children in the order Wine writes them (by lower-cased name).
  [[nodiscard]] std::vector<const Key*> wine_order() const;
};

// Parse result of a Wine text hive. `text` owns the bytes the raw views point into.
struct TextHive {
  std::string text;
  std::string prelude;        // everything before the first key, verbatim
  std::string relative_to;    // from ";; All keys relative to ...", unescaped
  std::unique_ptr<Key> root;
};

// True when the bytes start like a Wine text hive.
[[nodiscard]] bool is_wine_text_hive(std::string_view text);
// Parses `hive.text`. On failure returns false with a message naming the line.
[[nodiscard]] bool parse_wine_hive(TextHive& hive, std::string& error);
// A new, empty hive with the given header.
void init_wine_hive(TextHive& hive, std::string_view relative_to);
[[nodiscard]] std::string serialize_wine_hive(const TextHive& hive);

// Decodes a value read from a file (if not done yet). False with a message when the data is bad.
[[nodiscard]] bool decode_value(const Value& v, std::string& error);

// Full-path spelling of a key below the hive root ("Software\Classes").
[[nodiscard]] std::string key_path(const Key& k);

// Current time in both stamp forms.
std::uint64_t now_unix();
std::uint64_t unix_to_filetime(std::uint64_t unix_seconds);

// UTF-16LE helpers.
[[nodiscard]] std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool terminate);
[[nodiscard]] std::string utf16le_to_utf8(const std::uint8_t* data, std::size_t units);
[[nodiscard]] std::size_t utf16_length(std::string_view utf8);

}  // namespace platform::registry_detail
