// Until the registry module is part of the library the machine has no readable registry, and
// every fact falls back to the skeleton's values.
#include "platform/machine_registry.h"

namespace platform::machine_registry {

std::optional<StringValue> read_string(Root, std::string_view, std::string_view) { return std::nullopt; }
std::optional<std::uint32_t> read_dword(Root, std::string_view, std::string_view) { return std::nullopt; }
bool key_exists(Root, std::string_view) { return false; }
std::vector<StringValue> string_values(Root, std::string_view) { return {}; }
std::vector<std::string> subkeys(Root, std::string_view) { return {}; }
std::string current_user_sid() { return {}; }

}  // namespace platform::machine_registry
