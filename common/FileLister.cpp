#include "common/FileLister.h"

#include "platform/file.h"

#include <cstdint>
#include <stdexcept>

namespace {
// The DOS stamp of 1 January 1999, 00:00.
constexpr std::int64_t kStampBase = 0x26210000;
}  // namespace

void TFileLister::ListFiles(const std::string& folder, const std::string& mask) {
  files_.clear();
  std::int64_t sum = 0;
  // Entries of any attributes count, so the DOS attributes need not be read.
  if (const auto entries = platform::find_files(folder + mask, false)) {
    for (const platform::FindData& e : *entries) {
      if (e.name.empty() || e.size <= 1) continue;
      files_.push_back(e.name);
      // Sizes and stamps count as the signed 32-bit numbers the signature has always used.
      sum += static_cast<std::int32_t>(static_cast<std::uint32_t>(e.size)) +
             static_cast<std::int64_t>(static_cast<std::int32_t>(e.dos_date_time())) - kStampBase;
    }
  }
  cache_value_ = "/FOLDER:" + folder + "/CACHEVALUE:" + std::to_string(sum) + "/";
}

std::string TFileLister::GetFile(int index) const {
  if (index < 1 || index > Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index - 1) + ")");
  return files_[static_cast<std::size_t>(index - 1)];
}
