// The Wine text format of hive files ("WINE REGISTRY Version 2"): reading a file into a key tree
// and writing the tree back. Unchanged keys and values are written with the exact bytes they were
// read with.
#pragma once

#include "platform/registry/key_tree.h"

#include <memory>
#include <string>
#include <vector>
#include <string_view>

namespace platform::registry_detail {

// Parse result of a Wine text hive. `text` owns the bytes the raw views point into; neither
// moves once parsed (the hive holds it by pointer).
struct TextHive {
  std::string text;
  std::string prelude;        // everything before the first key, verbatim
  std::string relative_to;    // from ";; All keys relative to ...", unescaped
  std::unique_ptr<KeyStore> store;
  Key* root = nullptr;
  bool spans_computed = false;
  // What the reader did not understand, by line ("line 12: ..."), for the load's trace.
  std::vector<std::string> notes;
};

// True when the bytes start like a Wine text hive.
[[nodiscard]] bool is_wine_text_hive(std::string_view text);
// Parses `hive.text`. On failure returns false with a message naming the line.
[[nodiscard]] bool parse_wine_hive(TextHive& hive, std::string& error);
// A new, empty hive with the given header.
void init_wine_hive(TextHive& hive, std::string_view relative_to);
[[nodiscard]] std::string serialize_wine_hive(TextHive& hive);

// Decodes a value read from a file (if not done yet). False with a message when the data is bad.
[[nodiscard]] bool decode_value(const Value& v, std::string& error);

}  // namespace platform::registry_detail
