#include "platform/registry/hive.h"

#include "platform/registry/wine_server.h"

#include "platform/debug.h"
#include "platform/host_file.h"
#include "platform/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <hivex.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

namespace platform::registry_detail {
namespace {

thread_local std::string t_detail;

// Saves sync the data before the rename but not the folder: after a power loss the rename may be
// undone, which leaves the old file, whole.
constexpr AtomicWriteOptions kHiveWrite{};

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

struct HivexCloser {
  void operator()(hive_h* h) const { hivex_close(h); }
};
using HivexPtr = std::unique_ptr<hive_h, HivexCloser>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using CPtr = std::unique_ptr<T, FreeDeleter>;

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

std::uint32_t read_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The data of a value. hivex also hands out the type, in raw storage here: read as its enumeration
// a type it does not name would be undefined.
char* value_bytes(hive_h* h, hive_value_h v, size_t& len) {
  alignas(hive_type) unsigned char type[sizeof(hive_type)];
  return hivex_value_value(h, v, reinterpret_cast<hive_type*>(type), &len);
}

// The type of a value as its cell stores it: a plain number. Real hives hold types outside the
// ones hivex names (0xffff0007 and the like), which its enumeration cannot hold.
std::optional<std::uint32_t> regf_value_type(std::string_view file, hive_value_h value) {
  // The cell: its size (4 bytes), "vk", name length (2), data length (4), data offset (4), type.
  if (value > file.size() || file.size() - value < 20 || file.compare(value + 4, 2, "vk") != 0) return std::nullopt;
  return read_u32(reinterpret_cast<const unsigned char*>(file.data()) + value + 16);
}

// One pass over a hive's keys. A crafted hive can list one subkey many times, level after level
// (exponential work if followed each time), or list a key below itself: each key is read once,
// the whole work is bounded by what the file's size can hold, and a key that is its own ancestor
// refuses the hive.
struct RegfLoad {
  hive_h* h = nullptr;
  std::string_view file;
  std::unordered_set<hive_node_h> seen;
  std::unordered_set<hive_node_h> ancestors;
  std::size_t budget = 0;  // keys and values still allowed: every list entry takes 4 bytes at least
  std::string error;
};

bool load_regf_node(RegfLoad& load, hive_node_h node, Key& key, int depth) {
  hive_h* h = load.h;
  std::string& error = load.error;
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
    if (load.budget-- == 0) {
      error = "lists more keys and values than its size can hold";
      return false;
    }
    CPtr<char> name(hivex_value_key(h, *v));
    const std::optional<std::uint32_t> type = regf_value_type(load.file, *v);
    size_t len = 0;
    CPtr<char> data(value_bytes(h, *v, len));
    if (!name || !type || (!data && len)) {
      error = "cannot read a value of \"" + key_path(key) + "\": " + errno_text(errno);
      return false;
    }
    Value val;
    val.name = key.store->keep(name.get());
    val.type = *type;
    val.data.assign(reinterpret_cast<const std::uint8_t*>(data.get()), reinterpret_cast<const std::uint8_t*>(data.get()) + len);
    val.decoded = true;
    key.own_values().push_back(std::move(val));
  }
  CPtr<hive_node_h> kids(hivex_node_children(h, node));
  if (!kids) {
    error = "cannot read the subkeys of \"" + key_path(key) + "\": " + errno_text(errno);
    return false;
  }
  load.ancestors.insert(node);
  for (hive_node_h* k = kids.get(); *k; ++k) {
    if (load.budget-- == 0) {
      error = "lists more keys and values than its size can hold";
      return false;
    }
    if (load.ancestors.count(*k)) {
      error = "key \"" + key_path(key) + "\" lists a key above it as its subkey";
      return false;
    }
    if (!load.seen.insert(*k).second) continue;  // listed twice: read once
    CPtr<char> n(hivex_node_name(h, *k));
    if (!n) {
      error = "cannot read a key name below \"" + key_path(key) + "\"";
      return false;
    }
    Key* child = key.add_child(n.get());
    if (!load_regf_node(load, *k, *child, depth + 1)) return false;
  }
  load.ancestors.erase(node);
  return true;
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

// hivex takes the type in its enumeration, which holds only the types it names: any other number
// goes in as the same bytes (the library is C, where the field is a plain int), never through a
// conversion C++ leaves undefined.
void set_raw_type(hive_set_value& sv, std::uint32_t type) {
  static_assert(sizeof(sv.t) == sizeof(type));
  std::memcpy(&sv.t, &type, sizeof type);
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

std::string check_regf_header(const std::filesystem::path& file, bool& is_regf) {
  is_regf = false;
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return "cannot open: " + errno_text(errno);
  unsigned char h[512];
  std::size_t got = 0;
  while (got < sizeof h) {
    const ssize_t n = ::read(fd.get(), h + got, sizeof h - got);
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

RegError apply_to_tree(Key& root, const Change& ch, bool& changed) {
  changed = false;
  if (ch.kind == Change::Kind::CreateKey) {
    Key* k = &root;
    for (const auto& c : ch.path) {
      Key* next = k->find_child(c);
      if (!next) {
        if (const RegError e = check_name(c, true)) return e;
        next = k->add_child(c);
        next->touch();
        k->touch();
        changed = true;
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
      Value* v = k->find_value(ch.name);
      if (v && v->type == ch.type) {
        std::string error;
        if (decode_value(*v, error) && v->data == ch.data) return kErrorSuccess;
      }
      changed = true;
      auto& values = k->own_values();
      v = k->find_value(ch.name);  // own_values() may have copied the loaded values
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
          changed = true;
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
      changed = true;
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
  HivexPtr h(hivex_open(file_.c_str(), 0));
  if (!h) {
    set_detail(file_.string() + ": hivex cannot open the hive: " + errno_text(errno));
    loaded_ = false;
    return kErrorBadDb;
  }
  // The file's bytes, for the value types and the bound of the work.
  std::string bytes;
  {
    const UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || read_all(fd.get(), bytes) != 0) {
      set_detail(file_.string() + ": " + errno_text(errno));
      loaded_ = false;
      return kErrorCantRead;
    }
  }
  auto store = std::make_unique<KeyStore>();
  RegfLoad load;
  load.h = h.get();
  load.file = bytes;
  load.budget = bytes.size() / 4;
  load.seen.insert(hivex_root(h.get()));
  if (!load_regf_node(load, hivex_root(h.get()), *store->root, 0)) {
    set_detail(file_.string() + ": " + load.error);
    loaded_ = false;
    return kErrorBadDb;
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
    set_detail("Wine is running on this machine and would overwrite the change; close its programs "
               "(wineserver -k) and try again");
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
      set_detail("Wine is running on this machine and would overwrite the change; close its programs "
                 "(wineserver -k) and try again");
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
  HivexPtr h(hivex_open(file_.c_str(), HIVEX_OPEN_WRITE));
  if (!h) {
    set_detail(file_.string() + ": hivex cannot open the hive for writing: " + errno_text(errno));
    return kErrorBadDb;
  }
  auto fail = [&](const std::string& what) {
    set_detail(file_.string() + ": " + what + ": " + errno_text(errno));
    return kErrorCantWrite;
  };
  // The hive as it is before these changes: value types read from their cells (only a delete
  // rewrites other values). Each change below edits the file only once all are applied, at commit.
  std::string bytes;
  bool have_bytes = false;
  for (const Change& ch : changes) {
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
        hive_set_value sv{key.data(), hive_t_REG_NONE, data.size(), reinterpret_cast<char*>(data.data())};
        set_raw_type(sv, ch.type);
        if (hivex_node_set_value(h.get(), node, &sv, 0) != 0) return fail("cannot set value \"" + ch.name + "\"");
        break;
      }
      case Change::Kind::DeleteValue: {
        CPtr<hive_value_h> vals(hivex_node_values(h.get(), node));
        if (!vals) return fail("cannot read values");
        if (!have_bytes) {
          const UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
          if (!fd || read_all(fd.get(), bytes) != 0) return fail("cannot read the hive");
          have_bytes = true;
        }
        std::vector<std::string> keys;
        std::vector<std::vector<char>> datas;
        std::vector<std::uint32_t> types;
        for (hive_value_h* v = vals.get(); *v; ++v) {
          CPtr<char> n(hivex_value_key(h.get(), *v));
          if (!n) return fail("cannot read a value name");
          if (iequals(n.get(), ch.name)) continue;
          const std::optional<std::uint32_t> t = regf_value_type(bytes, *v);
          size_t len = 0;
          CPtr<char> d(value_bytes(h.get(), *v, len));
          if (!t || (!d && len)) return fail("cannot read a value");
          keys.emplace_back(n.get());
          datas.emplace_back(d.get(), d.get() + len);
          types.push_back(*t);
        }
        std::vector<hive_set_value> sv(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
          sv[i] = hive_set_value{keys[i].data(), hive_t_REG_NONE, datas[i].size(), datas[i].data()};
          set_raw_type(sv[i], types[i]);
        }
        if (hivex_node_set_values(h.get(), node, sv.size(), sv.data(), 0) != 0) return fail("cannot delete value");
        break;
      }
      case Change::Kind::DeleteKey:
        if (hivex_node_delete_child(h.get(), node) != 0) return fail("cannot delete key");
        break;
      case Change::Kind::CreateKey: break;
    }
  }
  AtomicFile out;
  if (const int e = out.open(file_, kHiveWrite)) {
    errno = e;
    return fail("cannot create a temporary file");
  }
  if (hivex_commit(h.get(), out.temp_path().c_str(), 0) != 0) return fail("cannot write the hive");
  if (const int e = out.commit()) {
    errno = e;
    return fail("cannot replace the hive");
  }
  return kErrorSuccess;
}

}  // namespace platform::registry_detail
