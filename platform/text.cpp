#include "platform/text.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {
namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined positions, which map to C1 controls
// as Windows' MultiByteToWideChar does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};


int cp1252_byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string from_qstring(const QString& s) { return s.toStdString(); }

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    std::size_t len;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string decode_input(std::string_view bytes, Encoding* detected) {
  if (is_valid_utf8(bytes)) {
    if (detected) *detected = Encoding::Utf8;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
  }
  if (detected) *detected = Encoding::Windows1252;
  return cp1252_to_utf8(bytes);
}

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0xA0) append_utf8(out, kCp1252High[c - 0x80]);
    else append_utf8(out, c);
  }
  return out;
}

std::optional<std::string> utf8_to_cp1252(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const int b = cp1252_byte(next_char(text, pos));
    if (b < 0) return std::nullopt;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

std::string utf8_to_cp1252_lossy(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const int b = cp1252_byte(next_char(text, pos));
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t next_char(std::string_view s, std::size_t& pos) {
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) { ++pos; return c; }
  std::size_t len;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
  else { ++pos; return 0xFFFD; }
  if (pos + len > s.size()) { ++pos; return 0xFFFD; }
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[pos + k]);
    if ((cc & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
    cp = (cp << 6) | (cc & 0x3F);
  }
  pos += len;
  return cp;
}

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(next_char(utf8, pos));
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string to_upper(std::string_view text) {
  if (is_ascii(text)) return ascii_upper(text);
  return from_qstring(to_qstring(text).toUpper());
}

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  return from_qstring(to_qstring(text).toLower());
}

std::string fold_case(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  return from_qstring(to_qstring(text).toCaseFolded());
}

// ASCII in one pass; anything else by Unicode folding.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if ((x | y) >= 0x80) break;
      if (x == y) continue;
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
      if (x != y) return false;
    }
    if (i == a.size()) return true;
  } else if (is_ascii(a) && is_ascii(b)) {
    // Different lengths match only through characters outside ASCII (the Kelvin sign is "k").
    return false;
  }
  return fold_case(a) == fold_case(b);
}

std::uint64_t fold_case_hash(std::string_view text) {
  constexpr std::uint64_t kBasis = 1469598103934665603ULL, kPrime = 1099511628211ULL;
  std::uint64_t h = kBasis;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      h = kBasis;
      for (unsigned char f : fold_case(text)) h = (h ^ f) * kPrime;
      return h;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    h = (h ^ c) * kPrime;
  }
  return h;
}

int compare_upper(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  bool ascii = true;
  for (std::size_t i = 0; i < n && ascii; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) {
      ascii = false;
      break;
    }
    if (x == y) continue;
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  if (ascii && is_ascii(a.substr(n)) && is_ascii(b.substr(n)))
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  const std::u32string ua = to_u32(to_upper(a)), ub = to_u32(to_upper(b));
  return ua == ub ? 0 : (ua < ub ? -1 : 1);
}

int compare_lower(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  const std::u32string ua = to_u32(to_lower(a)), ub = to_u32(to_lower(b));
  return ua == ub ? 0 : (ua < ub ? -1 : 1);
}

std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (is_ascii(haystack) && is_ascii(needle)) {
    if (needle.size() > haystack.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i)
      if (iequals(haystack.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
  }
  // Character by character, so a match never starts inside a character.
  const std::string fneedle = fold_case(needle);
  std::size_t pos = from;
  while (pos <= haystack.size()) {
    std::size_t end = pos;
    // Compare the folded text of the next char_count(needle) characters.
    const std::size_t want = char_count(needle);
    for (std::size_t k = 0; k < want && end < haystack.size(); ++k) next_char(haystack, end);
    if (fold_case(haystack.substr(pos, end - pos)) == fneedle) return pos;
    if (pos == haystack.size()) break;
    next_char(haystack, pos);
  }
  return std::string_view::npos;
}

std::size_t char_count(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::size_t char_offset(std::string_view utf8, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < index && pos < utf8.size(); ++k) next_char(utf8, pos);
  return pos;
}

std::string_view char_substr(std::string_view utf8, std::size_t start, std::size_t count) {
  const std::size_t b = char_offset(utf8, start);
  if (count == std::string_view::npos) return utf8.substr(b);
  const std::size_t e = b + char_offset(utf8.substr(b), count);
  return utf8.substr(b, e - b);
}

// Eight bytes at a time: plugin files and registry names are long runs of ASCII.
bool is_ascii(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; p < end; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

// ---- UTF-16 ---------------------------------------------------------------------------------

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      out.push_back(c);
      ++pos;
      continue;
    }
    append_utf16(out, next_char(utf8, pos));
  }
  return out;
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::string from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::vector<std::uint8_t> utf8_to_utf16le(std::string_view utf8, bool terminate) {
  const std::u16string u = to_utf16(utf8);
  std::vector<std::uint8_t> out;
  out.reserve(u.size() * 2 + 2);
  for (char16_t c : u) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminate) out.insert(out.end(), {0, 0});
  return out;
}

std::string utf16le_to_utf8(const std::uint8_t* data, std::size_t units) {
  std::u16string u(units, u'\0');
  for (std::size_t i = 0; i < units; ++i) u[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return from_utf16(u);
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      ++pos;
      ++n;
    } else {
      n += next_char(utf8, pos) >= 0x10000 ? 2 : 1;
    }
  }
  return n;
}

}  // namespace platform
