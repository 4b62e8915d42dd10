#include "runtime/TNXURLFunctions.h"

#include "platform/debug.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string TNXNormaliseURL(std::string_view text) {
  if (platform::char_count(text) <= 3) return {};
  std::string url(text);
  const char last = url.back();
  if (last == '.' || last == ',' || last == ';' || last == '!') url.pop_back();
  if (starts_with_ascii_ci(url, "http://") || starts_with_ascii_ci(url, "ftp://") ||
      starts_with_ascii_ci(url, "mailto:"))
    return url;
  if (starts_with_ascii_ci(url, "www.")) return "http://" + url;
  if (starts_with_ascii_ci(url, "ftp.")) return "ftp://" + url;
  if (url.find('@') != std::string::npos) return "mailto:" + url;
  return url;
}

std::optional<std::string> TNXURLToOpen(std::string_view text) {
  std::string url = TNXNormaliseURL(text);
  if (url.empty()) return std::nullopt;
  for (std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"}) {
    if (starts_with_ascii_ci(url, scheme) && url.size() > scheme.size()) {
      // A control character could split the address where the opener reads it.
      for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
      return url;
    }
  }
  return std::nullopt;
}

void ExecuteURL(QWidget* /*owner*/, std::string_view text) {
  const std::optional<std::string> url = TNXURLToOpen(text);
  if (!url) {
    if (platform::char_count(text) > 3) platform::debug_output("ExecuteURL: not opened, no web or mail address: " + std::string(text));
    return;
  }
  (void)platform::shell_open(*url);
}
