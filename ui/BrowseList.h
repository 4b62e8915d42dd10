// The back and forward history of the main window: one entry per visited plugin node.
#pragma once

#include <string>
#include <vector>

class TBrowseList {
 public:
  TBrowseList() { Clear(); }

  void Clear();
  // Moves to an equal entry (case ignored) or appends e and moves there.
  void Add(const std::string& e);
  // Entry 1..count; outside that range throws std::out_of_range.
  [[nodiscard]] const std::string& GetEntry(int index) const;
  void UpdateFlags();

  [[nodiscard]] int Position() const { return position_; }
  [[nodiscard]] int Count() const { return static_cast<int>(entries_.size()); }
  [[nodiscard]] bool CanGoBack() const { return can_go_back_; }
  [[nodiscard]] bool CanGoForward() const { return can_go_forward_; }

 private:
  std::vector<std::string> entries_;
  int position_ = -1;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
};
