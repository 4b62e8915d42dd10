#include "platform/registry/registry.h"

#include "platform/debug.h"
#include "platform/machine.h"
#include "platform/privileges.h"
#include "platform/registry/hive.h"
#include "platform/host_file.h"
#include "platform/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

namespace platform {
namespace registry_detail {

constexpr std::string_view kDefaultSid = "S-1-5-21-0-0-0-1000";
constexpr int kMaxLinkDepth = 16;

struct Mount {
  std::string name;
  std::filesystem::path file;
  std::shared_ptr<Hive> hive;
};

struct State {
  std::filesystem::path root;
  std::shared_ptr<Hive> system, user, userdef;
  std::vector<Mount> mounts;
  FileStamp mounts_stamp;
  bool mounts_read = false;

  [[nodiscard]] std::filesystem::path mount_table() const { return root / ".tnp-hive-mounts"; }
};

// A position in the registry: a key of a hive, or the virtual HKEY_USERS.
struct Loc {
  std::shared_ptr<Hive> hive;
  std::vector<std::string> path;
  bool users_root = false;
  std::string display;
};

struct KeyState {
  bool predefined = false;
  RegRoot root = RegRoot::LocalMachine;
  Loc loc;
  std::uint32_t access = kKeyAllAccess;
};

namespace {

std::mutex g_mutex;
std::unique_ptr<State> g_state;
// The open write batch of the process: its depth and the hives it changed.
int g_batch_depth = 0;
pid_t g_batch_process = 0;
std::vector<std::shared_ptr<Hive>> g_batch_hives;

// A child forked inside a batch (tests do) has no part in it: the parent saves its changes.
void drop_inherited_batch() {
  if (g_batch_depth == 0 || g_batch_process == ::getpid()) return;
  for (const auto& hive : g_batch_hives) hive->abandon_batch();
  g_batch_hives.clear();
  g_batch_depth = 0;
}

// A change through the open batch, if any.
RegError apply_change(const std::shared_ptr<Hive>& hive, const Change& ch) {
  drop_inherited_batch();
  if (g_batch_depth > 0 && !hive->batching()) {
    hive->begin_batch();
    g_batch_hives.push_back(hive);
  }
  return hive->apply(ch);
}

// Saves every hive of the batch; the first failure is the result.
RegError end_batch_hives() {
  RegError first = kErrorSuccess;
  std::string detail;
  for (const auto& hive : std::exchange(g_batch_hives, {})) {
    if (const RegError e = hive->end_batch(); e && !first) {
      first = e;
      detail = reg_error_detail();
    }
  }
  if (first) set_detail(detail);
  return first;
}

State& state() {
  const std::filesystem::path& root = Machine::current().root();
  if (!g_state || g_state->root != root) {
    auto s = std::make_unique<State>();
    s->root = root;
    const Machine m(root);
    s->system = std::make_shared<Hive>(m.system_reg(), HiveFormat::WineText, true, "REGISTRY\\Machine");
    s->user = std::make_shared<Hive>(m.user_reg(), HiveFormat::WineText, true,
                                     "REGISTRY\\User\\" + std::string(kDefaultSid));
    s->userdef = std::make_shared<Hive>(m.userdef_reg(), HiveFormat::WineText, true, "REGISTRY\\User\\.Default");
    g_state = std::move(s);
  }
  return *g_state;
}

std::string user_sid(State& s) {
  if (s.user->refresh() == kErrorSuccess) {
    const std::string& rel = s.user->relative_to();
    const std::size_t p = rel.rfind('\\');
    if (p != std::string::npos && p + 1 < rel.size() && iequals(rel.substr(0, p), "REGISTRY\\User"))
      return rel.substr(p + 1);
  }
  return std::string(kDefaultSid);
}

std::vector<std::string_view> split_path(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t sep = s.find('\\', start);
    if (sep == std::string_view::npos) sep = s.size();
    if (sep > start) out.push_back(s.substr(start, sep - start));
    start = sep + 1;
  }
  return out;
}

// ---- the mount table ------------------------------------------------------------------------

std::shared_ptr<Hive> open_mounted_hive(const std::filesystem::path& file, RegError& err) {
  bool is_regf = false;
  const std::string why = check_regf_header(file, is_regf);
  HiveFormat format = HiveFormat::Regf;
  if (!is_regf) {
    std::ifstream in(file, std::ios::binary);
    char head[32] = {};
    in.read(head, sizeof head);
    if (!is_wine_text_hive(std::string_view(head, static_cast<std::size_t>(in.gcount())))) {
      set_detail(file.string() + ": no registry hive (neither a Windows hive nor a Wine registry file)");
      err = kErrorBadDb;
      return nullptr;
    }
    format = HiveFormat::WineText;
  } else if (!why.empty()) {
    set_detail(file.string() + ": " + why);
    err = kErrorBadDb;
    return nullptr;
  }
  auto hive = std::make_shared<Hive>(file, format, false, "REGISTRY\\Machine");
  err = hive->refresh();
  if (err) {
    err = err == kErrorFileNotFound ? kErrorFileNotFound : kErrorBadDb;
    return nullptr;
  }
  return hive;
}

// Re-reads the table when another process changed it.
void refresh_mounts(State& s) {
  FileStamp now;
  const bool exists = file_stamp(s.mount_table(), now);
  if (s.mounts_read && ((exists && now == s.mounts_stamp) || (!exists && s.mounts_stamp.size == -1))) return;
  std::vector<std::pair<std::string, std::filesystem::path>> entries;
  if (exists) {
    std::ifstream in(s.mount_table(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos || tab == 0) continue;
      entries.emplace_back(line.substr(0, tab), std::filesystem::path(line.substr(tab + 1)));
    }
  }
  std::vector<Mount> next;
  for (auto& [name, file] : entries) {
    std::shared_ptr<Hive> hive;
    for (auto& m : s.mounts)
      if (m.file == file && iequals(m.name, name)) hive = m.hive;
    next.push_back(Mount{name, file, hive});
  }
  for (auto& m : s.mounts) {
    const bool kept = std::any_of(next.begin(), next.end(), [&](const Mount& n) { return n.hive == m.hive; });
    if (!kept && m.hive) m.hive->detached = true;
  }
  s.mounts = std::move(next);
  s.mounts_stamp = exists ? now : FileStamp{};
  s.mounts_read = true;
}

Mount* find_mount(State& s, std::string_view name) {
  refresh_mounts(s);
  for (auto& m : s.mounts)
    if (iequals(m.name, name)) return &m;
  return nullptr;
}

// The hive of a mount, opened on first use.
RegError mount_hive(Mount& m) {
  if (m.hive) return kErrorSuccess;
  RegError err = kErrorSuccess;
  m.hive = open_mounted_hive(m.file, err);
  return err;
}

RegError save_mounts(State& s) {
  std::string text;
  for (const auto& m : s.mounts) text += m.name + "\t" + m.file.string() + "\n";
  if (const int e = replace_file(s.mount_table(), text)) {
    set_detail(s.mount_table().string() + ": " + std::strerror(e));
    return kErrorCantWrite;
  }
  file_stamp(s.mount_table(), s.mounts_stamp);
  return kErrorSuccess;
}

// ---- resolving ------------------------------------------------------------------------------

Loc root_loc(State& s, RegRoot r);
RegError walk(State& s, Loc& loc, const std::vector<std::string_view>& comps, bool create, bool open_link,
              int depth, bool* created);

bool is_mount_root(const State& s, const Loc& loc) {
  return loc.path.empty() && loc.hive && loc.hive != s.system && loc.hive != s.user && loc.hive != s.userdef;
}

// Follows a link key's SymbolicLinkValue ("\Registry\Machine\...", "\Registry\User\<SID>\...").
RegError follow_link(State& s, const Key& link, Loc& loc, int depth) {
  if (depth >= kMaxLinkDepth) {
    set_detail("too many links below \"" + loc.display + "\"");
    return kErrorFileNotFound;
  }
  const Value* v = link.find_value("SymbolicLinkValue");
  std::string error;
  if (!v || !decode_value(*v, error) || v->data.size() % 2 != 0) {
    set_detail("link key \"" + key_path(link) + "\" has no readable target " + error);
    return kErrorFileNotFound;
  }
  std::string target = utf16le_to_utf8(v->data.data(), v->data.size() / 2);
  while (!target.empty() && target.back() == '\0') target.pop_back();
  auto comps = split_path(target);
  Loc next;
  std::size_t skip;
  if (comps.size() >= 2 && iequals(comps[0], "Registry") && iequals(comps[1], "Machine")) {
    next = root_loc(s, RegRoot::LocalMachine);
    skip = 2;
  } else if (comps.size() >= 2 && iequals(comps[0], "Registry") && iequals(comps[1], "User")) {
    next = root_loc(s, RegRoot::Users);
    skip = 2;
  } else {
    set_detail("link key \"" + key_path(link) + "\" points to \"" + target + "\", outside the registry");
    return kErrorFileNotFound;
  }
  comps.erase(comps.begin(), comps.begin() + static_cast<std::ptrdiff_t>(skip));
  if (const RegError e = walk(s, next, comps, false, false, depth + 1, nullptr)) return e;
  loc = std::move(next);
  return kErrorSuccess;
}

RegError walk(State& s, Loc& loc, const std::vector<std::string_view>& comps, bool create, bool open_link,
              int depth, bool* created) {
  if (created) *created = false;
  const Hive* fresh = nullptr;  // refreshed already during this walk
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const std::string_view comp = comps[i];
    if (loc.users_root) {
      if (iequals(comp, ".Default")) loc = Loc{s.userdef, {}, false, "HKEY_USERS\\.Default"};
      else if (iequals(comp, user_sid(s))) loc = Loc{s.user, {}, false, "HKEY_USERS\\" + user_sid(s)};
      else {
        set_detail("HKEY_USERS has no key \"" + std::string(comp) + "\"");
        return create ? kErrorAccessDenied : kErrorFileNotFound;
      }
      continue;
    }
    if (loc.hive == s.system && loc.path.empty()) {
      if (Mount* m = find_mount(s, comp)) {
        if (const RegError e = mount_hive(*m)) return e;
        loc = Loc{m->hive, {}, false, "HKEY_LOCAL_MACHINE\\" + m->name};
        continue;
      }
    }
    if (loc.hive.get() != fresh) {
      if (const RegError e = loc.hive->refresh()) return e;
      fresh = loc.hive.get();
    }
    Key* node = find_key(*loc.hive->root(), loc.path);
    Key* child = node ? node->find_child(comp) : nullptr;
    if (node && !child && is_mount_root(s, loc) && iequals(comp, "CurrentControlSet")) {
      // An offline SYSTEM hive: CurrentControlSet is the set that Select\Current names.
      if (Key* select = node->find_child("Select")) {
        const Value* cur = select->find_value("Current");
        std::string error;
        if (cur && decode_value(*cur, error) && cur->data.size() == 4) {
          const std::uint32_t n = cur->data[0] | (cur->data[1] << 8) | (cur->data[2] << 16) |
                                  (static_cast<std::uint32_t>(cur->data[3]) << 24);
          char name[32];
          std::snprintf(name, sizeof name, "ControlSet%03u", n);
          child = node->find_child(name);
        }
      }
    }
    if (!child) {
      if (!node) {
        set_detail("key \"" + loc.display + "\" was deleted");
        return create ? kErrorKeyDeleted : kErrorFileNotFound;
      }
      if (!create) {
        set_detail("key \"" + loc.display + "\\" + std::string(comp) + "\" does not exist");
        return kErrorFileNotFound;
      }
      Change ch;
      ch.kind = Change::Kind::CreateKey;
      ch.path = loc.path;
      for (std::size_t j = i; j < comps.size(); ++j) ch.path.emplace_back(comps[j]);
      if (const RegError e = apply_change(loc.hive, ch)) return e;
      for (std::size_t j = i; j < comps.size(); ++j) {
        loc.path.emplace_back(comps[j]);
        loc.display += "\\" + std::string(comps[j]);
      }
      if (created) *created = true;
      return kErrorSuccess;
    }
    if (child->is_link && !(open_link && i + 1 == comps.size())) {
      if (const RegError e = follow_link(s, *child, loc, depth)) return e;
      continue;
    }
    loc.path.emplace_back(child->name);
    loc.display += "\\";
    loc.display += child->name;
  }
  return kErrorSuccess;
}

Loc root_loc(State& s, RegRoot r) {
  switch (r) {
    case RegRoot::LocalMachine: return Loc{s.system, {}, false, "HKEY_LOCAL_MACHINE"};
    case RegRoot::CurrentUser: return Loc{s.user, {}, false, "HKEY_CURRENT_USER"};
    case RegRoot::Users: return Loc{nullptr, {}, true, "HKEY_USERS"};
    case RegRoot::ClassesRoot:
    case RegRoot::CurrentConfig: {
      const bool classes = r == RegRoot::ClassesRoot;
      Loc loc{s.system, {}, false, "HKEY_LOCAL_MACHINE"};
      const auto comps = split_path(classes ? "Software\\Classes" : "System\\CurrentControlSet\\Hardware Profiles\\Current");
      if (walk(s, loc, comps, false, false, 0, nullptr) != kErrorSuccess) {
        // Missing: the plain path, created by the first key created below it.
        loc = Loc{s.system, {}, false, {}};
        for (auto c : comps) loc.path.emplace_back(c);
      }
      loc.display = classes ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_CONFIG";
      return loc;
    }
  }
  return {};
}

// The location of a handle, or an error for a closed one.
RegError loc_of(State& s, const RegKey& key, Loc& loc, std::uint32_t& access) {
  const auto& st = key.state();
  if (!st) {
    set_detail("the key handle is not open");
    return kErrorInvalidHandle;
  }
  access = st->access;
  loc = st->predefined ? root_loc(s, st->root) : st->loc;
  return kErrorSuccess;
}

RegError need(std::uint32_t access, std::uint32_t right, const Loc& loc) {
  if ((access & right) == right) return kErrorSuccess;
  set_detail("the handle of \"" + loc.display + "\" was not opened with the needed access");
  return kErrorAccessDenied;
}

// The key a location names, refreshed; for HKEY_USERS null with success.
RegError node_of(const Loc& loc, Key*& node) {
  node = nullptr;
  if (loc.users_root) return kErrorSuccess;
  if (loc.hive->detached) {
    set_detail("the hive of \"" + loc.display + "\" was unloaded");
    return kErrorKeyDeleted;
  }
  if (const RegError e = loc.hive->refresh()) return e;
  node = find_key(*loc.hive->root(), loc.path);
  if (!node) {
    set_detail("key \"" + loc.display + "\" does not exist any more");
    return kErrorKeyDeleted;
  }
  return kErrorSuccess;
}

RegError fail(RegError e, std::string detail) {
  set_detail(std::move(detail));
  return e;
}

RegError open_or_create(const RegKey& parent, std::string_view subkey, std::uint32_t access, RegKey& result,
                        bool create, bool* created) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  std::uint32_t parent_access;
  if (const RegError e = loc_of(s, parent, loc, parent_access)) return e;
  const auto comps = split_path(subkey);
  if (!loc.users_root) {
    Key* node;
    if (const RegError e = node_of(loc, node)) {
      if (!parent.state()->predefined || e != kErrorKeyDeleted) return e;
      if (!create) return kErrorFileNotFound;
      // A view whose key is missing (HKCR without Software\Classes) is made by the first create.
      Change ch;
      ch.kind = Change::Kind::CreateKey;
      ch.path = loc.path;
      if (const RegError e2 = apply_change(loc.hive, ch)) return e2;
    }
  }
  if (const RegError e = walk(s, loc, comps, create, false, 0, created)) return e;
  if (loc.users_root && comps.empty()) {
    auto st = std::make_shared<KeyState>();
    st->predefined = true;
    st->root = RegRoot::Users;
    st->access = access;
    result = RegKey(std::move(st));
    return kErrorSuccess;
  }
  Key* node;
  if (const RegError e = node_of(loc, node)) return e == kErrorKeyDeleted ? kErrorFileNotFound : e;
  auto st = std::make_shared<KeyState>();
  st->loc = std::move(loc);
  st->access = access;
  result = RegKey(std::move(st));
  return kErrorSuccess;
}

