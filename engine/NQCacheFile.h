// A generic table of rows of 15 text columns with a key and ten header values, kept in one text
// file of the machine's temporary folder. The header caches of plugins and wizards use it.
#pragma once

// Column 2 of the header caches holds the comma text of column 1.
#include "common/CommaText.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TNQCacheFile {
 public:
  static constexpr int kColumns = 15;
  static constexpr int kHeaders = 10;
  using TRow = std::array<std::string, kColumns>;

  // The first line of every cache file, compared as a whole.
  [[nodiscard]] static const std::string& Identification();

  // FileName: a name without folder; the file lies in the machine's temporary folder.
  explicit TNQCacheFile(std::string FileName);

  void Clear();
  // Appends a row (column 1 a single blank, the others empty); answers its number, 1-based.
  int AddItem();
  void SetValue(int Row, int Column, std::string Text);
  [[nodiscard]] const std::string& GetValue(int Row, int Column) const;
  void SetHeader(int N, std::string Text);
  [[nodiscard]] const std::string& GetHeader(int N) const;
  [[nodiscard]] int Count() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] const std::string& Key() const { return key_; }
  void SetKey(std::string Key) { key_ = std::move(Key); }
  [[nodiscard]] const std::vector<TRow>& Rows() const { return rows_; }

  // Rows in ascending order of column 1, case ignored, by the machine locale's collation.
  void Sort();
  // True when the file has at least 26 lines, its first line is the identification and its
  // second line equals Key exactly; the key is then stored. The rows are not touched.
  [[nodiscard]] bool IsValid(const std::string& Key);
  // Replaces the table by the file's content. False for a missing file, too few lines or a
  // malformed count; the table then holds what was read so far. A file that IsValid has just
  // read is taken from that read, so a cache hit reads the file once.
  [[nodiscard]] bool LoadCache();
  // Writes the table and replaces the file atomically, without syncing it: a cache can always
  // be rebuilt. False when writing fails, or when a value holds a line break (the file would
  // shift every later line).
  [[nodiscard]] bool SaveCache();

  // The whole file as SaveCache writes it.
  [[nodiscard]] std::string FileBytes() const;
  // The file's Windows path: temporary folder + file name.
  [[nodiscard]] std::string FullFileName() const;

 private:
  [[nodiscard]] TRow& RowAt(int Row);
  [[nodiscard]] const TRow& RowAt(int Row) const;

  std::string fileName_;
  std::vector<TRow> rows_;
  std::string key_;
  std::array<std::string, kHeaders> headers_;
  std::optional<std::string> validated_;  // the bytes that the last IsValid accepted
};
