#include "platform/registry/key_tree.h"

#include "platform/registry/wine_format.h"
#include "platform/text.h"

#include <algorithm>
#include <chrono>

namespace platform::registry_detail {
namespace {

thread_local std::string t_detail;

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


constexpr std::size_t kKeyChunk = 1024;

KeyStore::KeyStore() {
  root = new_key({}, nullptr);
  root->dirty = false;
}

Key* KeyStore::new_key(std::string_view name, Key* parent) {
  if (key_chunks.empty() || chunk_used == kKeyChunk) {
    key_chunks.push_back(std::make_unique<Key[]>(kKeyChunk));
    chunk_used = 0;
  }
  Key& k = key_chunks.back()[chunk_used++];
  k.store = this;
  k.name = name;
  k.parent = parent;
  return &k;
}

std::string_view KeyStore::keep(std::string_view name) { return names.emplace_back(name); }

std::span<Value> Key::values() {
  if (owns_values) return own;
  return {store->values.data() + first_value, value_count};
}

std::span<const Value> Key::values() const { return const_cast<Key*>(this)->values(); }

std::vector<Value>& Key::own_values() {
  if (!owns_values) {
    const auto v = values();
    own.assign(v.begin(), v.end());
    owns_values = true;
  }
  return own;
}

Key* Key::find_child(std::string_view n) const {
  auto it = std::lower_bound(children.begin(), children.end(), n,
                             [](const Key* a, std::string_view b) { return compare_upper(a->name, b) < 0; });
  if (it != children.end() && compare_upper((*it)->name, n) == 0) return *it;
  // Upper-casing and folding disagree for a few characters outside ASCII; fall back to folding.
  if (is_ascii(n)) return nullptr;
  for (Key* c : children)
    if (iequals(c->name, n)) return c;
  return nullptr;
}

Key* Key::add_child(std::string_view n, bool* created) { return add_child_named(n, false, created); }

Key* Key::add_child_named(std::string_view n, bool stable, bool* created, int apart) {
  if (created) *created = false;
  auto make = [&]() {
    if (apart >= 0) wine_order_differs = wine_order_differs || apart;
    else if (!wine_order_differs)
      for (unsigned char ch : n)
        if ((ch >= 0x5B && ch <= 0x60) || ch >= 0x80) wine_order_differs = true;
    if (created) *created = true;
    return store->new_key(stable ? n : store->keep(n), this);
  };
  if (extra) extra->wine_sorted_valid = false;
  if (children.empty() || compare_upper(children.back()->name, n) < 0) {
    if (children.empty()) children.reserve(4);  // one allocation for most families
    children.push_back(make());
    return children.back();
  }
  if (Key* found = find_child(n)) return found;
  auto it = std::lower_bound(children.begin(), children.end(), n,
                             [](const Key* a, std::string_view b) { return compare_upper(a->name, b) < 0; });
  return *children.insert(it, make());
}

bool Key::remove_child(const Key* child) {
  for (auto it = children.begin(); it != children.end(); ++it)
    if (*it == child) {
      children.erase(it);
      if (extra) extra->wine_sorted_valid = false;
      return true;
    }
  return false;
}

Value* Key::find_value(std::string_view n) {
  for (Value& v : values())
    if (iequals(v.name, n)) return &v;
  return nullptr;
}

const Value* Key::find_value(std::string_view n) const { return const_cast<Key*>(this)->find_value(n); }

void Key::touch() {
  stamps_pending = false;
  for (Key* p = this; p && p->span_valid; p = p->parent) {
    p->span_valid = false;
    p->span = {};
  }
  dirty = true;
  has_time = true;
  modified = now_unix();
  filetime = unix_to_filetime(modified);
}

std::string key_path(const Key& k) {
  std::vector<const Key*> chain;
  for (const Key* p = &k; p->parent; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '\\';
    out += (*it)->name;
  }
  return out;
}

std::uint64_t now_unix() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::uint64_t unix_to_filetime(std::uint64_t s) { return (s + 11644473600ULL) * 10000000ULL; }

// ---- changes -----------------------------------------------------------------------------------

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

}  // namespace platform::registry_detail

namespace platform {
const std::string& reg_error_detail() { return registry_detail::t_detail; }
}  // namespace platform
