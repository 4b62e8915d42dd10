#include "platform/registry/hive.h"

#include "platform/registry/wine_server.h"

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

RegError Hive::lock_for_writing(FileLock& lock) {
  if (machine_hive_ && wine_server_running(file_.parent_path())) {
    set_detail(wine_server_running_text());
    return kErrorSharingViolation;
  }
  if (const int e = lock.lock_beside(file_)) {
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
  HivexPtr h(hivex_open(file_.c_str(), HIVEX_OPEN_WRITE));
  if (!h) {
    set_detail(file_.string() + ": hivex cannot open the hive for writing: " + errno_text(errno));
    return kErrorBadDb;
  }
  auto fail = [&](const std::string& what) {
    set_detail(file_.string() + ": " + what + ": " + errno_text(errno));
    return kErrorCantWrite;
  };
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
