// String functions. Lengths and positions count characters, never UTF-8 bytes.
#include "script/builtins/support.h"

#include "platform/text.h"

#include <algorithm>

namespace script::builtins {
namespace {

// Fast versions of platform::char_count/char_substr for long texts.
std::size_t char_count(std::string_view s) { return count_chars(s); }
std::string_view char_substr(std::string_view s, std::size_t start,
                             std::size_t count = std::string_view::npos) {
  return chars_of(s, start, count);
}
using platform::to_u32;
using platform::to_utf8;

Variant len(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  std::string holder;
  return Variant::from_i4(std::int32_t(char_count(text_arg(a, 0, holder))));
}

// Lengths and counts below 0 are invalid arguments.
std::int32_t count_arg(Args a, std::size_t i) {
  const std::int32_t n = long_arg(a, i);
  if (n < 0) raise(err::kInvalidProcedureCall);
  return n;
}

Variant left(BuiltinContext& ctx, Args a) {
  const std::int32_t n = count_arg(a, 1);
  if (is_null(a, 0)) return Variant::null();
  std::string holder;
  return string_result(ctx, std::string(char_substr(text_arg(a, 0, holder), 0, std::size_t(n))));
}

Variant right(BuiltinContext& ctx, Args a) {
  const std::int32_t n = count_arg(a, 1);
  if (is_null(a, 0)) return Variant::null();
  std::string holder;
  const std::string_view s = text_arg(a, 0, holder);
  const std::size_t total = char_count(s);
  const std::size_t start = std::size_t(n) >= total ? 0 : total - std::size_t(n);
  return string_result(ctx, std::string(char_substr(s, start)));
}

Variant mid(BuiltinContext& ctx, Args a) {
  const std::int32_t start = long_arg(a, 1);
  if (start < 1) raise(err::kInvalidProcedureCall);
  const std::size_t count = given(a, 2) ? std::size_t(count_arg(a, 2)) : std::string::npos;
  if (is_null(a, 0)) return Variant::null();
  std::string holder;
  return string_result(ctx, std::string(char_substr(text_arg(a, 0, holder), std::size_t(start) - 1, count)));
}

// The head that InStr and InStrB share: the start is present when there are 3 or 4 arguments
// (trailing omitted ones do not count); then the compare mode. Gives the index of string1.
struct InStrHead {
  std::size_t base;
  std::int32_t start;
  bool text;
};
InStrHead instr_head(Args a) {
  std::size_t count = a.size();
  while (count > 0 && a[count - 1].deref().is_missing()) --count;
  InStrHead h{0, 1, false};
  if (count >= 3) {
    if (is_null(a, 0)) raise(kInvalidUseOfNull);
    h.start = long_arg(a, 0);
    if (h.start < 1) raise(err::kInvalidProcedureCall);
    h.base = 1;
  }
  h.text = text_compare_arg(a, h.base + 2);
  return h;
}

// InStr([start,] string1, string2[, compare]): the start is present when there are 3 or 4
// arguments (trailing omitted ones do not count).
Variant instr(BuiltinContext&, Args a) {
  const auto [base, start, text] = instr_head(a);
  if (is_null(a, base) || is_null(a, base + 1)) return Variant::null();
  std::string hay_holder, needle_holder;
  const std::string_view hay = text_arg(a, base, hay_holder);
  const std::string_view needle = text_arg(a, base + 1, needle_holder);
  bool reached = false;
  const std::size_t from_byte = offset_of_char(hay, std::size_t(start) - 1, &reached);
  if (!reached) return Variant::from_i4(0);
  if (needle.empty()) return Variant::from_i4(start);
  const Search search(hay, needle, text);
  const std::size_t at = search.find(search.unit_of_byte(from_byte));
  return Variant::from_i4(at == Search::npos ? 0 : std::int32_t(search.char_of_unit(at) + 1));
}

// InStrRev(string1, string2[, start[, compare]]): searches backwards from `start` (-1: the end).
Variant instr_rev(BuiltinContext&, Args a) {
  std::int32_t start = long_arg_or(a, 2, -1);
  if (start == 0 || start < -1) raise(err::kInvalidProcedureCall);
  const bool text = text_compare_arg(a, 3);
  if (is_null(a, 0) || is_null(a, 1)) return Variant::null();
  std::string hay_holder, needle_holder;
  const std::string_view hay = text_arg(a, 0, hay_holder), needle = text_arg(a, 1, needle_holder);
  const std::size_t total = char_count(hay);
  if (start == -1) start = std::int32_t(total);
  if (std::size_t(start) > total) return Variant::from_i4(0);
  if (needle.empty()) return Variant::from_i4(start);
  const Search search(hay, needle, text);
  // The match must end by character `start`.
  const std::size_t end = search.unit_of_char(std::size_t(start));
  if (search.needle_size() > end) return Variant::from_i4(0);
  const std::size_t at = search.rfind(end - search.needle_size());
  return Variant::from_i4(at == Search::npos ? 0 : std::int32_t(search.char_of_unit(at) + 1));
}

// Replace(expression, find, replacewith[, start[, count[, compare]]]): the result begins at
// `start`, as documented.
Variant replace(BuiltinContext& ctx, Args a) {
  const std::string s = str_arg(a, 0);
  const std::string find = str_arg(a, 1);
  const std::string with = str_arg(a, 2);
  const std::int32_t start = long_arg_or(a, 3, 1);
  const std::int32_t count = long_arg_or(a, 4, -1);
  if (start < 1 || count < -1) raise(err::kInvalidProcedureCall);
  const bool text = text_compare_arg(a, 5);
  const std::size_t begin = offset_of_char(s, std::size_t(start) - 1);
  if (begin >= s.size()) return Variant::from_string({});
  const std::string_view tail = std::string_view(s).substr(begin);
  if (find.empty() || count == 0) return string_result(ctx, std::string(tail));
  const Search search(tail, find, text);
  std::string out;
  std::size_t pos = 0;
  std::int32_t done = 0;
  while (count == -1 || done < count) {
    const std::size_t at = search.find(pos);
    if (at == Search::npos) break;
    out += search.piece(pos, at);
    out += with;
    check_length(ctx, out.size());
    pos = at + search.needle_size();
    ++done;
  }
  out += search.piece(pos, search.size());
  return string_result(ctx, std::move(out));
}

Variant split(BuiltinContext& ctx, Args a) {
  const std::string s = str_arg(a, 0);
  const std::string delim = given(a, 1) ? str_arg(a, 1) : std::string(" ");
  const std::int32_t limit = long_arg_or(a, 2, -1);
  if (limit < -1) raise(err::kInvalidProcedureCall);
  const bool text = text_compare_arg(a, 3);
  std::vector<Variant> parts;
  if (s.empty() || limit == 0) return array_result(ctx, {}, VarType::String);
  if (delim.empty()) {
    parts.push_back(Variant::from_string(s));
    return array_result(ctx, std::move(parts), VarType::String);
  }
  const Search search(s, delim, text);
  std::size_t pos = 0;
  while (limit == -1 || parts.size() + 1 < std::size_t(limit)) {
    const std::size_t at = search.find(pos);
    if (at == Search::npos) break;
    parts.push_back(Variant::from_string(search.piece(pos, at)));
    if (parts.size() > ctx.max_array_elements) raise(err::kOutOfMemory);
    pos = at + search.needle_size();
  }
  parts.push_back(Variant::from_string(search.piece(pos, search.size())));
  return array_result(ctx, std::move(parts), VarType::String);
}

const SafeArray& vector_arg(Args a, std::size_t i) {
  const Variant& v = arg(a, i);
  if (!v.is_array()) raise(err::kTypeMismatch);
  const SafeArray& arr = v.as_array();
  if (arr.dimensions() != 1) raise(err::kSubscriptOutOfRange);
  return arr;
}

Variant join(BuiltinContext& ctx, Args a) {
  const SafeArray& arr = vector_arg(a, 0);
  const std::string delim = given(a, 1) ? str_arg(a, 1) : std::string(" ");
  std::string out;
  bool first = true;
  for (const Variant& e : arr.data()) {
    if (!first) out += delim;
    first = false;
    out += platform::com::to_string(e);
    check_length(ctx, out.size());
  }
  return string_result(ctx, std::move(out));
}

Variant filter(BuiltinContext& ctx, Args a) {
  if (is_null(a, 0)) raise(kInvalidUseOfNull);
  const SafeArray& arr = vector_arg(a, 0);
  const std::string value = str_arg(a, 1);
  const bool include = bool_arg_or(a, 2, true);
  const bool text = text_compare_arg(a, 3);
  std::vector<Variant> out;
  for (const Variant& e : arr.data()) {
    std::string s = platform::com::to_string(e);
    const bool found = Search(s, value, text).find(0) != Search::npos;
    if (found == include) out.push_back(Variant::from_string(std::move(s)));
  }
  return array_result(ctx, std::move(out), VarType::String);
}

enum class Side { Left = 1, Right = 2, Both = 3 };

template <Side side>
Variant trim(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  const std::string s = str_arg(a, 0);
  std::size_t b = 0, e = s.size();
  if (int(side) & int(Side::Left))
    while (b < e && s[b] == ' ') ++b;
  if (int(side) & int(Side::Right))
    while (e > b && s[e - 1] == ' ') --e;
  return Variant::from_string(s.substr(b, e - b));
}

// Case changes map each character to one character, as Windows does ("ß" stays), so
// positions found in UCase(s) are positions in s.
template <std::string (*Map)(std::string_view)>
std::string map_chars(const std::string& s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) return Map(s);
  std::string out;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t start = pos;
    platform::next_char(s, pos);
    const std::string_view one(s.data() + start, pos - start);
    const std::string mapped = Map(one);
    out += char_count(mapped) == 1 ? mapped : std::string(one);
  }
  return out;
}

