#include "platform/registry/hive.h"

#include "platform/registry/wine_server.h"

#include "platform/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <hivex.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::registry_detail {
namespace {

thread_local std::string t_detail;

constexpr std::size_t kMaxRegfValueLength = 16344;  // longer data hivex writes as a form old Windows cannot read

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

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct HivexCloser {
  void operator()(hive_h* h) const { hivex_close(h); }
};
using HivexPtr = std::unique_ptr<hive_h, HivexCloser>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using CPtr = std::unique_ptr<T, FreeDeleter>;

std::string temp_prefix(const std::filesystem::path& file) { return "." + file.filename().string() + ".tmp-"; }

// Temporary files left by a writer that died while saving; only the lock holder writes them.
void remove_stale_temps(const std::filesystem::path& file) {
  const std::string prefix = temp_prefix(file);
  const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(::dirfd(d), e->d_name, 0);
  ::closedir(d);
}

int make_temp(const std::filesystem::path& file, std::string& tmp_path) {
  const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  std::string tmpl = (dir / (temp_prefix(file) + "XXXXXX")).string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd >= 0) tmp_path = tmpl;
  return fd;
}

mode_t mode_of(const std::filesystem::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) return st.st_mode & 07777;
  return 0644;
}

RegError io_error(int e) {
  if (e == EACCES || e == EPERM || e == EROFS) return kErrorAccessDenied;
  if (e == ENOENT) return kErrorFileNotFound;
  if (e == ENOSPC || e == EDQUOT) return kErrorCantWrite;
  return kErrorCantWrite;
}

bool iequal_name(std::string_view a, std::string_view b) { return iequals(a, b); }

// The child of `node` named `name` (case ignored, non-ASCII too), 0 when there is none.
hive_node_h regf_child(hive_h* h, hive_node_h node, std::string_view name) {
  CPtr<hive_node_h> kids(hivex_node_children(h, node));
  if (!kids) return 0;
  for (hive_node_h* k = kids.get(); *k; ++k) {
    CPtr<char> n(hivex_node_name(h, *k));
    if (n && iequal_name(n.get(), name)) return *k;
  }
  return 0;
}

bool load_regf_node(hive_h* h, hive_node_h node, Key& key, int depth, std::string& error) {
  if (depth > 512) {
    error = "keys nested too deeply";
    return false;
  }
  key.has_time = true;
  key.filetime = static_cast<std::uint64_t>(hivex_node_timestamp(h, node));
  key.dirty = false;
  CPtr<hive_value_h> vals(hivex_node_values(h, node));
  if (!vals) {
    error = "cannot read the values of \"" + key_path(key) + "\": " + errno_text(errno);
    return false;
  }
  for (hive_value_h* v = vals.get(); *v; ++v) {
    CPtr<char> name(hivex_value_key(h, *v));
    hive_type t;
    size_t len = 0;
    CPtr<char> data(hivex_value_value(h, *v, &t, &len));
    if (!name || (!data && len)) {
      error = "cannot read a value of \"" + key_path(key) + "\": " + errno_text(errno);
      return false;
    }
    Value val;
    val.name = key.store->keep(name.get());
    val.type = static_cast<std::uint32_t>(t);
    val.data.assign(reinterpret_cast<const std::uint8_t*>(data.get()), reinterpret_cast<const std::uint8_t*>(data.get()) + len);
    val.decoded = true;
    key.own_values().push_back(std::move(val));
  }
  CPtr<hive_node_h> kids(hivex_node_children(h, node));
  if (!kids) {
    error = "cannot read the subkeys of \"" + key_path(key) + "\": " + errno_text(errno);
    return false;
  }
  for (hive_node_h* k = kids.get(); *k; ++k) {
    CPtr<char> n(hivex_node_name(h, *k));
    if (!n) {
      error = "cannot read a key name below \"" + key_path(key) + "\"";
      return false;
    }
    Key* child = key.add_child(n.get());
    if (!load_regf_node(h, *k, *child, depth + 1, error)) return false;
  }
  return true;
}

