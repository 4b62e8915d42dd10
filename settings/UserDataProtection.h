// Data protected for the current user, as the Windows data-protection service does it for the
// stored proxy password: libsodium's secretbox with a key of the user's own. The key lives in
// $XDG_CONFIG_HOME/tarnix-pro/user-data.key (0600, folder 0700), outside the machine's drives,
// so that no plugin reaches it through a path. Nothing here ever writes a secret to any output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace user_data_protection {

// The key file (whether it exists or not).
[[nodiscard]] std::filesystem::path key_file();

// The protected form of the text; creates the key on first use. Throws std::runtime_error when
// the key cannot be made or read.
[[nodiscard]] std::vector<std::uint8_t> protect(std::string_view clear_text);

// The text back; empty optional when the data is not ours, was changed, or the key is missing.
[[nodiscard]] std::optional<std::string> unprotect(std::span<const std::uint8_t> data);

}  // namespace user_data_protection