// Names below a location, sorted as Windows enumerates them.
RegError subkey_names(State& s, const Loc& loc, Key* node, std::vector<std::string>& names) {
  names.clear();
  if (loc.users_root) {
    names = {".Default", user_sid(s)};
    return kErrorSuccess;
  }
  names.reserve(node->children.size());
  for (const Key* c : node->children) names.emplace_back(c->name);
  if (loc.hive == s.system && loc.path.empty()) {
    refresh_mounts(s);
    for (const auto& m : s.mounts) {
      auto it = std::lower_bound(names.begin(), names.end(), m.name,
                                 [](const std::string& a, const std::string& b) { return compare_upper(a, b) < 0; });
      if (it == names.end() || compare_upper(*it, m.name) != 0) names.insert(it, m.name);
    }
  }
  return kErrorSuccess;
}

// The refreshed key behind a handle that must hold `right`: the common start of every read.
RegError readable_node(State& s, const RegKey& key, std::uint32_t right, Loc& loc, Key*& node) {
  std::uint32_t access;
  if (const RegError e = loc_of(s, key, loc, access)) return e;
  if (const RegError e = need(access, right, loc)) return e;
  return node_of(loc, node);
}

RegError change_value(const RegKey& key, Change ch, std::uint32_t right) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  std::uint32_t access;
  if (const RegError e = loc_of(s, key, loc, access)) return e;
  if (const RegError e = need(access, right, loc)) return e;
  if (loc.users_root) return fail(kErrorAccessDenied, "HKEY_USERS holds no values");
  Key* node;
  if (const RegError e = node_of(loc, node)) return e;
  ch.path = loc.path;
  return apply_change(loc.hive, ch);
}

}  // namespace
}  // namespace registry_detail