std::uint32_t read_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

RegError check_name(std::string_view name, bool key) {
  // Win32 passes names as C strings: a NUL inside would cut them (and hivex takes C strings).
  if (name.find('\0') != std::string_view::npos) {
    set_detail(std::string(key ? "key" : "value") + " name holds a NUL character");
    return kErrorInvalidParameter;
  }
  if (key) {
    if (name.empty() || name.find('\\') != std::string_view::npos) {
      set_detail("\"" + std::string(name) + "\" is no valid key name");
      return kErrorInvalidParameter;
    }
    if (utf16_length(name) > kMaxKeyNameLength) {
      set_detail("key name longer than 255 characters");
      return kErrorInvalidParameter;
    }
  } else if (utf16_length(name) > kMaxValueNameLength) {
    set_detail("value name longer than 16383 characters");
    return kErrorInvalidParameter;
  }
  return kErrorSuccess;
}

}  // namespace

void set_detail(std::string text) { t_detail = std::move(text); }

}  // namespace platform::registry_detail

namespace platform {
const std::string& reg_error_detail() { return registry_detail::t_detail; }
}  // namespace platform

namespace platform::registry_detail {

bool file_stamp(const std::filesystem::path& file, FileStamp& stamp) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  stamp = stamp_of(st);
  return true;
}

// ---- FileLock -------------------------------------------------------------------------------

FileLock::~FileLock() { unlock(); }

void FileLock::unlock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

int FileLock::lock(const std::filesystem::path& file) {
  unlock();
  // A lock file beside the file, never replaced: waiters queue on one inode, while the file
  // itself is replaced by every save.
  const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  const std::filesystem::path lock_file = dir / ("." + file.filename().string() + ".lock");
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int e = errno;
      ::close(fd);
      return e;
    }
  }
  fd_ = fd;
  return 0;
}

