// Host files underneath the Win32-shaped layer: the descriptor owner, the exclusive file lock and
// the atomic writer that every writer of the suite goes through (INI files, hives, caches,
// records, secrets, copies). Paths are host paths; failures return the errno value (0 = done).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Owns one descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);
  // Closes now; errno of a failed close (a late write error of some file systems), else 0.
  [[nodiscard]] int close();

 private:
  int fd_ = -1;
};

// Writes every byte; a short write (a signal, a pipe) continues with the rest.
[[nodiscard]] int write_all(int fd, std::string_view bytes);
// Reads to the end of the file.
[[nodiscard]] int read_all(int fd, std::string& out);

// The exclusive lock of a file, between processes (flock) and between the handles of one process.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;
  ~FileLock() { unlock(); }

  // Locks ".<name>.lock" beside `file`: a file that writers replace by rename cannot carry its own
  // lock, waiters must queue on one inode that stays.
  [[nodiscard]] int lock_beside(const std::filesystem::path& file);
  // Locks the entry itself (a folder, or a lock file that is never replaced).
  [[nodiscard]] int lock(const std::filesystem::path& path, bool create = false);
  // The lock file lock_beside takes.
  [[nodiscard]] static std::filesystem::path path_beside(const std::filesystem::path& file);
  // How long lock() waits for another holder before it fails with ETIMEDOUT (for the process).
  static constexpr std::chrono::milliseconds kDefaultWait{30000};
  static void set_wait_limit(std::chrono::milliseconds limit);
  void unlock();
  [[nodiscard]] bool locked() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;
};

struct AtomicWriteOptions {
  // fsync of the data before the rename: after a crash the name holds the old bytes or the new ones.
  bool durable = true;
  // fsync of the folder after the rename: the new name itself survives a power loss.
  bool sync_folder = false;
  // False: an existing target is kept and the commit fails with EEXIST (first writer wins).
  bool replace = true;
  // Permissions of the new file; unset: those of the file it replaces, else 0666 less the umask.
  std::optional<mode_t> mode;
  // Also keeps the replaced file's owner (where we may give files away, as root).
  bool keep_owner = false;
};

// The prefix of the temporary files beside `target` (hidden from listings and cleared by
// remove_stale_temps).
[[nodiscard]] std::string temp_prefix_of(const std::filesystem::path& target);
// Removes the temporary files a writer that died left beside `target`. Only call it while
// holding the target's lock, or another writer's file in progress goes too.
void remove_stale_temps(const std::filesystem::path& target);

// One replacement of a file: a temporary file beside the target, written whole, then renamed over
// the target. Destroyed before commit() the temporary file goes and the target stays as it was.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { discard(); }

  [[nodiscard]] int open(const std::filesystem::path& target, const AtomicWriteOptions& options = {});
  [[nodiscard]] int write(std::string_view bytes);
  // For writers that take a file name (hivex): the temporary file, same inode as fd().
  [[nodiscard]] const std::filesystem::path& temp_path() const { return temp_; }
  [[nodiscard]] int fd() const { return fd_.get(); }
  // Sets the permissions, syncs (if durable), renames over the target, syncs the folder (if asked).
  [[nodiscard]] int commit();
  void discard();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  AtomicWriteOptions options_;
  std::optional<mode_t> old_mode_;  // of the file replaced
  uid_t old_uid_ = 0;
  gid_t old_gid_ = 0;
  UniqueFd fd_;
};

// The whole replacement in one call.
[[nodiscard]] int replace_file(const std::filesystem::path& target, std::string_view bytes,
                               const AtomicWriteOptions& options = {});

// rename that never replaces an existing `to` (EEXIST then).
[[nodiscard]] int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// fsync of a folder (after a rename or a new entry in it).
[[nodiscard]] int sync_folder(const std::filesystem::path& folder);

}  // namespace platform