using namespace registry_detail;

// ---- RegKey ---------------------------------------------------------------------------------

RegKey::RegKey(RegRoot root) {
  auto st = std::make_shared<KeyState>();
  st->predefined = true;
  st->root = root;
  state_ = std::move(st);
}
RegKey::RegKey(std::shared_ptr<KeyState> state) : state_(std::move(state)) {}
RegKey::RegKey(RegKey&& o) noexcept : state_(std::move(o.state_)) {}
RegKey& RegKey::operator=(RegKey&& o) noexcept {
  if (this != &o) {
    reset();
    state_ = std::move(o.state_);
  }
  return *this;
}
RegKey::~RegKey() { reset(); }

void RegKey::reset() { state_.reset(); }

std::string RegKey::path() const {
  if (!state_) return {};
  if (!state_->predefined) return state_->loc.display;
  switch (state_->root) {
    case RegRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegRoot::Users: return "HKEY_USERS";
    case RegRoot::CurrentConfig: return "HKEY_CURRENT_CONFIG";
  }
  return {};
}

// ---- RegValue -------------------------------------------------------------------------------

RegValue RegValue::from_string(std::string_view utf8, std::uint32_t type) {
  return RegValue{type, utf8_to_utf16le(utf8, true)};
}

RegValue RegValue::from_dword(std::uint32_t v) {
  RegValue r{kRegDword, {}};
  for (int i = 0; i < 4; ++i) r.data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return r;
}