int replace_file(const std::filesystem::path& file, std::string_view bytes) {
  std::string tmp;
  const int fd = make_temp(file, tmp);
  if (fd < 0) return errno;
  int err = 0;
  if (::fchmod(fd, mode_of(file)) != 0) err = errno;
  std::size_t done = 0;
  while (!err && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
  if (err) ::unlink(tmp.c_str());
  // The folder is not synced: after a power loss the rename may be undone, which leaves the old
  // file, whole; the data was synced before the name pointed to it.
  return err;
}

std::string check_regf_header(const std::filesystem::path& file, bool& is_regf) {
  is_regf = false;
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) return "cannot open: " + errno_text(errno);
  unsigned char h[512];
  std::size_t got = 0;
  while (got < sizeof h) {
    const ssize_t n = ::read(fd.fd, h + got, sizeof h - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < 4 || std::memcmp(h, "regf", 4) != 0) return "no registry hive";
  is_regf = true;
  if (got < sizeof h) return "hive header is truncated (" + std::to_string(got) + " bytes)";
  const std::uint32_t seq1 = read_u32(h + 4), seq2 = read_u32(h + 8);
  if (seq1 != seq2)
    return "hive is dirty (sequence numbers " + std::to_string(seq1) + " and " + std::to_string(seq2) +
           "): it holds changes that were never completed";
  return {};
}

// ---- tree changes ---------------------------------------------------------------------------

Key* find_key(Key& root, const std::vector<std::string>& path) {
  Key* k = &root;
  for (const auto& c : path) {
    k = k->find_child(c);
    if (!k) return nullptr;
  }
  return k;
}

RegError apply_to_tree(Key& root, const Change& ch) {
  if (ch.kind == Change::Kind::CreateKey) {
    Key* k = &root;
    for (const auto& c : ch.path) {
      Key* next = k->find_child(c);
      if (!next) {
        if (const RegError e = check_name(c, true)) return e;
        next = k->add_child(c);
        next->touch();
        k->touch();
      }
      k = next;
    }
    return kErrorSuccess;
  }
  Key* k = find_key(root, ch.path);
  if (!k) {
    set_detail("key \"" + key_path(root) + (ch.path.empty() ? "" : "\\") + "\" was deleted");
    return kErrorKeyDeleted;
  }
  switch (ch.kind) {
    case Change::Kind::SetValue: {
      if (const RegError e = check_name(ch.name, false)) return e;
      auto& values = k->own_values();
      Value* v = k->find_value(ch.name);
      if (!v) {
        values.emplace_back();
        v = &values.back();
        v->name = k->store->keep(ch.name);
      }
      v->type = ch.type;
      v->data = ch.data;
      v->raw = {};
      v->decoded = true;
      k->touch();
      return kErrorSuccess;
    }
    case Change::Kind::DeleteValue: {
      auto& values = k->own_values();
      for (auto it = values.begin(); it != values.end(); ++it)
        if (iequals(it->name, ch.name)) {
          values.erase(it);
          k->touch();
          return kErrorSuccess;
        }
      set_detail("value \"" + ch.name + "\" does not exist");
      return kErrorFileNotFound;
    }
    case Change::Kind::DeleteKey: {
      if (!k->parent) {
        set_detail("the root of a hive cannot be deleted");
        return kErrorAccessDenied;
      }
      if (!k->children.empty()) {
        set_detail("key \"" + key_path(*k) + "\" has subkeys");
        return kErrorAccessDenied;
      }
      Key* parent = k->parent;
      parent->remove_child(k);
      parent->touch();
      return kErrorSuccess;
    }
    case Change::Kind::CreateKey: break;
  }
  return kErrorSuccess;
}

// ---- Hive -----------------------------------------------------------------------------------

Hive::Hive(std::filesystem::path file, HiveFormat format, bool machine_hive, std::string relative_to)
    : file_(std::move(file)), format_(format), machine_hive_(machine_hive), default_relative_(std::move(relative_to)) {}

const std::string& Hive::relative_to() const {
  static const std::string none;
  return text_ ? text_->relative_to : none;
}

RegError Hive::refresh() {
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
  Fd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) {
    set_detail(file_.string() + ": " + errno_text(errno));
    loaded_ = false;
    return kErrorCantRead;
  }
  struct stat st;
  if (::fstat(fd.fd, &st) != 0) {
    set_detail(file_.string() + ": " + errno_text(errno));
    return kErrorCantRead;
  }
  return load_text(fd.fd, stamp_of(st));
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
  HivexPtr h(hivex_open(file_.c_str(), 0));
  if (!h) {
    set_detail(file_.string() + ": hivex cannot open the hive: " + errno_text(errno));
    loaded_ = false;
    return kErrorBadDb;
  }
  auto store = std::make_unique<KeyStore>();
  std::string error;
  if (!load_regf_node(h.get(), hivex_root(h.get()), *store->root, 0, error)) {
    set_detail(file_.string() + ": " + error);
    loaded_ = false;
    return kErrorBadDb;
  }
  regf_ = std::move(store);
  root_ = regf_->root;
  stamp_ = stamp;
  loaded_ = true;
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
  if (machine_hive_ && wine_server_running(file_.parent_path())) {
    set_detail(wine_server_running_text());
    return kErrorSharingViolation;
  }
  FileLock lock;
  if (const int e = lock.lock(file_)) {
    set_detail(file_.string() + ": cannot lock: " + errno_text(e));
    return io_error(e);
  }
  remove_stale_temps(file_);
  if (const RegError e = refresh()) return e;
  if (const RegError e = apply_to_tree(*root_, change)) return e;
  int err = 0;
  if (format_ == HiveFormat::Regf) {
    if (const RegError e = save_regf(change)) {
      loaded_ = false;  // the tree holds a change the file does not
      return e;
    }
  } else {
    err = replace_file(file_, serialize_wine_hive(*text_));
    if (err) {
      loaded_ = false;
      set_detail(file_.string() + ": cannot save: " + errno_text(err));
      return io_error(err);
    }
  }
  if (!file_stamp(file_, stamp_)) loaded_ = false;
  return kErrorSuccess;
}

