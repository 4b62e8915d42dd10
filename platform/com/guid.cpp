#include "platform/com/com.h"

#include <cstdio>
#include <cstdlib>

namespace platform::com {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> Guid::parse(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  std::uint8_t bytes[16];
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  Guid g;
  g.data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
            std::uint32_t(bytes[2]) << 8 | bytes[3];
  g.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  return g;
}

std::string Guid::to_string() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                unsigned(data1), unsigned(data2), unsigned(data3), data4[0], data4[1], data4[2],
                data4[3], data4[4], data4[5], data4[6], data4[7]);
  return buf;
}

Guid guid(std::string_view text) {
  auto g = Guid::parse(text);
  if (!g) {
    std::fprintf(stderr, "malformed class or interface identifier literal: %.*s\n",
                 int(text.size()), text.data());
    std::abort();
  }
  return *g;
}

const Guid IID_IUnknown = guid("{00000000-0000-0000-C000-000000000046}");
const Guid IID_IDispatch = guid("{00020400-0000-0000-C000-000000000046}");
const Guid IID_IClassFactory = guid("{00000001-0000-0000-C000-000000000046}");

namespace {
thread_local std::optional<ErrorInfo> t_error_info;
}

void set_error_info(ErrorInfo info) { t_error_info = std::move(info); }
void clear_error_info() { t_error_info.reset(); }
std::optional<ErrorInfo> take_error_info() { return std::exchange(t_error_info, std::nullopt); }

}  // namespace platform::com