RegValue RegValue::from_qword(std::uint64_t v) {
  RegValue r{kRegQword, {}};
  for (int i = 0; i < 8; ++i) r.data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return r;
}

RegValue RegValue::from_multi_string(const std::vector<std::string>& items) {
  RegValue r{kRegMultiSz, {}};
  for (const auto& s : items) {
    const auto u = utf8_to_utf16le(s, true);
    r.data.insert(r.data.end(), u.begin(), u.end());
  }
  r.data.insert(r.data.end(), {0, 0});
  return r;
}

RegValue RegValue::from_binary(std::span<const std::uint8_t> bytes, std::uint32_t type) {
  return RegValue{type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

std::string RegValue::as_string() const {
  std::size_t units = 0;
  while (2 * units + 1 < data.size() && (data[2 * units] || data[2 * units + 1])) ++units;
  return utf16le_to_utf8(data.data(), units);
}

std::optional<std::uint32_t> RegValue::as_dword() const {
  if (data.size() != 4) return std::nullopt;
  return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
         (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

std::optional<std::uint64_t> RegValue::as_qword() const {
  if (data.size() != 8) return std::nullopt;
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | data[static_cast<std::size_t>(i)];
  return v;
}

std::vector<std::string> RegValue::as_multi_string() const {
  std::vector<std::string> out;
  const std::size_t units = data.size() / 2;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= units; ++i) {
    const bool end = i == units;
    if (end || (data[2 * i] == 0 && data[2 * i + 1] == 0)) {
      if (i == start) break;  // the closing empty string (or the end)
      out.push_back(utf16le_to_utf8(data.data() + 2 * start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// ---- calls ----------------------------------------------------------------------------------

RegError reg_open_key(const RegKey& parent, std::string_view subkey, std::uint32_t access, RegKey& result) {
  return open_or_create(parent, subkey, access, result, false, nullptr);
}

RegError reg_create_key(const RegKey& parent, std::string_view subkey, std::uint32_t access, RegKey& result,
                        bool* created) {
  return open_or_create(parent, subkey, access, result, true, created);
}

RegError reg_query_value(const RegKey& key, std::string_view name, RegValue& value) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyQueryValue, loc, node)) return e;
  const Value* v = node ? node->find_value(name) : nullptr;
  if (!v) return fail(kErrorFileNotFound, "value \"" + std::string(name) + "\" of \"" + loc.display + "\" does not exist");
  std::string error;
  if (!decode_value(*v, error)) return fail(kErrorBadDb, loc.hive->file().string() + " " + error);
  value.type = v->type;
  value.data = v->data;
  return kErrorSuccess;
}

RegError reg_set_value(const RegKey& key, std::string_view name, const RegValue& value) {
  Change ch;
  ch.kind = Change::Kind::SetValue;
  ch.name = std::string(name);
  ch.type = value.type;
  ch.data = value.data;
  return change_value(key, std::move(ch), kKeySetValue);
}

RegError reg_set_value(const RegKey& key, std::string_view name, std::uint32_t type,
                       std::span<const std::uint8_t> data) {
  return reg_set_value(key, name, RegValue{type, std::vector<std::uint8_t>(data.begin(), data.end())});
}

RegError reg_delete_value(const RegKey& key, std::string_view name) {
  Change ch;
  ch.kind = Change::Kind::DeleteValue;
  ch.name = std::string(name);
  return change_value(key, std::move(ch), kKeySetValue);
}

RegError reg_delete_key(const RegKey& parent, std::string_view subkey) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  std::uint32_t access;
  if (const RegError e = loc_of(s, parent, loc, access)) return e;
  const auto comps = split_path(subkey);
  if (comps.empty()) return fail(kErrorInvalidParameter, "no key named to delete");
  if (const RegError e = walk(s, loc, comps, false, true, 0, nullptr)) return e;
  if (loc.users_root || loc.path.empty()) return fail(kErrorAccessDenied, "\"" + loc.display + "\" cannot be deleted");
  Key* node;
  if (const RegError e = node_of(loc, node)) return e;
  Change ch;
  ch.kind = Change::Kind::DeleteKey;
  ch.path = loc.path;
  return apply_change(loc.hive, ch);
}

RegError reg_enum_key_names(const RegKey& key, std::vector<std::string>& names) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyEnumerateSubKeys, loc, node)) return e;
  return subkey_names(s, loc, node, names);
}

RegError reg_enum_key(const RegKey& key, std::uint32_t index, std::string& name) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyEnumerateSubKeys, loc, node)) return e;
  // A plain key answers by index; only HKEY_USERS and HKLM with its mounts need the list.
  if (node && !(loc.hive == s.system && loc.path.empty())) {
    if (index >= node->children.size()) return kErrorNoMoreItems;
    name = std::string(node->children[index]->name);
    return kErrorSuccess;
  }
  std::vector<std::string> names;
  if (const RegError e = subkey_names(s, loc, node, names)) return e;
  if (index >= names.size()) return kErrorNoMoreItems;
  name = std::move(names[index]);
  return kErrorSuccess;
}

