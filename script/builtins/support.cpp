#include "script/builtins/support.h"

#include "platform/text.h"
#include "script/operators.h"

#include <algorithm>
#include <cstring>

namespace script::builtins {

namespace com = platform::com;

void raise(int number) { throw ScriptError(number); }

int error_number_of(HRESULT hr) {
  // The engine's mapping; a failure it has no VBScript number for is an "Automation error".
  const int number = script::error_number_of(hr);
  return number == hr ? 440 : number;
}

bool given(Args a, std::size_t i) { return i < a.size() && !a[i].deref().is_missing(); }

const Variant& arg(Args a, std::size_t i) {
  static const Variant kMissing = Variant::missing();
  return i < a.size() ? a[i].deref() : kMissing;
}

bool is_null(Args a, std::size_t i) { return given(a, i) && arg(a, i).is_null(); }

static const Variant& non_null(Args a, std::size_t i) {
  const Variant& v = arg(a, i);
  if (v.is_null()) raise(kInvalidUseOfNull);
  if (v.is_missing()) raise(err::kArgumentNotOptional);  // Argument not optional
  return v;
}

std::string str_arg(Args a, std::size_t i) { return com::to_string(non_null(a, i)); }
std::string_view text_arg(Args a, std::size_t i, std::string& holder) {
  const Variant& v = non_null(a, i);
  if (v.type() == VarType::String) return v.as_string();
  holder = com::to_string(v);
  return holder;
}

std::int32_t long_arg(Args a, std::size_t i) { return com::to_i4(non_null(a, i)); }
std::int32_t long_arg_or(Args a, std::size_t i, std::int32_t fallback) {
  return given(a, i) ? long_arg(a, i) : fallback;
}
double dbl_arg(Args a, std::size_t i) { return com::to_r8(non_null(a, i)); }
bool bool_arg_or(Args a, std::size_t i, bool fallback) {
  return given(a, i) ? com::to_bool(non_null(a, i)) : fallback;
}

bool text_compare_arg(Args a, std::size_t i) {
  const std::int32_t mode = long_arg_or(a, i, 0);
  if (mode < 0 || mode > 2) raise(err::kInvalidProcedureCall);
  return mode != 0;
}

void check_length(const BuiltinContext& ctx, std::size_t bytes) {
  if (bytes > ctx.max_string_length) raise(err::kOutOfMemory);
  ctx.allocated += bytes;
}

Variant string_result(const BuiltinContext& ctx, std::string s) {
  check_length(ctx, s.size());
  return Variant::from_string(std::move(s));
}

namespace {
// Skips a run of ASCII bytes, eight at a time where it can.
std::size_t skip_ascii(std::string_view s, std::size_t pos, std::size_t limit) {
  while (pos + 8 <= s.size() && limit - pos >= 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + pos, 8);
    if (word & 0x8080808080808080ull) break;
    pos += 8;
  }
  return pos;
}
}  // namespace

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0, pos = 0;
  while (pos < s.size()) {
    const std::size_t run = skip_ascii(s, pos, std::string_view::npos);
    n += run - pos;
    pos = run;
    if (pos >= s.size()) break;
    if (static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
    else platform::next_char(s, pos);
    ++n;
  }
  return n;
}

std::size_t offset_of_char(std::string_view s, std::size_t index, bool* reached) {
  std::size_t pos = 0, k = 0;
  while (k < index && pos < s.size()) {
    const std::size_t run = skip_ascii(s, pos, pos + (index - k));
    k += run - pos;
    pos = run;
    if (k >= index || pos >= s.size()) break;
    if (static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
    else platform::next_char(s, pos);
    ++k;
  }
  if (reached) *reached = k >= index;
  return pos;
}

std::string_view chars_of(std::string_view s, std::size_t start, std::size_t count) {
  const std::size_t b = offset_of_char(s, start);
  if (count == std::string_view::npos) return s.substr(b);
  return s.substr(b, offset_of_char(s.substr(b), count));
}

char32_t fold_char(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  std::string one;
  platform::append_utf8(one, c);
  const std::u32string folded = platform::to_u32(platform::fold_case(one));
  if (folded.size() == 1) return folded[0];
  // Multi-character foldings (the sharp s) compare by their lower-case form.
  const std::u32string lower = platform::to_u32(platform::to_lower(one));
  return lower.size() == 1 ? lower[0] : c;
}

std::u32string fold_chars(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out) c = fold_char(c);
  return out;
}

namespace {
bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

Search::Search(std::string_view hay, std::string_view needle, bool text)
    : bytes_(!text || (is_ascii(hay) && is_ascii(needle))), original8_(hay) {
  if (bytes_) {
    if (text) {
      lowered_hay_ = platform::ascii_lower(hay);
      lowered_needle_ = platform::ascii_lower(needle);
      hay8_ = lowered_hay_;
      needle8_ = lowered_needle_;
    } else {
      hay8_ = hay;
      needle8_ = needle;
    }
  } else {
    original32_ = platform::to_u32(hay);
    hay32_ = fold_chars(original32_);
    needle32_ = fold_chars(platform::to_u32(needle));
  }
}

std::size_t Search::find(std::size_t from) const {
  return bytes_ ? hay8_.find(needle8_, from) : hay32_.find(needle32_, from);
}

std::size_t Search::rfind(std::size_t pos) const {
  return bytes_ ? hay8_.rfind(needle8_, pos) : hay32_.rfind(needle32_, pos);
}

std::string Search::piece(std::size_t begin, std::size_t end) const {
  if (bytes_) return std::string(original8_.substr(begin, end - begin));
  return platform::to_utf8(std::u32string_view(original32_).substr(begin, end - begin));
}

std::size_t Search::unit_of_char(std::size_t index) const {
  return bytes_ ? offset_of_char(original8_, index) : std::min(index, original32_.size());
}

std::size_t Search::unit_of_byte(std::size_t byte) const {
  return bytes_ ? byte : count_chars(original8_.substr(0, byte));
}

std::size_t Search::char_of_unit(std::size_t unit) const {
  return bytes_ ? count_chars(original8_.substr(0, unit)) : unit;
}

int compare_text(std::string_view a, std::string_view b, bool text) {
  std::u32string x = platform::to_u32(a), y = platform::to_u32(b);
  if (text) {
    x = fold_chars(x);
    y = fold_chars(y);
  }
  const int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Variant array_result(const BuiltinContext& ctx, std::vector<Variant> values, VarType element) {
  if (values.size() > ctx.max_array_elements) raise(err::kOutOfMemory);
  ctx.allocated += values.size() * sizeof(Variant);
  return Variant::from_array(SafeArray::vector(std::move(values), element));
}

}  // namespace script::builtins
