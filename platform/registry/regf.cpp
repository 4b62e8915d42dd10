#include "platform/registry/regf.h"

#include "platform/host_file.h"
#include "platform/registry/regf_create.h"
#include "platform/text.h"

#include <fcntl.h>
#include <hivex.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace platform::registry_detail {
namespace {

std::string errno_text(int e) { return std::strerror(e); }

struct HivexCloser {
  void operator()(hive_h* h) const { hivex_close(h); }
};
using HivexPtr = std::unique_ptr<hive_h, HivexCloser>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using CPtr = std::unique_ptr<T, FreeDeleter>;

// The child of `node` named `name` (case ignored, non-ASCII too), 0 when there is none.
hive_node_h regf_child(hive_h* h, hive_node_h node, std::string_view name) {
  CPtr<hive_node_h> kids(hivex_node_children(h, node));
  if (!kids) return 0;
  for (hive_node_h* k = kids.get(); *k; ++k) {
    CPtr<char> n(hivex_node_name(h, *k));
    if (n && iequals(n.get(), name)) return *k;
  }
  return 0;
}

// hivex takes the type in its enumeration, which holds only the types it names: any other number
// goes in as the same bytes (the library is C, where the field is a plain int), never through a
// conversion C++ leaves undefined.
void set_raw_type(hive_set_value& sv, std::uint32_t type) {
  static_assert(sizeof(sv.t) == sizeof(type));
  std::memcpy(&sv.t, &type, sizeof type);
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


}  // namespace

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

RegError load_regf(const std::filesystem::path& file, KeyStore& store) {
  HivexPtr h(hivex_open(file.c_str(), 0));
  if (!h) {
    set_detail(file.string() + ": hivex cannot open the hive: " + errno_text(errno));
    return kErrorBadDb;
  }
  // The file's bytes, for the value types and the bound of the work.
  std::string bytes;
  {
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || read_all(fd.get(), bytes) != 0) {
      set_detail(file.string() + ": " + errno_text(errno));
      return kErrorCantRead;
    }
  }
  RegfLoad load;
  load.h = h.get();
  load.file = bytes;
  load.budget = bytes.size() / 4;
  load.seen.insert(hivex_root(h.get()));
  if (!load_regf_node(load, hivex_root(h.get()), *store.root, 0)) {
    set_detail(file.string() + ": " + load.error);
    return kErrorBadDb;
  }
  return kErrorSuccess;
}

RegError write_regf(const std::filesystem::path& file, const std::vector<Change>& changes,
                    const std::filesystem::path& out) {
  HivexPtr h(hivex_open(file.c_str(), HIVEX_OPEN_WRITE));
  if (!h) {
    set_detail(file.string() + ": hivex cannot open the hive for writing: " + errno_text(errno));
    return kErrorBadDb;
  }
  auto fail = [&](const std::string& what) {
    set_detail(file.string() + ": " + what + ": " + errno_text(errno));
    return kErrorCantWrite;
  };
  // The hive before these changes: value types read from their cells (only a delete rewrites
  // other values; hivex edits its own copy and writes it at commit).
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
          const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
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
  if (hivex_commit(h.get(), out.c_str(), 0) != 0) return fail("cannot write the hive");
  return kErrorSuccess;
}

}  // namespace platform::registry_detail

namespace platform {
namespace {

constexpr std::size_t kBaseBlock = 0x1000;
constexpr std::size_t kBinSize = 0x1000;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t filetime_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return (static_cast<std::uint64_t>(s) + 11644473600ULL) * 10000000ULL;
}

// A self-relative security descriptor: owner Administrators, group SYSTEM, a DACL that gives
// Everyone full access to the key and what is created below it.
std::vector<std::uint8_t> security_descriptor() {
  const std::uint8_t owner[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};  // S-1-5-32-544
  const std::uint8_t group[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};                     // S-1-5-18
  const std::uint8_t dacl[] = {2, 0, 28, 0, 1, 0, 0, 0,                                  // ACL, one ACE
                               0, 0x03, 20, 0, 0x3F, 0x00, 0x0F, 0x00,                   // allow, inherit, KEY_ALL_ACCESS
                               1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};                      // S-1-1-0
  std::vector<std::uint8_t> sd(20);
  sd[0] = 1;
  put16(sd, 2, 0x8004);  // self-relative, DACL present
  const std::size_t owner_at = sd.size();
  sd.insert(sd.end(), std::begin(owner), std::end(owner));
  const std::size_t group_at = sd.size();
  sd.insert(sd.end(), std::begin(group), std::end(group));
  const std::size_t dacl_at = sd.size();
  sd.insert(sd.end(), std::begin(dacl), std::end(dacl));
  put32(sd, 4, static_cast<std::uint32_t>(owner_at));
  put32(sd, 8, static_cast<std::uint32_t>(group_at));
  put32(sd, 12, 0);
  put32(sd, 16, static_cast<std::uint32_t>(dacl_at));
  return sd;
}

}  // namespace