RegError reg_enum_value_names(const RegKey& key, std::vector<std::string>& names) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyQueryValue, loc, node)) return e;
  names.clear();
  if (node)
    for (const auto& v : node->values()) names.emplace_back(v.name);
  return kErrorSuccess;
}

RegError reg_enum_value(const RegKey& key, std::uint32_t index, std::string& name, RegValue* value) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyQueryValue, loc, node)) return e;
  if (!node || index >= node->values().size()) return kErrorNoMoreItems;
  const Value& v = node->values()[index];
  name = v.name;
  if (value) {
    std::string error;
    if (!decode_value(v, error)) return fail(kErrorBadDb, loc.hive->file().string() + " " + error);
    value->type = v.type;
    value->data = v.data;
  }
  return kErrorSuccess;
}

RegError reg_query_info_key(const RegKey& key, RegKeyInfo& info) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyQueryValue, loc, node)) return e;
  info = RegKeyInfo{};
  std::vector<std::string> names;
  if (const RegError e = subkey_names(s, loc, node, names)) return e;
  info.subkeys = static_cast<std::uint32_t>(names.size());
  for (const auto& n : names)
    info.max_subkey_length = std::max(info.max_subkey_length, static_cast<std::uint32_t>(utf16_length(n)));
  if (!node) return kErrorSuccess;
  info.values = static_cast<std::uint32_t>(node->values().size());
  for (const auto& v : node->values()) {
    std::string error;
    if (!decode_value(v, error)) return fail(kErrorBadDb, loc.hive->file().string() + " " + error);
    info.max_value_name_length = std::max(info.max_value_name_length, static_cast<std::uint32_t>(utf16_length(v.name)));
    info.max_value_data_length = std::max(info.max_value_data_length, static_cast<std::uint32_t>(v.data.size()));
  }
  node->load_stamps();
  info.last_write_time = node->has_time && node->filetime ? node->filetime : unix_to_filetime(node->modified);
  return kErrorSuccess;
}

