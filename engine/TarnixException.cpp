#include "engine/TarnixException.h"

#include "engine/tnpEngine_Strings.h"

#include <charconv>
#include <cstdint>
#include <optional>

std::string tnpFormat(std::string_view Format, const std::vector<std::string>& Args) {
  std::string out;
  out.reserve(Format.size() + 32);
  std::size_t next = 0;
  for (std::size_t i = 0; i < Format.size(); ++i) {
    const char c = Format[i];
    if (c == '%' && i + 1 < Format.size()) {
      const char d = Format[i + 1];
      if (d == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      if ((d == 's' || d == 'S') && next < Args.size()) {
        out += Args[next++];
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

namespace {

std::string FileEnding(int LabelEntry, std::string_view FileName) {
  std::string s = "\r\n\r\n(";
  s += tnpEngineText(LabelEntry);
  s += ' ';
  s += FileName;
  s += ')';
  return s;
}

std::optional<int> ParseInt(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (base == 16) {
    // Hexadecimal forms cover the full 32 bits, as the platform's conversion reads them.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  if (negative) {
    if (value > 2147483648ull) return std::nullopt;
    return static_cast<int>(-static_cast<std::int64_t>(value));
  }
  if (value > 2147483647ull) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

ETarnixException ETarnixException::Create(std::string Message) {
  return ETarnixException(std::move(Message));
}

ETarnixException ETarnixException::CreateFmt(std::string_view Message,
                                             const std::vector<std::string>& Args) {
  return ETarnixException(tnpFormat(Message, Args));
}

ETarnixException ETarnixException::CreateForPlugin(std::string_view Message,
                                                   std::string_view PluginFileName) {
  return ETarnixException(std::string(Message) + FileEnding(esPluginFilename, PluginFileName));
}

ETarnixException ETarnixException::CreateForPluginFmt(std::string_view Message,
                                                      const std::vector<std::string>& Args,
                                                      std::string_view PluginFileName) {
  return ETarnixException(tnpFormat(Message, Args) + FileEnding(esPluginFilename, PluginFileName));
}

ETarnixException ETarnixException::CreateForWizard(std::string_view Message,
                                                   std::string_view WizardFileName) {
  return ETarnixException(std::string(Message) + FileEnding(esWizardFilename, WizardFileName));
}

ETarnixException ETarnixException::CreateForWizardFmt(std::string_view Message,
                                                      const std::vector<std::string>& Args,
                                                      std::string_view WizardFileName) {
  return ETarnixException(tnpFormat(Message, Args) + FileEnding(esWizardFilename, WizardFileName));
}

ERangeError::ERangeError(long long Index)
    : message_("List index out of bounds (" + std::to_string(Index) + ")") {}

int tnpStrToInt(std::string_view Text) {
  if (const auto v = ParseInt(Text)) return *v;
  throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
}

int tnpStrToIntDef(std::string_view Text, int Default) {
  const auto v = ParseInt(Text);
  return v ? *v : Default;
}
