#include "platform/registry/hive.h"

#include "platform/registry/regf.h"
#include "platform/registry/wine_format.h"
#include "platform/registry/wine_server.h"

#include "platform/debug.h"
#include "platform/host_file.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace platform::registry_detail {
namespace {

// Saves sync the data before the rename but not the folder: after a power loss the rename may be
// undone, which leaves the old file, whole.
constexpr AtomicWriteOptions kHiveWrite{};


std::string errno_text(int e) { return std::strerror(e); }

long long ns_of(const struct timespec& ts) { return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec; }

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = ns_of(st.st_mtim);
  s.ctime_ns = ns_of(st.st_ctim);
  return s;
}

RegError io_error(int e) {
  if (e == EACCES || e == EPERM || e == EROFS) return kErrorAccessDenied;
  if (e == ENOENT) return kErrorFileNotFound;
  if (e == ENOSPC || e == EDQUOT) return kErrorCantWrite;
  return kErrorCantWrite;
}

}  // namespace


bool file_stamp(const std::filesystem::path& file, FileStamp& stamp) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  stamp = stamp_of(st);
  return true;
}

// ---- Hive -----------------------------------------------------------------------------------

Hive::Hive(std::filesystem::path file, HiveFormat format, bool machine_hive, std::string relative_to)
    : file_(std::move(file)), format_(format), machine_hive_(machine_hive), default_relative_(std::move(relative_to)) {}

const std::string& Hive::relative_to() const {
  static const std::string none;
  return text_ ? text_->relative_to : none;
}

RegError Hive::refresh() {
  // The tree holds changes of the open batch the file has not.
  if (batching_ && !pending_.empty()) return kErrorSuccess;
  FileStamp now;
  if (!file_stamp(file_, now)) {
    const int e = errno;
    if (e == ENOENT && machine_hive_) {
      // A machine without this file yet: an empty hive, written on the first change.
      if (!loaded_ || stamp_.size != -1) {
        text_ = std::make_unique<TextHive>();
        init_wine_hive(*text_, default_relative_);
        root_ = text_->root;
        stamp_ = FileStamp{};
        loaded_ = true;
      }
      return kErrorSuccess;
    }
    set_detail(file_.string() + ": " + errno_text(e));
    loaded_ = false;
    return e == ENOENT ? kErrorFileNotFound : kErrorCantRead;
  }
  if (loaded_ && now == stamp_) return kErrorSuccess;
  if (format_ == HiveFormat::Regf) return load_regf(now);
  const UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    set_detail(file_.string() + ": " + errno_text(errno));
    loaded_ = false;
    return kErrorCantRead;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    set_detail(file_.string() + ": " + errno_text(errno));
    return kErrorCantRead;
  }
  return load_text(fd.get(), stamp_of(st));
}