RegError Hive::save_regf(const Change& ch) {
  HivexPtr h(hivex_open(file_.c_str(), HIVEX_OPEN_WRITE));
  if (!h) {
    set_detail(file_.string() + ": hivex cannot open the hive for writing: " + errno_text(errno));
    return kErrorBadDb;
  }
  auto fail = [&](const std::string& what) {
    set_detail(file_.string() + ": " + what + ": " + errno_text(errno));
    return kErrorCantWrite;
  };
  hive_node_h node = hivex_root(h.get());
  for (const auto& c : ch.path) {
    hive_node_h next = regf_child(h.get(), node, c);
    if (!next) {
      if (ch.kind != Change::Kind::CreateKey) return fail("key \"" + c + "\" is missing");
      next = hivex_node_add_child(h.get(), node, c.c_str());
      if (!next) return fail("cannot add key \"" + c + "\"");
    }
    node = next;
  }
  switch (ch.kind) {
    case Change::Kind::SetValue: {
      std::string key = ch.name;
      CPtr<hive_value_h> vals(hivex_node_values(h.get(), node));
      if (vals)
        for (hive_value_h* v = vals.get(); *v; ++v) {
          CPtr<char> n(hivex_value_key(h.get(), *v));
          if (n && iequals(n.get(), ch.name)) key = n.get();  // keeps the stored spelling
        }
      std::vector<std::uint8_t> data = ch.data;
      hive_set_value sv{key.data(), static_cast<hive_type>(ch.type), data.size(), reinterpret_cast<char*>(data.data())};
      if (hivex_node_set_value(h.get(), node, &sv, 0) != 0) return fail("cannot set value \"" + ch.name + "\"");
      break;
    }
    case Change::Kind::DeleteValue: {
      CPtr<hive_value_h> vals(hivex_node_values(h.get(), node));
      if (!vals) return fail("cannot read values");
      std::vector<std::string> keys;
      std::vector<std::vector<char>> datas;
      std::vector<hive_type> types;
      for (hive_value_h* v = vals.get(); *v; ++v) {
        CPtr<char> n(hivex_value_key(h.get(), *v));
        if (!n) return fail("cannot read a value name");
        if (iequals(n.get(), ch.name)) continue;
        hive_type t;
        size_t len = 0;
        CPtr<char> d(hivex_value_value(h.get(), *v, &t, &len));
        if (!d && len) return fail("cannot read a value");
        keys.emplace_back(n.get());
        datas.emplace_back(d.get(), d.get() + len);
        types.push_back(t);
      }
      std::vector<hive_set_value> sv(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i)
        sv[i] = hive_set_value{keys[i].data(), types[i], datas[i].size(), datas[i].data()};
      if (hivex_node_set_values(h.get(), node, sv.size(), sv.data(), 0) != 0) return fail("cannot delete value");
      break;
    }
    case Change::Kind::DeleteKey:
      if (hivex_node_delete_child(h.get(), node) != 0) return fail("cannot delete key");
      break;
    case Change::Kind::CreateKey: break;
  }
  std::string tmp;
  {
    const int fd = make_temp(file_, tmp);
    if (fd < 0) return fail("cannot create a temporary file");
    ::close(fd);
  }
  if (hivex_commit(h.get(), tmp.c_str(), 0) != 0) {
    ::unlink(tmp.c_str());
    return fail("cannot write the hive");
  }
  int err = 0;
  {
    Fd fd(::open(tmp.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0 || ::fsync(fd.fd) != 0) err = errno;
    if (!err && ::fchmod(fd.fd, mode_of(file_)) != 0) err = errno;
  }
  if (!err && ::rename(tmp.c_str(), file_.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    errno = err;
    return fail("cannot replace the hive");
  }
  return kErrorSuccess;
}

}  // namespace platform::registry_detail
