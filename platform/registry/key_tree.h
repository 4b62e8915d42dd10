// The in-memory tree of one hive: keys, their values, and the changes the registry calls make to
// it. Keys and values read from a Wine text file keep views of the bytes they were read from (see
// wine_format.h), so a saved file differs from the loaded one only where something changed.
#pragma once

#include "platform/registry/registry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry_detail {

struct KeyStore;

struct Value {
  std::string_view name;  // spelling as stored (in the file text or the store); empty: the default value
  std::uint32_t type = 0;
  // As read from the file: the whole entry (name, '=', data, continuation lines) and the offset
  // of the data inside it. Empty once the value was set by us.
  std::string_view raw;
  std::uint32_t data_offset = 0;
  std::uint32_t line = 0;  // line number in the file, for error texts
  mutable bool decoded = false;
  mutable std::vector<std::uint8_t> data;
};

// A key. Keys, their names and the values read with them live in the tree's KeyStore, so that
// loading a large hive costs a few allocations rather than several per line.
struct Key {
  KeyStore* store = nullptr;
  std::string_view name;
  Key* parent = nullptr;
  std::vector<Key*> children;  // sorted by upper-cased name

  // The key's block as read (from its "[...]" line up to the next key), while unchanged.
  std::string_view raw;
  bool dirty = true;   // write from the fields below instead of `raw`
  bool listed = false; // had a line of its own in the file
  bool is_link = false;
  bool has_class = false;
  bool has_time = false;
  bool wine_order_differs = false;  // a child name sorts apart by lower and upper case
  bool owns_values = false;
  // While the subtree is unchanged since loading: its whole text, one piece of the loaded file.
  bool span_valid = false;
  std::string_view span;
  // Stamps: the number after the key line (seconds since 1970) and #time= (100 ns since 1601).
  // Read from `raw` only when asked for (stamps_pending), most loads never need them.
  mutable bool stamps_pending = false;
  mutable std::uint64_t modified = 0;
  mutable std::uint64_t filetime = 0;
  void load_stamps() const;
  // What few keys have, apart so that the common key stays small.
  struct Extra {
    std::string class_name;
    // Lines of the block we do not interpret, kept verbatim where they stood: before the values,
    // after a value (by its name; after the last value once that one is gone), and from a key line
    // we cannot read on (after every value, so that it swallows none when read again).
    std::string lines;
    std::vector<std::pair<std::string, std::string>> after_value;
    std::string tail;
    std::vector<const Key*> wine_sorted;  // cache of wine_order()
    bool wine_sorted_valid = false;
  };
  std::unique_ptr<Extra> extra;
  Extra& more() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }

  // Values in insertion order: a range of the store's values as loaded, or the key's own list
  // once it changed.
  std::uint32_t first_value = 0;
  std::uint32_t value_count = 0;
  std::vector<Value> own;

  [[nodiscard]] std::span<Value> values();
  [[nodiscard]] std::span<const Value> values() const;
  std::vector<Value>& own_values();

  [[nodiscard]] Key* find_child(std::string_view name) const;
  // Finds or inserts (sorted); `created` tells whether it is new. The name is copied.
  Key* add_child(std::string_view name, bool* created = nullptr);
  // The same with a name that outlives the tree (a piece of the file text): not copied.
  // `apart`: whether the name holds one of [ \ ] ^ _ ` (-1: look).
  Key* add_child_named(std::string_view name, bool stable, bool* created = nullptr, int apart = -1);
  bool remove_child(const Key* child);
  [[nodiscard]] Value* find_value(std::string_view name);
  [[nodiscard]] const Value* find_value(std::string_view name) const;
  void touch();  // marks changed now (and the spans of it and its parents stale)
  // Children in the order Wine writes them (by lower-cased name).
  [[nodiscard]] const std::vector<const Key*>& wine_order() const;
};

struct KeyStore {
  std::vector<std::unique_ptr<Key[]>> key_chunks;  // fixed chunks: keys never move
  std::size_t chunk_used = 0;
  std::deque<std::string> names;  // names that are not a piece of the file text
  std::vector<Value> values;      // values as loaded, each key's in one run
  Key* root = nullptr;

  KeyStore();
  KeyStore(const KeyStore&) = delete;
  KeyStore& operator=(const KeyStore&) = delete;
  Key* new_key(std::string_view name, Key* parent);
  std::string_view keep(std::string_view name);
};

// Full-path spelling of a key below the hive root ("Software\Classes").
[[nodiscard]] std::string key_path(const Key& k);

// Current time in both stamp forms.
std::uint64_t now_unix();
std::uint64_t unix_to_filetime(std::uint64_t unix_seconds);

// One change, applied to the tree and, for regf hives, to the file through hivex.
struct Change {
  enum class Kind { SetValue, DeleteValue, CreateKey, DeleteKey };
  Kind kind = Kind::SetValue;
  std::vector<std::string> path;  // key below the hive root; CreateKey creates what is missing
  std::string name;               // value name
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// Applies a change to a tree, checking it as Windows would. `changed` is false when the tree
// already was so (a value set to the type and data it has, a key that exists).
[[nodiscard]] RegError apply_to_tree(Key& root, const Change& change, bool& changed);

// The key at `path` (exact walk through find_child); null when missing.
[[nodiscard]] Key* find_key(Key& root, const std::vector<std::string>& path);

// The thread's error detail (reg_error_detail).
void set_detail(std::string text);

}  // namespace platform::registry_detail