RegError Hive::load_text(int fd, const FileStamp& stamp) {
  auto owner = std::make_unique<TextHive>();
  TextHive& fresh = *owner;
  fresh.text.resize(static_cast<std::size_t>(stamp.size));
  std::size_t got = 0;
  while (got < fresh.text.size()) {
    const ssize_t n = ::read(fd, fresh.text.data() + got, fresh.text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_detail(file_.string() + ": " + errno_text(errno));
      return kErrorCantRead;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  fresh.text.resize(got);
  if (fresh.text.empty() && machine_hive_) {
    init_wine_hive(fresh, default_relative_);
  } else {
    std::string error;
    if (!parse_wine_hive(fresh, error)) {
      set_detail(file_.string() + " " + error);
      loaded_ = false;
      return kErrorBadDb;
    }
  }
  // What the reader kept without understanding it, traced as Wine traces it, by line.
  for (const std::string& n : fresh.notes) debug_output(file_.string() + " " + n);
  text_ = std::move(owner);
  root_ = text_->root;
  stamp_ = stamp;
  loaded_ = true;
  return kErrorSuccess;
}

RegError Hive::load_regf(const FileStamp& stamp) {
  bool is_regf = false;
  if (std::string why = check_regf_header(file_, is_regf); !why.empty()) {
    set_detail(file_.string() + ": " + why);
    loaded_ = false;
    return kErrorBadDb;
  }
  auto store = std::make_unique<KeyStore>();
  if (const RegError e = registry_detail::load_regf(file_, *store)) {
    loaded_ = false;
    return e;
  }
  regf_ = std::move(store);
  root_ = regf_->root;
  stamp_ = stamp;
  loaded_ = true;
  return kErrorSuccess;
}

RegError Hive::check_writable() const {
  // A file without write permission (0444) is read-only, for root too, as the read-only attribute
  // would be on Windows; loaded hives are refused the same way when they are loaded.
  struct stat st;
  if (::stat(file_.c_str(), &st) != 0) return kErrorSuccess;  // a machine hive not yet written
  if ((st.st_mode & 0222) == 0 || ::access(file_.c_str(), W_OK) != 0) {
    set_detail(file_.string() + " is read-only");
    return kErrorAccessDenied;
  }
  return kErrorSuccess;
}

RegError Hive::lock_for_writing(FileLock& lock) {
  if (machine_hive_ && wine_server_running(file_.parent_path())) {
    set_detail(wine_server_running_text());
    return kErrorSharingViolation;
  }
  if (const RegError e = check_writable()) return e;
  if (const int e = lock.lock_beside(file_)) {
    if (e == ETIMEDOUT) {
      set_detail(file_.string() + ": the lock " + FileLock::path_beside(file_).string() +
                 " is held by another process and was not given up in time");
      return kErrorLockViolation;
    }
    set_detail(file_.string() + ": cannot lock: " + errno_text(e));
    return io_error(e);
  }
  remove_stale_temps(file_);
  return kErrorSuccess;
}

RegError Hive::apply(const Change& change) {
  if (detached) {
    set_detail("the hive " + file_.string() + " was unloaded");
    return kErrorKeyDeleted;
  }
  if (format_ == HiveFormat::Regf && change.kind == Change::Kind::SetValue && change.data.size() > kMaxRegfValueLength) {
    set_detail("value \"" + change.name + "\" has " + std::to_string(change.data.size()) +
               " bytes; a Windows hive takes at most 16344 here");
    return kErrorInvalidParameter;
  }
  bool changed = false;
  if (batching_) {
    if (const RegError e = check_writable()) return e;
    if (machine_hive_ && wine_server_running(file_.parent_path())) {
      set_detail(wine_server_running_text());
      return kErrorSharingViolation;
    }
    if (const RegError e = refresh()) return e;
    if (const RegError e = apply_to_tree(*root_, change, changed)) return e;
    pending_.push_back(change);
    pending_changed_ = pending_changed_ || changed;
    return kErrorSuccess;
  }
  FileLock lock;
  if (const RegError e = lock_for_writing(lock)) return e;
  if (const RegError e = refresh()) return e;
  if (const RegError e = apply_to_tree(*root_, change, changed)) return e;
  if (!changed) return kErrorSuccess;
  return save({change});
}

RegError Hive::end_batch() {
  batching_ = false;
  std::vector<Change> changes = std::move(pending_);
  pending_.clear();
  bool changed = std::exchange(pending_changed_, false);
  if (changes.empty()) return kErrorSuccess;
  if (detached) {
    set_detail("the hive " + file_.string() + " was unloaded");
    return kErrorKeyDeleted;
  }
  FileLock lock;
  if (const RegError e = lock_for_writing(lock)) {
    loaded_ = false;  // the tree holds changes the file does not
    return e;
  }
  RegError first_error = kErrorSuccess;
  FileStamp now;
  const bool exists = file_stamp(file_, now);
  const bool current = exists ? now == stamp_ : stamp_.size == -1;
  if (!current) {
    // Another process wrote meanwhile: the batch's changes again, on what the file holds now.
    loaded_ = false;
    if (const RegError e = refresh()) return e;
    changed = false;
    std::vector<Change> applied;
    for (Change& c : changes) {
      bool one = false;
      if (const RegError e = apply_to_tree(*root_, c, one)) {
        if (!first_error) first_error = e;
        continue;
      }
      changed = changed || one;
      applied.push_back(std::move(c));
    }
    changes = std::move(applied);
  }
  if (!changed) return first_error;
  if (const RegError e = save(changes)) return e;
  return first_error;
}

namespace {
std::atomic<std::uint64_t> g_hive_saves{0};
}  // namespace

std::uint64_t hive_saves() { return g_hive_saves.load(); }

RegError Hive::save(const std::vector<Change>& changes) {
  g_hive_saves.fetch_add(1);
  if (format_ == HiveFormat::Regf) {
    if (const RegError e = save_regf(changes)) {
      loaded_ = false;  // the tree holds a change the file does not
      return e;
    }
  } else if (const int err = replace_file(file_, serialize_wine_hive(*text_), kHiveWrite)) {
    loaded_ = false;
    set_detail(file_.string() + ": cannot save: " + errno_text(err));
    return io_error(err);
  }
  if (!file_stamp(file_, stamp_)) loaded_ = false;
  return kErrorSuccess;
}

RegError Hive::save_regf(const std::vector<Change>& changes) {
  AtomicFile out;
  if (const int e = out.open(file_, kHiveWrite)) {
    set_detail(file_.string() + ": cannot create a temporary file: " + errno_text(e));
    return kErrorCantWrite;
  }
  if (const RegError e = write_regf(file_, changes, out.temp_path())) return e;
  if (const int e = out.commit()) {
    set_detail(file_.string() + ": cannot replace the hive: " + errno_text(e));
    return kErrorCantWrite;
  }
  return kErrorSuccess;
}

}  // namespace platform::registry_detail
