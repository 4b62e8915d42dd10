// File access of the engine's readers and writers over the platform layer's file functions. Every
// name is a Windows path inside the machine.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine_files {

// A file that cannot be opened: the class library's file-open error.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole content of a regular file, opened for reading with writers denied. Raises
// EFOpenError ("Cannot open file "name". reason") when it is missing, not a regular file,
// unreadable or open for writing elsewhere.
[[nodiscard]] std::string ReadWholeFile(std::string_view FileName);

[[nodiscard]] bool FileExists(std::string_view FileName);

// Size in bytes; empty when the file does not exist or is not a regular file.
[[nodiscard]] std::optional<std::uint64_t> FileSize(std::string_view FileName);

// Copies Source over Dest (replacing it whole, or leaving it as it was); the copy keeps the
// source's permissions. False on failure.
[[nodiscard]] bool CopyFileOver(std::string_view Source, std::string_view Dest);

[[nodiscard]] bool DeleteFile(std::string_view FileName);

// An append-only handle: every write goes to the file's current end, whatever other processes
// wrote meanwhile. A missing file is created owner-only.
class AppendFile {
 public:
  [[nodiscard]] bool Open(std::string_view FileName);
  // One write call for the whole buffer, so lines of several writers never interleave.
  [[nodiscard]] bool Write(std::string_view Bytes);
  void Close();
  [[nodiscard]] bool IsOpen() const { return file_.has_value(); }

 private:
  std::optional<platform::File> file_;
};

}  // namespace engine_files
