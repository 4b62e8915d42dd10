// Internal: the few registry reads the machine's facts need (system.cpp), kept in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::machine_registry {

enum class Root { LocalMachine, CurrentUser };

struct StringValue {
  std::string name;
  std::string data;
  bool expandable = false;  // REG_EXPAND_SZ
};

[[nodiscard]] std::optional<StringValue> read_string(Root root, std::string_view key, std::string_view value);
[[nodiscard]] std::optional<std::uint32_t> read_dword(Root root, std::string_view key, std::string_view value);
[[nodiscard]] bool key_exists(Root root, std::string_view key);
// The string values of a key (REG_SZ and REG_EXPAND_SZ), in the key's order.
[[nodiscard]] std::vector<StringValue> string_values(Root root, std::string_view key);
[[nodiscard]] std::vector<std::string> subkeys(Root root, std::string_view key);
// The security identifier whose hive is HKEY_CURRENT_USER; "" when unknown.
[[nodiscard]] std::string current_user_sid();

}  // namespace platform::machine_registry
