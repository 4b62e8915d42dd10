#include "ui/BrowseList.h"

#include "platform/text.h"

#include <stdexcept>

void TBrowseList::Clear() {
  entries_.clear();
  position_ = -1;
  can_go_back_ = can_go_forward_ = false;
}

void TBrowseList::Add(const std::string& e) {
  int found = 0;
  for (int i = 0; i < Count(); ++i)
    if (platform::iequals(entries_[i], e)) {
      found = i + 1;
      break;
    }
  if (found == 0) {
    entries_.push_back(e);
    found = Count();
  }
  position_ = found;
  UpdateFlags();
}

const std::string& TBrowseList::GetEntry(int index) const {
  if (index < 1 || index > Count())
    throw std::out_of_range("history entry " + std::to_string(index) + " outside 1.." + std::to_string(Count()));
  return entries_[index - 1];
}

void TBrowseList::UpdateFlags() {
  const int n = Count();
  can_go_back_ = n >= 2 && position_ > 1;
  can_go_forward_ = n >= 2 && position_ >= 1 && position_ < n;
}
