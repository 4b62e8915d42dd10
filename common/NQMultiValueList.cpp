#include "common/NQMultiValueList.h"

#include "platform/ini.h"

#include <stdexcept>

int TNQMultiValueList::AddItem() {
  rows_.push_back(std::make_unique<TValueObject>());
  return Count() - 1;
}

int TNQMultiValueList::AddItemFromText(std::string_view text) {
  const int index = AddItem();
  TValueObject& row = *rows_.back();
  std::size_t filled = 0;
  std::size_t pos;
  while (filled < row.values.size() && (pos = text.find(kMultiValueSeparator)) != std::string_view::npos) {
    row.values[filled++] = std::string(text.substr(0, pos));
    text.remove_prefix(pos + kMultiValueSeparator.size());
  }
  if (filled < row.values.size() && !text.empty()) row.values[filled] = std::string(text);
  return index;
}

void TNQMultiValueList::LoadFromIni(const std::string& ini_file, const std::string& section) {
  for (int n = 1;; ++n) {
    const std::string text = platform::ini_read_string(ini_file, section, std::to_string(n), "");
    if (text.empty()) break;
    AddItemFromText(text);
  }
}

TValueObject& TNQMultiValueList::row_at(int row) {
  if (row < 0 || row >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
  return *rows_[static_cast<std::size_t>(row)];
}

const TValueObject& TNQMultiValueList::row_at(int row) const {
  return const_cast<TNQMultiValueList*>(this)->row_at(row);
}

std::string TNQMultiValueList::GetItemValue(int row, int index) const {
  const TValueObject& r = row_at(row);
  if (index < 0 || index > 4) throw std::out_of_range("Range check error");
  return r.values[static_cast<std::size_t>(index)];
}

void TNQMultiValueList::SetItemValue(int row, int index, std::string text) {
  TValueObject& r = row_at(row);
  if (index < 0 || index > 4) throw std::out_of_range("Range check error");
  r.values[static_cast<std::size_t>(index)] = std::move(text);
}