Variant ucase(BuiltinContext& ctx, Args a) {
  if (is_null(a, 0)) return Variant::null();
  return string_result(ctx, map_chars<platform::to_upper>(str_arg(a, 0)));
}

Variant lcase(BuiltinContext& ctx, Args a) {
  if (is_null(a, 0)) return Variant::null();
  return string_result(ctx, map_chars<platform::to_lower>(str_arg(a, 0)));
}

Variant space(BuiltinContext& ctx, Args a) {
  const std::int32_t n = count_arg(a, 0);
  check_length(ctx, std::size_t(n));
  return Variant::from_string(std::string(std::size_t(n), ' '));
}

// String(number, character): a character code counts modulo 256, as documented; a text gives
// its first character.
Variant string_of(BuiltinContext& ctx, Args a) {
  if (is_null(a, 0) || is_null(a, 1)) return Variant::null();
  const std::int32_t n = count_arg(a, 0);
  std::string one;
  const Variant& c = arg(a, 1);
  if (c.type() == VarType::String) {
    if (c.as_string().empty()) raise(err::kInvalidProcedureCall);
    one = std::string(char_substr(c.as_string(), 0, 1));
  } else {
    std::int32_t code = long_arg(a, 1) % 256;
    if (code < 0) code += 256;
    one = platform::cp1252_to_utf8(std::string(1, char(code)));
  }
  check_length(ctx, std::size_t(n) * one.size());
  std::string out;
  out.reserve(std::size_t(n) * one.size());
  for (std::int32_t i = 0; i < n; ++i) out += one;
  return Variant::from_string(std::move(out));
}

