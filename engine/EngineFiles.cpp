#include "engine/EngineFiles.h"

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace engine_files {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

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

AppendFile::AppendFile(AppendFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

AppendFile::~AppendFile() { Close(); }

// The platform's File has no append mode and creates files for everyone, so this opens the
// resolved host file itself: O_APPEND puts each write at the current end even while other
// processes write, and a new file is owner-only.
bool AppendFile::Open(std::string_view FileName) {
  Close();
  const auto where = platform::resolve(FileName);
  if (!where || !where->parent_exists) return false;
  const int fd =
      ::open(where->host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    platform::set_last_error(platform::win32_from_errno(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    platform::set_last_error(platform::kErrorAccessDenied);
    return false;
  }
  fd_ = fd;
  return true;
}

bool AppendFile::Write(std::string_view Bytes) {
  if (fd_ < 0) return false;
  // One write call per line; a short write (a full disk) continues with the rest.
  return WriteAll(fd_, Bytes);
}

void AppendFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace engine_files