bool create_empty_regf(const std::filesystem::path& file, std::string& error, const std::string& root_name) {
  if (root_name.empty() || root_name.size() > 255) {
    error = "root key name must have 1 to 255 characters";
    return false;
  }
  const std::uint64_t now = filetime_now();
  std::vector<std::uint8_t> b(kBaseBlock + kBinSize, 0);

  // Base block.
  std::memcpy(b.data(), "regf", 4);
  put32(b, 0x04, 1);  // sequence numbers equal: a clean hive
  put32(b, 0x08, 1);
  put64(b, 0x0C, now);
  put32(b, 0x14, 1);  // format 1.3
  put32(b, 0x18, 3);
  put32(b, 0x1C, 0);  // primary file
  put32(b, 0x20, 1);  // direct memory load
  put32(b, 0x24, 0x20);  // root cell
  put32(b, 0x28, static_cast<std::uint32_t>(kBinSize));
  put32(b, 0x2C, 1);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 0x1FC; i += 4)
    sum ^= static_cast<std::uint32_t>(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24));
  put32(b, 0x1FC, sum);

  // The one hive bin.
  const std::size_t bin = kBaseBlock;
  std::memcpy(b.data() + bin, "hbin", 4);
  put32(b, bin + 4, 0);
  put32(b, bin + 8, static_cast<std::uint32_t>(kBinSize));
  put64(b, bin + 0x14, now);

  auto round8 = [](std::size_t n) { return (n + 7) & ~std::size_t{7}; };

  // Root key (nk).
  const std::size_t nk = 0x20;
  const std::size_t nk_size = round8(4 + 76 + root_name.size());
  const std::size_t sk = nk + nk_size;
  const auto sd = security_descriptor();
  const std::size_t sk_size = round8(4 + 20 + sd.size());
  const std::size_t free_at = sk + sk_size;
  if (free_at + 8 > kBinSize) {
    error = "root key name too long for the hive bin";
    return false;
  }
  const std::size_t k = bin + nk;
  put32(b, k, static_cast<std::uint32_t>(-static_cast<std::int32_t>(nk_size)));
  std::memcpy(b.data() + k + 4, "nk", 2);
  put16(b, k + 6, 0x2C);  // hive entry, no delete, ASCII name
  put64(b, k + 8, now);
  put32(b, k + 0x10, 0);      // access bits
  put32(b, k + 0x14, kNone);  // parent
  put32(b, k + 0x18, 0);      // subkeys
  put32(b, k + 0x1C, 0);      // volatile subkeys
  put32(b, k + 0x20, kNone);
  put32(b, k + 0x24, kNone);
  put32(b, k + 0x28, 0);      // values
  put32(b, k + 0x2C, kNone);
  put32(b, k + 0x30, static_cast<std::uint32_t>(sk));
  put32(b, k + 0x34, kNone);  // class name
  put16(b, k + 0x4C, static_cast<std::uint16_t>(root_name.size()));
  put16(b, k + 0x4E, 0);
  std::memcpy(b.data() + k + 0x50, root_name.data(), root_name.size());

  // Security (sk), a ring of one.
  const std::size_t s = bin + sk;
  put32(b, s, static_cast<std::uint32_t>(-static_cast<std::int32_t>(sk_size)));
  std::memcpy(b.data() + s + 4, "sk", 2);
  put32(b, s + 8, static_cast<std::uint32_t>(sk));
  put32(b, s + 12, static_cast<std::uint32_t>(sk));
  put32(b, s + 16, 1);
  put32(b, s + 20, static_cast<std::uint32_t>(sd.size()));
  std::memcpy(b.data() + s + 24, sd.data(), sd.size());

  // The rest of the bin is one free cell.
  put32(b, bin + free_at, static_cast<std::uint32_t>(kBinSize - free_at));

  if (const int e = replace_file(file, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))) {
    error = "cannot write " + file.string() + ": " + std::strerror(e);
    return false;
  }
  return true;
}

}  // namespace platform
