// TSimpleRegValList: an ordered list of two-part items ("first~#~second") in the values "1".."N"
// of one key, with the change stamp "lwx" through which every object of every process notices
// the saves of the others. Items are addressed from 1.
#pragma once

#include "settings/NQRegSetUnit.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

inline constexpr const char* kItemPartSeparator = "~#~";
inline constexpr const char* kChangeStampValue = "lwx";
inline constexpr std::int32_t kMaxChangeStamp = 9998;

class TSimpleRegValList {
 public:
  // The list lives in "Software\<company>\<product>\<list name>" under HKEY_CURRENT_USER.
  TSimpleRegValList(const std::string& company, const std::string& product, const std::string& list_name);

  // The number of items, after reloading when the stored stamp is missing or differs from the
  // one this object last saw.
  [[nodiscard]] int Count();
  void Add(const std::string& first, const std::string& second);
  // An index outside 1..N throws std::out_of_range "List index out of bounds (n)".
  void Update(int index, const std::string& first, const std::string& second);
  void Delete(int index);
  // The first (1) or second (2) part of item index; "" when there is no such item or part.
  [[nodiscard]] std::string GetPart(int index, int part) const;
  // Exchanges the item with its upper (up) or lower neighbour; false when there is none. The
  // list is saved in either case.
  bool Move(int index, bool up);

  void Reload();
  void Save();

  [[nodiscard]] const NQRegSet& Key() const { return key_; }

 private:
  void check_index(int index) const;

  NQRegSet key_;
  std::vector<std::string> items_;
  std::optional<std::int32_t> seen_stamp_;
  std::mt19937 random_;
};
