#include "engine/EngineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine_files {
namespace {

std::string HostPath(std::string_view name) {
  std::string p(name);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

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
  const std::string path = HostPath(FileName);
  auto fail = [&](int err) -> EFOpenError {
    return EFOpenError("Cannot open file \"" + std::string(FileName) + "\". " + std::strerror(err));
  };
  if (path.empty()) throw fail(ENOENT);
  // Non-blocking so that a FIFO under the name cannot hang the reader; it is refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw fail(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw fail(errno);
  if (!S_ISREG(st.st_mode)) throw fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

bool FileExists(std::string_view FileName) {
  struct stat st {};
  const std::string path = HostPath(FileName);
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::uint64_t> FileSize(std::string_view FileName) {
  struct stat st {};
  const std::string path = HostPath(FileName);
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool CopyFileOver(std::string_view Source, std::string_view Dest) {
  std::string data;
  try {
    data = ReadWholeFile(Source);
  } catch (const EFOpenError&) {
    return false;
  }
  const std::string dest = HostPath(Dest);
  // The copy is built beside the target and renamed over it, so a failed copy leaves the old
  // archive whole.
  std::string temp = dest + ".XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return false;
  const bool ok = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0;
  if (!ok || ::rename(temp.c_str(), dest.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool DeleteFile(std::string_view FileName) {
  const std::string path = HostPath(FileName);
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

AppendFile::AppendFile(AppendFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(std::string_view FileName) {
  Close();
  const std::string path = HostPath(FileName);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool AppendFile::Write(std::string_view Bytes) {
  if (fd_ < 0) return false;
  // O_APPEND makes each write land at the current end in one piece; a short write (a full disk)
  // continues with the rest.
  return WriteAll(fd_, Bytes);
}

void AppendFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace engine_files
