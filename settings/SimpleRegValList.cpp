#include "settings/SimpleRegValList.h"


#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

std::uint32_t clock_seed() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) >> 32);
}

}  // namespace

TSimpleRegValList::TSimpleRegValList(const std::string& company, const std::string& product,
                                     const std::string& list_name)
    : key_(company, product, list_name, ""), random_(clock_seed()) {}

int TSimpleRegValList::Count() {
  const std::int32_t stamp = key_.ReadInteger(kChangeStampValue, -1);
  if (stamp == -1) {
    Reload();
  } else if (!seen_stamp_ || *seen_stamp_ != stamp) {
    seen_stamp_ = stamp;
    Reload();
  }
  return static_cast<int>(items_.size());
}

void TSimpleRegValList::Reload() {
  items_.clear();
  for (std::size_t n = 1;; ++n) {
    std::string item = key_.ReadString(std::to_string(n), "");
    if (item.empty()) break;
    items_.push_back(std::move(item));
  }
}

void TSimpleRegValList::Save() {
  const std::size_t count = items_.size();
  // A value that already holds its item is left alone: every registry write is a synced file
  // replacement, and most changes touch one item.
  for (std::size_t n = 0; n < count; ++n) {
    const std::string name = std::to_string(n + 1);
    const auto current = key_.ReadRaw(name);
    if (!current || current->type != platform::kRegSz || current->as_string() != items_[n] ||
        items_[n].find('\0') != std::string::npos)
      key_.WriteString(name, items_[n]);
  }
  // Every change moves the count by at most one, so only the value just past the end can be left.
  const std::string past_end = std::to_string(count + 1);
  if (key_.ValueExists(past_end)) key_.DeleteValue(past_end);
  // A stamp equal to the stored one or to the last one seen would leave other objects on their
  // old copy, so it is drawn again until it differs from both.
  const std::int32_t stored = key_.ReadInteger(kChangeStampValue, -1);
  std::uniform_int_distribution<std::int32_t> draw(0, kMaxChangeStamp);
  std::int32_t stamp = draw(random_);
  while (stamp == stored || (seen_stamp_ && stamp == *seen_stamp_)) stamp = draw(random_);
  seen_stamp_ = stamp;
  key_.WriteInteger(kChangeStampValue, stamp);
}

void TSimpleRegValList::check_index(int index) const {
  if (index < 1 || index > static_cast<int>(items_.size()))
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void TSimpleRegValList::Add(const std::string& first, const std::string& second) {
  items_.push_back(first + kItemPartSeparator + second);
  Save();
}

void TSimpleRegValList::Update(int index, const std::string& first, const std::string& second) {
  check_index(index);
  items_[static_cast<std::size_t>(index - 1)] = first + kItemPartSeparator + second;
  Save();
}

void TSimpleRegValList::Delete(int index) {
  check_index(index);
  items_.erase(items_.begin() + (index - 1));
  Save();
}

std::string TSimpleRegValList::GetPart(int index, int part) const {
  if (index < 1 || index > static_cast<int>(items_.size())) return {};
  const std::string& item = items_[static_cast<std::size_t>(index - 1)];
  if (item.empty() || part < 1) return {};
  std::vector<std::string> parts;
  std::string_view rest = item;
  for (;;) {
    const std::size_t at = rest.find(kItemPartSeparator);
    if (at == std::string_view::npos) {
      if (!rest.empty()) parts.emplace_back(rest);
      break;
    }
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + std::string_view(kItemPartSeparator).size());
  }
  return part <= static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(part - 1)] : std::string();
}

bool TSimpleRegValList::Move(int index, bool up) {
  bool moved = false;
  if (up) {
    if (index >= 2) {
      check_index(index);
      std::swap(items_[static_cast<std::size_t>(index - 1)], items_[static_cast<std::size_t>(index - 2)]);
      moved = true;
    }
  } else if (index < Count()) {
    check_index(index);
    std::swap(items_[static_cast<std::size_t>(index - 1)], items_[static_cast<std::size_t>(index)]);
    moved = true;
  }
  Save();
  return moved;
}
