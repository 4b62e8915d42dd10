// Rows of up to five texts, addressed from 0, loadable from the numbered keys of an INI section
// ("1", "2", ...), each key one row with its texts separated by "{ß+Ä}".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The separator of the texts of one row: the bytes 7B DF 2B C4 7D in Windows-1252.
inline constexpr std::string_view kMultiValueSeparator = "{\xC3\x9F+\xC3\x84}";

struct TValueObject {
  std::array<std::string, 5> values;
};

class TNQMultiValueList {
 public:
  // Appends an empty row and returns its index.
  int AddItem();
  // Appends the rows of the section; a missing file or section adds nothing.
  void LoadFromIni(const std::string& ini_file, const std::string& section);
  // Splits one row text into a new row (at most five texts; the rest is dropped).
  int AddItemFromText(std::string_view row_text);
  [[nodiscard]] int Count() const { return static_cast<int>(rows_.size()); }
  // A row outside the list throws std::out_of_range "List index out of bounds (n)"; an index
  // outside 0..4 throws std::out_of_range "Range check error".
  [[nodiscard]] std::string GetItemValue(int row, int index) const;
  void SetItemValue(int row, int index, std::string text);
  void Clear() { rows_.clear(); }

 private:
  TValueObject& row_at(int row);
  const TValueObject& row_at(int row) const;
  std::vector<std::unique_ptr<TValueObject>> rows_;
};