Variant strcomp(BuiltinContext&, Args a) {
  const bool text = text_compare_arg(a, 2);
  if (is_null(a, 0) || is_null(a, 1)) return Variant::null();
  return Variant::from_i2(std::int16_t(compare_text(str_arg(a, 0), str_arg(a, 1), text)));
}

Variant str_reverse(BuiltinContext&, Args a) {
  std::u32string s = to_u32(str_arg(a, 0));
  std::reverse(s.begin(), s.end());
  return Variant::from_string(to_utf8(s));
}

char32_t first_char(Args a) {
  const std::string s = str_arg(a, 0);
  if (s.empty()) raise(err::kInvalidProcedureCall);
  std::size_t pos = 0;
  return platform::next_char(s, pos);
}

// Asc and Chr use the Western code page (Windows-1252), as plugins written for it expect
// Chr(169) to be the copyright sign; characters outside it answer "?" as Windows does.
Variant asc(BuiltinContext&, Args a) {
  const char32_t c = first_char(a);
  std::string one;
  platform::append_utf8(one, c);
  const std::string b = platform::utf8_to_cp1252_lossy(one);
  return Variant::from_i2(std::int16_t(static_cast<unsigned char>(b.empty() ? '?' : b[0])));
}

// AscW answers the first UTF-16 unit as an Integer (negative above 32767).
Variant ascw(BuiltinContext&, Args a) {
  char32_t c = first_char(a);
  if (c > 0xFFFF) c = 0xD800 + ((c - 0x10000) >> 10);
  return Variant::from_i2(static_cast<std::int16_t>(static_cast<std::uint16_t>(c)));
}

