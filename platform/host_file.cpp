#include "platform/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>

namespace platform {
namespace fs = std::filesystem;

void UniqueFd::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() {
  if (fd_ < 0) return 0;
  const int r = ::close(fd_);
  fd_ = -1;
  // Linux releases the descriptor even when close reports EINTR; only a real error counts.
  return r != 0 && errno != EINTR ? errno : 0;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int read_all(int fd, std::string& out) {
  out.clear();
  struct stat st;
  std::size_t want = 1 << 16;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) want = static_cast<std::size_t>(st.st_size) + 1;
  std::size_t used = 0;
  for (;;) {
    if (out.size() < used + 1) out.resize(used + want);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      out.clear();
      return e;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    want = 1 << 16;
  }
  out.resize(used);
  return 0;
}

// ---- FileLock -------------------------------------------------------------------------------

namespace {

fs::path folder_of(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

std::atomic<long long> g_lock_wait_ms{FileLock::kDefaultWait.count()};

// Waits a bounded time: a holder that hangs (a stopped process, a dead NFS client) must not hang
// every writer behind it. ETIMEDOUT when the time is up.
int flock_exclusive(int fd) {
  const auto limit = std::chrono::milliseconds(g_lock_wait_ms.load());
  const auto start = std::chrono::steady_clock::now();
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (std::chrono::steady_clock::now() - start >= limit) return ETIMEDOUT;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
}

}  // namespace

int FileLock::lock_beside(const fs::path& file) { return lock(path_beside(file), true); }

int FileLock::lock(const fs::path& path, bool create) {
  unlock();
  UniqueFd fd(create ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644)
                     : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return errno;
  if (const int e = flock_exclusive(fd.get())) return e;
  fd_ = std::move(fd);
  return 0;
}

void FileLock::set_wait_limit(std::chrono::milliseconds limit) { g_lock_wait_ms.store(limit.count()); }

std::filesystem::path FileLock::path_beside(const std::filesystem::path& file) {
  return folder_of(file) / ("." + file.filename().string() + ".lock");
}

void FileLock::unlock() {
  if (fd_) ::flock(fd_.get(), LOCK_UN);
  fd_.reset();
}

// ---- AtomicFile -----------------------------------------------------------------------------

std::string temp_prefix_of(const fs::path& target) { return ".tnp-" + target.filename().string() + "."; }

void remove_stale_temps(const fs::path& target) {
  const std::string prefix = temp_prefix_of(target);
  DIR* d = ::opendir(folder_of(target).c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(::dirfd(d), e->d_name, 0);
  ::closedir(d);
}

int AtomicFile::open(const fs::path& target, const AtomicWriteOptions& options) {
  discard();
  target_ = target;
  options_ = options;
  struct stat old{};
  if (::stat(target.c_str(), &old) == 0) {
    old_mode_ = old.st_mode & 07777;
    old_uid_ = old.st_uid;
    old_gid_ = old.st_gid;
  } else {
    old_mode_.reset();
  }
  // Owner-only while it is written (its extended attributes too, which need a writable file); the
  // permissions it ends with are set at the commit. A new file without a mode of its own is created
  // as any new file would be.
  const mode_t create_mode = options.mode || old_mode_ ? 0600 : 0666;
  static std::atomic<unsigned> counter{0};
  const std::string base = (folder_of(target) / temp_prefix_of(target)).string() + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
    std::string name = base + std::to_string(counter++);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd >= 0) {
      fd_.reset(fd);
      temp_ = std::move(name);
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  return fd_ ? 0 : EEXIST;
}

int AtomicFile::write(std::string_view bytes) { return fd_ ? write_all(fd_.get(), bytes) : EBADF; }

int AtomicFile::commit() {
  if (!fd_) return EBADF;
  int err = 0;
  if (options_.mode) {
    if (::fchmod(fd_.get(), *options_.mode) != 0) err = errno;
  } else if (old_mode_) {
    if (options_.keep_owner) (void)!::fchown(fd_.get(), old_uid_, old_gid_);  // only root may give files away
    if (::fchmod(fd_.get(), *old_mode_) != 0) err = errno;
  }
  if (!err && options_.durable && ::fsync(fd_.get()) != 0) err = errno;
  if (const int e = fd_.close(); !err) err = e;
  if (!err) {
    if (options_.replace) {
      if (::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    } else {
      err = rename_no_replace(temp_, target_);
    }
  }
  if (err) ::unlink(temp_.c_str());
  temp_.clear();
  if (!err && options_.sync_folder) err = sync_folder(folder_of(target_));
  return err;
}

void AtomicFile::discard() {
  fd_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int replace_file(const fs::path& target, std::string_view bytes, const AtomicWriteOptions& options) {
  AtomicFile file;
  if (const int e = file.open(target, options)) return e;
  if (const int e = file.write(bytes)) return e;
  return file.commit();
}

int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link never replaces; folders are checked first.
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
  }
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int sync_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  return ::fsync(fd.get()) != 0 ? errno : 0;
}

}  // namespace platform