RegError reg_flush(const RegKey& key) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  std::uint32_t access;
  if (const RegError e = loc_of(s, key, loc, access)) return e;
  Key* node;
  return node_of(loc, node);
}

// ---- loaded hives ---------------------------------------------------------------------------

namespace {

bool is_local_machine(const RegKey& k) {
  return k.state() && k.state()->predefined && k.state()->root == RegRoot::LocalMachine;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

RegError reg_load_key(const RegKey& parent, std::string_view name, const std::filesystem::path& file) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  if (!parent.state()) return fail(kErrorInvalidHandle, "the key handle is not open");
  if (!holds_privilege(Privilege::Restore) || !holds_privilege(Privilege::Backup))
    return fail(kErrorPrivilegeNotHeld, "loading a hive needs the restore and backup privileges");
  if (!is_local_machine(parent)) return fail(kErrorInvalidParameter, "hives load under HKEY_LOCAL_MACHINE only");
  if (name.empty() || name.find('\\') != std::string_view::npos ||
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) ||
      utf16_length(name) > kMaxKeyNameLength)
    return fail(kErrorInvalidParameter, "\"" + std::string(name) + "\" is no valid name for a loaded hive");
  State& s = state();

  FileLock table_lock;
  if (const int e = table_lock.lock_beside(s.mount_table()))
    return fail(kErrorCantWrite, s.mount_table().string() + ": cannot lock: " + std::strerror(e));
  refresh_mounts(s);
  if (find_mount(s, name)) return fail(kErrorAlreadyExists, "a hive is already loaded as \"" + std::string(name) + "\"");
  if (s.system->refresh() == kErrorSuccess && s.system->root()->find_child(name))
    return fail(kErrorAlreadyExists, "HKEY_LOCAL_MACHINE already has a key \"" + std::string(name) + "\"");

  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(file, ec).lexically_normal();
  if (abs.native().find_first_of("\t\n") != std::string::npos)
    return fail(kErrorInvalidParameter, "a hive file name may not hold a tab or a line break");  // the table's separators
  struct stat st;
  if (::stat(abs.c_str(), &st) != 0) {
    const int e = errno;
    struct stat dst;
    const bool folder = ::stat(abs.parent_path().c_str(), &dst) == 0 && S_ISDIR(dst.st_mode);
    if (e == ENOENT && folder) return fail(kErrorFileNotFound, abs.string() + ": no such file");
    if (e == ENOENT || e == ENOTDIR) return fail(kErrorPathNotFound, abs.string() + ": no such folder");
    return fail(kErrorAccessDenied, abs.string() + ": " + std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) return fail(kErrorAccessDenied, abs.string() + " is not a file");
  // A hive is written back, so the file and its folder must be writable; a file without write
  // bits counts as read-only even for root, as the read-only attribute would on Windows.
  if ((st.st_mode & 0222) == 0 || ::access(abs.c_str(), W_OK) != 0 || ::access(abs.parent_path().c_str(), W_OK) != 0)
    return fail(kErrorAccessDenied, abs.string() + " cannot be written");
  for (const auto& m : s.mounts)
    if (same_file(m.file, abs))
      return fail(kErrorSharingViolation, abs.string() + " is already loaded as \"" + m.name + "\"");
  for (const auto* h : {&s.system, &s.user, &s.userdef})
    if (same_file((*h)->file(), abs)) return fail(kErrorSharingViolation, abs.string() + " is in use by the machine");

  RegError err = kErrorSuccess;
  auto hive = open_mounted_hive(abs, err);
  if (!hive) return err;
  s.mounts.push_back(Mount{std::string(name), abs, std::move(hive)});
  if (const RegError e = save_mounts(s)) {
    s.mounts.pop_back();
    return e;
  }
  return kErrorSuccess;
}

RegError reg_unload_key(const RegKey& parent, std::string_view name) {
  std::lock_guard lock(g_mutex);
  set_detail({});
  if (!parent.state()) return fail(kErrorInvalidHandle, "the key handle is not open");
  if (!holds_privilege(Privilege::Restore) || !holds_privilege(Privilege::Backup))
    return fail(kErrorPrivilegeNotHeld, "unloading a hive needs the restore and backup privileges");
  if (!is_local_machine(parent)) return fail(kErrorInvalidParameter, "hives load under HKEY_LOCAL_MACHINE only");
  State& s = state();
  FileLock table_lock;
  if (const int e = table_lock.lock_beside(s.mount_table()))
    return fail(kErrorCantWrite, s.mount_table().string() + ": cannot lock: " + std::strerror(e));
  refresh_mounts(s);
  auto it = std::find_if(s.mounts.begin(), s.mounts.end(), [&](const Mount& m) { return iequals(m.name, name); });
  if (it == s.mounts.end()) return fail(kErrorFileNotFound, "no hive is loaded as \"" + std::string(name) + "\"");
  // Open handles of this process hold the hive.
  if (it->hive && it->hive.use_count() > 1)
    return fail(kErrorAccessDenied, "a key inside \"" + it->name + "\" is still open");
  Mount gone = std::move(*it);
  s.mounts.erase(it);
  if (const RegError e = save_mounts(s)) {
    s.mounts.push_back(std::move(gone));
    return e;
  }
  if (gone.hive) gone.hive->detached = true;
  return kErrorSuccess;
}

std::vector<RegMount> reg_mounts() {
  std::lock_guard lock(g_mutex);
  State& s = state();
  refresh_mounts(s);
  std::vector<RegMount> out;
  for (const auto& m : s.mounts) out.push_back(RegMount{m.name, m.file});
  return out;
}

void reg_reset_cache() {
  std::lock_guard lock(g_mutex);
  drop_inherited_batch();
  (void)end_batch_hives();  // what an open batch changed is saved first
  g_state.reset();
}

RegWriteBatch::RegWriteBatch() {
  std::lock_guard lock(g_mutex);
  drop_inherited_batch();
  if (g_batch_depth++ == 0) g_batch_process = ::getpid();
}

RegWriteBatch::~RegWriteBatch() {
  if (open_ && commit() != kErrorSuccess)
    debug_output("The registry changes of a batch could not be saved: " + reg_error_detail());
}

RegError RegWriteBatch::commit() {
  if (!open_) return kErrorSuccess;
  open_ = false;
  std::lock_guard lock(g_mutex);
  set_detail({});
  if (g_batch_depth == 0 || g_batch_process != ::getpid()) return kErrorSuccess;  // inherited and dropped
  if (--g_batch_depth > 0) return kErrorSuccess;
  return end_batch_hives();
}

}  // namespace platform