Variant chr(BuiltinContext&, Args a) {
  const std::int32_t code = long_arg(a, 0);
  if (code < 0 || code > 255) raise(err::kInvalidProcedureCall);
  return Variant::from_string(platform::cp1252_to_utf8(std::string(1, char(code))));
}

// A lone surrogate has no UTF-8 form; it becomes the replacement character.
Variant chrw(BuiltinContext&, Args a) {
  std::int32_t code = long_arg(a, 0);
  if (code < -32768 || code > 65535) raise(err::kInvalidProcedureCall);
  if (code < 0) code += 65536;
  char32_t c = char32_t(code);
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  std::string out;
  platform::append_utf8(out, c);
  return Variant::from_string(std::move(out));
}

std::size_t utf16_units(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size();) n += platform::next_char(s, pos) > 0xFFFF ? 2 : 1;
  return n;
}

// LenB and AscB see the string as Windows stores it: UTF-16, two bytes a unit.
Variant lenb(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  return Variant::from_i4(std::int32_t(utf16_units(str_arg(a, 0)) * 2));
}

Variant ascb(BuiltinContext&, Args a) {
  char32_t c = first_char(a);
  if (c > 0xFFFF) c = 0xD800 + ((c - 0x10000) >> 10);
  return Variant::from_ui1(std::uint8_t(c & 0xFF));
}

// The byte functions (LeftB, RightB, MidB, InStrB, ChrB) work on those UTF-16 bytes, low byte
// first. A result with an odd number of bytes keeps its last byte as a unit of its own, and a
// surrogate cut from its pair becomes the replacement character.
std::string utf16_bytes(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  auto unit = [&](char32_t u) {
    out += char(u & 0xFF);
    out += char((u >> 8) & 0xFF);
  };
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = platform::next_char(s, pos);
    if (c > 0xFFFF) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

Variant from_utf16_bytes(std::string_view b) {
  std::u32string chars;
  for (std::size_t i = 0; i < b.size(); i += 2) {
    char32_t u = static_cast<unsigned char>(b[i]);
    if (i + 1 < b.size()) u |= char32_t(static_cast<unsigned char>(b[i + 1])) << 8;
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      const char32_t low = static_cast<unsigned char>(b[i + 2]) | char32_t(static_cast<unsigned char>(b[i + 3])) << 8;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        chars += 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
        continue;
      }
    }
    chars += (u >= 0xD800 && u <= 0xDFFF) ? char32_t(0xFFFD) : u;
  }
  return Variant::from_string(to_utf8(chars));
}

Variant leftb(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  const std::int32_t n = long_arg(a, 1);
  if (n < 0) raise(err::kInvalidProcedureCall);
  const std::string b = utf16_bytes(str_arg(a, 0));
  return from_utf16_bytes(std::string_view(b).substr(0, std::size_t(n)));
}

Variant rightb(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  const std::int32_t n = long_arg(a, 1);
  if (n < 0) raise(err::kInvalidProcedureCall);
  const std::string b = utf16_bytes(str_arg(a, 0));
  const std::size_t keep = std::min(b.size(), std::size_t(n));
  return from_utf16_bytes(std::string_view(b).substr(b.size() - keep));
}

Variant midb(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  const std::int32_t start = long_arg(a, 1);
  if (start < 1) raise(err::kInvalidProcedureCall);
  const std::int32_t n = long_arg_or(a, 2, -1);
  if (given(a, 2) && n < 0) raise(err::kInvalidProcedureCall);
  const std::string b = utf16_bytes(str_arg(a, 0));
  if (std::size_t(start) > b.size()) return Variant::from_string({});
  return from_utf16_bytes(std::string_view(b).substr(std::size_t(start) - 1, n < 0 ? std::string_view::npos : std::size_t(n)));
}

// InStrB([start,] string1, string2[, compare]): a byte position; matches may start at any byte.
Variant instrb(BuiltinContext&, Args a) {
  const auto [base, start, text] = instr_head(a);
  if (is_null(a, base) || is_null(a, base + 1)) return Variant::null();
  std::string hay = utf16_bytes(str_arg(a, base));
  std::string needle = utf16_bytes(str_arg(a, base + 1));
  if (std::size_t(start) > hay.size()) return Variant::from_i4(0);
  if (needle.empty()) return Variant::from_i4(start);
  if (text) {
    hay = utf16_bytes(platform::to_upper(str_arg(a, base)));
    needle = utf16_bytes(platform::to_upper(str_arg(a, base + 1)));
  }
  const std::size_t at = hay.find(needle, std::size_t(start) - 1);
  return Variant::from_i4(at == std::string::npos ? 0 : std::int32_t(at + 1));
}

