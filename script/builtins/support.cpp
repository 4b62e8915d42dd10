#include "script/builtins/support.h"

#include "platform/text.h"

namespace script::builtins {

namespace com = platform::com;

void raise(int number) { throw ScriptError(number); }

int error_number_of(HRESULT hr) {
  if ((static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u) return hr & 0xFFFF;
  switch (hr) {
    case com::DISP_E_TYPEMISMATCH: return err::kTypeMismatch;
    case com::DISP_E_OVERFLOW: return err::kOverflow;
    case com::DISP_E_BADINDEX: return err::kSubscriptOutOfRange;
    case com::DISP_E_DIVBYZERO: return err::kDivisionByZero;
    case com::E_OUTOFMEMORY: return err::kOutOfMemory;
    case com::DISP_E_MEMBERNOTFOUND:
    case com::DISP_E_UNKNOWNNAME: return err::kNoSuchMember;
    case com::DISP_E_BADPARAMCOUNT: return err::kWrongArgCount;
    case com::DISP_E_PARAMNOTOPTIONAL: return 449;
    case com::E_POINTER: return 91;  // Object variable not set
    case com::E_INVALIDARG: return err::kInvalidProcedureCall;
    default: return 440;  // Automation error
  }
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
  if (v.is_missing()) raise(449);  // Argument not optional
  return v;
}

std::string str_arg(Args a, std::size_t i) { return com::to_string(non_null(a, i)); }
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
  if (mode < 0) raise(err::kInvalidProcedureCall);
  return mode != 0;
}

void check_length(const BuiltinContext& ctx, std::size_t bytes) {
  if (bytes > ctx.max_string_length) raise(err::kOutOfMemory);
}

Variant string_result(const BuiltinContext& ctx, std::string s) {
  check_length(ctx, s.size());
  return Variant::from_string(std::move(s));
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

std::size_t find_chars(std::u32string_view hay, std::u32string_view needle, std::size_t from,
                       bool text) {
  if (!text) return hay.find(needle, from);
  const std::u32string h = fold_chars(hay), n = fold_chars(needle);
  return h.find(n, from);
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
  return Variant::from_array(SafeArray::vector(std::move(values), element));
}

}  // namespace script::builtins
