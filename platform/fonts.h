// Installed fonts, looked up with fontconfig so that programs without windows can ask too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when a font family of that name is installed (case ignored).
[[nodiscard]] bool font_installed(std::string_view family);
// Every installed family, sorted by upper-cased name, each once.
[[nodiscard]] std::vector<std::string> font_families();

}  // namespace platform
