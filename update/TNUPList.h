// An ordered list of items that it owns; positions count from 1.
#pragma once

#include <memory>
#include <vector>

#include "update/TNUPBaseClass.h"
#include "update/TNUPListItem.h"

class TTNUPList : public TTNUPBaseClass {
 public:
  using TTNUPBaseClass::TTNUPBaseClass;
  [[nodiscard]] std::string GetName() const override { return "UPD List"; }

  [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
  // A position outside 1..Count raises a range error.
  [[nodiscard]] TTNUPListItem& Item(int position);
  // Appends an empty item; its position.
  int AddItem();
  // Removes the item; its downloaded file goes too unless another item names it.
  void Delete(int position);
  void Clear();

 private:
  std::vector<std::unique_ptr<TTNUPListItem>> items_;
};