Variant chrb(BuiltinContext&, Args a) {
  const std::int32_t code = long_arg(a, 0);
  if (code < 0 || code > 255) raise(err::kInvalidProcedureCall);
  return from_utf16_bytes(std::string(1, char(code)));
}

// Escape writes every character outside A-Z a-z 0-9 @*_+-./ as %XX (below 256) or %uXXXX
// (UTF-16 units); Unescape reads both forms back.
Variant escape(BuiltinContext& ctx, Args a) {
  static constexpr std::string_view kPlain = "@*_+-./";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char32_t c : to_u32(str_arg(a, 0))) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || (c < 128 && kPlain.find(char(c)) != std::string_view::npos)) {
      out += char(c);
    } else if (c < 256) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      const auto unit = [&](char32_t u) {
        out += "%u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
      };
      if (c > 0xFFFF) {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        unit(c);
      }
    }
    check_length(ctx, out.size());
  }
  return Variant::from_string(std::move(out));
}

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

Variant unescape(BuiltinContext&, Args a) {
  const std::u32string s = to_u32(str_arg(a, 0));
  std::u32string out;
  const auto hex_at = [&](std::size_t pos, std::size_t digits) -> long {
    if (pos + digits > s.size()) return -1;
    long v = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const int h = hex_value(s[pos + k]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 1 < s.size() && s[i + 1] == 'u') {
        if (const long v = hex_at(i + 2, 4); v >= 0) {
          out += char32_t(v);
          i += 5;
          continue;
        }
      } else if (const long v = hex_at(i + 1, 2); v >= 0) {
        out += char32_t(v);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  // Pair the surrogates that the %u form produced; a lone one has no UTF-8 form.
  std::u32string joined;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char32_t c = out[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      joined += 0x10000 + ((c - 0xD800) << 10) + (out[i + 1] - 0xDC00);
      ++i;
    } else {
      joined += (c >= 0xD800 && c <= 0xDFFF) ? char32_t(0xFFFD) : c;
    }
  }
  return Variant::from_string(to_utf8(joined));
}

constexpr Builtin kFunctions[] = {
    {"Len", 1, 1, guarded<len>},
    {"Left", 2, 2, guarded<left>},
    {"Right", 2, 2, guarded<right>},
    {"Mid", 2, 3, guarded<mid>},
    {"InStr", 2, 4, guarded<instr>},
    {"InStrRev", 2, 4, guarded<instr_rev>},
    {"Replace", 3, 6, guarded<replace>},
    {"Split", 1, 4, guarded<split>},
    {"Join", 1, 2, guarded<join>},
    {"Filter", 2, 4, guarded<filter>},
    {"Trim", 1, 1, guarded<trim<Side::Both>>},
    {"LTrim", 1, 1, guarded<trim<Side::Left>>},
    {"RTrim", 1, 1, guarded<trim<Side::Right>>},
    {"UCase", 1, 1, guarded<ucase>},
    {"LCase", 1, 1, guarded<lcase>},
    {"Space", 1, 1, guarded<space>},
    {"String", 2, 2, guarded<string_of>},
    {"StrComp", 2, 3, guarded<strcomp>},
    {"StrReverse", 1, 1, guarded<str_reverse>},
    {"Asc", 1, 1, guarded<asc>},
    {"AscW", 1, 1, guarded<ascw>},
    {"Chr", 1, 1, guarded<chr>},
    {"ChrW", 1, 1, guarded<chrw>},
    {"LenB", 1, 1, guarded<lenb>},
    {"AscB", 1, 1, guarded<ascb>},
    {"LeftB", 2, 2, guarded<leftb>},
    {"RightB", 2, 2, guarded<rightb>},
    {"MidB", 2, 3, guarded<midb>},
    {"InStrB", 2, 4, guarded<instrb>},
    {"ChrB", 1, 1, guarded<chrb>},
    {"Escape", 1, 1, guarded<escape>},
    {"Unescape", 1, 1, guarded<unescape>},
};

}  // namespace

std::span<const Builtin> string_functions() { return kFunctions; }

}  // namespace script::builtins
