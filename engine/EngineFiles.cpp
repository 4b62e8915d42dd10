#include "engine/EngineFiles.h"

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"

#include <utility>

namespace engine_files {

std::string ReadWholeFile(std::string_view FileName) {
  auto fail = [&] {
    return EFOpenError("Cannot open file \"" + std::string(FileName) + "\". " +
                       platform::error_string(platform::last_error()));
  };
  auto file = platform::File::open(FileName, platform::Access::Read, platform::kShareRead,
                                   platform::Disposition::OpenExisting);
  if (!file) throw fail();
  auto data = file->read_all();
  if (!data) throw fail();
  return std::move(*data);
}

bool FileExists(std::string_view FileName) { return platform::file_exists(FileName); }

std::optional<std::uint64_t> FileSize(std::string_view FileName) {
  if (!platform::file_exists(FileName)) return std::nullopt;
  return platform::file_size(FileName);
}

bool CopyFileOver(std::string_view Source, std::string_view Dest) {
  return platform::copy_file(Source, Dest, false);
}

bool DeleteFile(std::string_view FileName) { return platform::delete_file(FileName); }

// Every write goes to the current end even while other processes write; a new file is owner-only.
bool AppendFile::Open(std::string_view FileName) {
  Close();
  file_ = platform::File::open(FileName, platform::Access::Write, platform::kShareAll, platform::Disposition::OpenAlways,
                               platform::kOpenAppend | platform::kOpenPrivate);
  return file_.has_value();
}

bool AppendFile::Write(std::string_view Bytes) { return file_ && file_->write(Bytes); }

void AppendFile::Close() { file_.reset(); }

}  // namespace engine_files
