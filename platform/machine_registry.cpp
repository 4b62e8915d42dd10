// The registry reads of the machine's facts, through the registry module.
#include "platform/machine_registry.h"

#include "platform/registry/registry.h"
#include "platform/text.h"

namespace platform::machine_registry {
namespace {

RegRoot root_of(Root root) { return root == Root::LocalMachine ? RegRoot::LocalMachine : RegRoot::CurrentUser; }

bool open(Root root, std::string_view key, RegKey& out) {
  return reg_open_key(RegKey(root_of(root)), key, kKeyRead, out) == kErrorSuccess;
}

}  // namespace

std::optional<StringValue> read_string(Root root, std::string_view key, std::string_view value) {
  RegKey k;
  if (!open(root, key, k)) return std::nullopt;
  RegValue v;
  if (reg_query_value(k, value, v) != kErrorSuccess || (v.type != kRegSz && v.type != kRegExpandSz)) return std::nullopt;
  return StringValue{std::string(value), v.as_string(), v.type == kRegExpandSz};
}

std::optional<std::uint32_t> read_dword(Root root, std::string_view key, std::string_view value) {
  RegKey k;
  if (!open(root, key, k)) return std::nullopt;
  RegValue v;
  if (reg_query_value(k, value, v) != kErrorSuccess || v.type != kRegDword) return std::nullopt;
  return v.as_dword();
}

bool key_exists(Root root, std::string_view key) {
  RegKey k;
  return open(root, key, k);
}

std::vector<StringValue> string_values(Root root, std::string_view key) {
  std::vector<StringValue> out;
  RegKey k;
  if (!open(root, key, k)) return out;
  for (std::uint32_t i = 0;; ++i) {
    std::string name;
    RegValue v;
    if (reg_enum_value(k, i, name, &v) != kErrorSuccess) break;
    if (v.type == kRegSz || v.type == kRegExpandSz) out.push_back({name, v.as_string(), v.type == kRegExpandSz});
  }
  return out;
}

std::vector<std::string> subkeys(Root root, std::string_view key) {
  std::vector<std::string> names;
  RegKey k;
  if (open(root, key, k)) (void)reg_enum_key_names(k, names);
  return names;
}

std::string current_user_sid() {
  // HKEY_USERS holds .Default and the user's own hive.
  std::vector<std::string> names;
  (void)reg_enum_key_names(RegKey(RegRoot::Users), names);
  for (const auto& name : names) {
    if (!iequals(name, ".Default")) return name;
  }
  return {};
}

}  // namespace platform::machine_registry
