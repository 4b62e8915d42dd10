// Lists the files of a folder by mask and gives the folder signature that validates the header
// caches: "/FOLDER:" + folder + "/CACHEVALUE:" + a sum over sizes and time stamps + "/".
#pragma once

#include <string>
#include <vector>

class TFileLister {
 public:
  // Lists folder + mask (the folder with its trailing backslash). Files of 0 or 1 byte and
  // folders are left out. A listing that finds nothing gives the signature with the sum 0.
  void ListFiles(const std::string& folder, const std::string& mask);
  [[nodiscard]] int Count() const { return static_cast<int>(files_.size()); }
  // Name i (no folder), counted from 1; outside 1..Count throws std::out_of_range.
  [[nodiscard]] std::string GetFile(int index) const;
  [[nodiscard]] const std::string& GetCacheValue() const { return cache_value_; }

 private:
  std::vector<std::string> files_;
  std::string cache_value_;
};
