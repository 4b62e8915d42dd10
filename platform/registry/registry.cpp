#include "platform/registry/registry.h"

#include "platform/debug.h"
#include "platform/machine.h"
#include "platform/privileges.h"
#include "platform/registry/registry_state.h"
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

namespace {

std::unique_ptr<State> g_state;
// The open write batch of the process: its depth and the hives it changed.
int g_batch_depth = 0;
pid_t g_batch_process = 0;
std::vector<std::shared_ptr<Hive>> g_batch_hives;
// A failure of a save inside the batch (reg_save_batch), reported when the batch ends.
RegError g_batch_failure = kErrorSuccess;
std::string g_batch_failure_detail;

// A child forked inside a batch (tests do) has no part in it: the parent saves its changes.
void drop_inherited_batch() {
  if (g_batch_depth == 0 || g_batch_process == ::getpid()) return;
  for (const auto& hive : g_batch_hives) hive->abandon_batch();
  g_batch_hives.clear();
  g_batch_depth = 0;
  g_batch_failure = kErrorSuccess;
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


RegError open_or_create(const RegKey& parent, std::string_view subkey, std::uint32_t access, RegKey& result,
                        bool create, bool* created) {
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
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

std::mutex g_registry_mutex;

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
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  Key* node;
  if (const RegError e = readable_node(s, key, kKeyEnumerateSubKeys, loc, node)) return e;
  return subkey_names(s, loc, node, names);
}

RegError reg_enum_key(const RegKey& key, std::uint32_t index, std::string& name) {
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
  set_detail({});
  State& s = state();
  Loc loc;
  std::uint32_t access;
  if (const RegError e = loc_of(s, key, loc, access)) return e;
  Key* node;
  return node_of(loc, node);
}

void reg_reset_cache() {
  std::lock_guard lock(g_registry_mutex);
  drop_inherited_batch();
  (void)end_batch_hives();  // what an open batch changed is saved first
  g_state.reset();
}

RegError reg_save_batch() {
  std::lock_guard lock(g_registry_mutex);
  drop_inherited_batch();
  if (g_batch_depth == 0) return kErrorSuccess;
  set_detail({});
  const RegError e = end_batch_hives();
  if (e && !g_batch_failure) {
    g_batch_failure = e;
    g_batch_failure_detail = reg_error_detail();
  }
  return e;
}

RegWriteBatch::RegWriteBatch() {
  std::lock_guard lock(g_registry_mutex);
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
  std::lock_guard lock(g_registry_mutex);
  set_detail({});
  if (g_batch_depth == 0 || g_batch_process != ::getpid()) return kErrorSuccess;  // inherited and dropped
  if (--g_batch_depth > 0) return kErrorSuccess;
  const RegError e = end_batch_hives();
  const RegError earlier = std::exchange(g_batch_failure, kErrorSuccess);
  if (earlier) {
    set_detail(std::move(g_batch_failure_detail));
    return earlier;
  }
  return e;
}

}  // namespace platform
