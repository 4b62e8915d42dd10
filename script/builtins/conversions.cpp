// Conversion functions: the C* family, Hex and Oct, Int, Fix and Round.
#include "script/builtins/support.h"

#include <cmath>

namespace script::builtins {
namespace {

namespace com = platform::com;

// Null cannot be converted; everything else goes through the one set of coercion rules.
const Variant& value_arg(Args a) {
  const Variant& v = arg(a, 0);
  if (v.is_null()) raise(kInvalidUseOfNull);
  return v;
}

Variant cbool(BuiltinContext&, Args a) { return Variant::from_bool(com::to_bool(value_arg(a))); }
Variant cbyte(BuiltinContext&, Args a) { return Variant::from_ui1(com::to_ui1(value_arg(a))); }
Variant ccur(BuiltinContext&, Args a) { return Variant::from_currency(com::to_currency(value_arg(a))); }
// CDate of a text that is a number ("1") is that day number, as Windows converts it.
Variant cdate(BuiltinContext&, Args a) {
  const Variant& v = value_arg(a);
  if (v.type() == VarType::String) {
    double n;
    try {
      n = com::to_r8(v);
    } catch (const com::VariantError&) {
      return Variant::from_date(com::to_date(v));
    }
    return Variant::from_date(com::to_date(Variant::from_r8(n)));
  }
  return Variant::from_date(com::to_date(v));
}
Variant cdbl(BuiltinContext&, Args a) { return Variant::from_r8(com::to_r8(value_arg(a))); }
Variant cint(BuiltinContext&, Args a) { return Variant::from_i2(com::to_i2(value_arg(a))); }
Variant clng(BuiltinContext&, Args a) { return Variant::from_i4(com::to_i4(value_arg(a))); }
Variant csng(BuiltinContext&, Args a) { return Variant::from_r4(com::to_r4(value_arg(a))); }
Variant cstr(BuiltinContext& ctx, Args a) { return string_result(ctx, com::to_string(value_arg(a))); }

// Hex and Oct round to a whole number; Integer and Byte values show 16 bits, the rest 32.
std::string radix_text(Args a, unsigned bits_per_digit) {
  const Variant v = com::default_value(arg(a, 0));
  std::uint32_t n;
  switch (v.type()) {
    case VarType::Empty: n = 0; break;
    case VarType::I2:
    case VarType::UI1:
    case VarType::Bool: n = static_cast<std::uint16_t>(com::to_i2(v)); break;
    default: n = static_cast<std::uint32_t>(com::to_i4(v)); break;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const unsigned mask = (1u << bits_per_digit) - 1;
  std::string out;
  do {
    out.insert(out.begin(), kDigits[n & mask]);
    n >>= bits_per_digit;
  } while (n != 0);
  return out;
}

Variant hex(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  return Variant::from_string(radix_text(a, 4));
}

Variant oct(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  return Variant::from_string(radix_text(a, 3));
}

// Applies `op` to a number and keeps its type: Integer stays Integer, Currency stays Currency,
// text and dates become Double, Empty and booleans become Integer.
template <class Op>
Variant keep_type(const Variant& in, Op op, bool keep_date) {
  const Variant v = com::default_value(in);
  switch (v.type()) {
    case VarType::Empty: return Variant::from_i2(0);
    case VarType::Null: return Variant::null();
    case VarType::I2: return v;
    case VarType::I4: return v;
    case VarType::UI1: return v;
    case VarType::Bool: return Variant::from_i2(v.as_bool() ? -1 : 0);
    case VarType::R4: return Variant::from_r4(float(op(double(v.as_r4()))));
    case VarType::Currency: return Variant::from_currency(op(v.as_currency()));
    case VarType::Date:
      return keep_date ? Variant::from_date(op(v.as_date())) : Variant::from_r8(op(v.as_date()));
    default: return Variant::from_r8(op(com::to_r8(v)));
  }
}

struct Floor {
  double operator()(double x) const { return std::floor(x); }
  Currency operator()(Currency c) const {
    std::int64_t q = c.scaled / 10000;
    if (c.scaled % 10000 < 0) --q;
    return {q * 10000};
  }
};

struct Trunc {
  double operator()(double x) const { return std::trunc(x); }
  Currency operator()(Currency c) const { return {c.scaled / 10000 * 10000}; }
};


struct RoundTo {
  int places;
  double operator()(double x) const {
    if (!std::isfinite(x)) return x;
    if (places == 0) return com::round_half_even(x);
    const double scale = std::pow(10.0, places);
    const double scaled = x * scale;
    if (!std::isfinite(scaled)) return x;
    return com::round_half_even(scaled) / scale;
  }
  Currency operator()(Currency c) const {
    if (places >= 4) return c;
    std::int64_t unit = 1;
    for (int i = places; i < 4; ++i) unit *= 10;
    std::int64_t q = c.scaled / unit, r = c.scaled % unit;
    if (r < 0) {
      r += unit;
      --q;
    }
    if (2 * r > unit || (2 * r == unit && (q & 1))) ++q;
    return {q * unit};
  }
};

Variant int_of(BuiltinContext&, Args a) { return keep_type(arg(a, 0), Floor{}, true); }
Variant fix_of(BuiltinContext&, Args a) { return keep_type(arg(a, 0), Trunc{}, true); }

Variant round_of(BuiltinContext&, Args a) {
  const std::int32_t places = long_arg_or(a, 1, 0);
  if (places < 0) raise(err::kInvalidProcedureCall);
  return keep_type(arg(a, 0), RoundTo{std::min(places, 308)}, false);
}

constexpr Builtin kFunctions[] = {
    {"CBool", 1, 1, guarded<cbool>},
    {"CByte", 1, 1, guarded<cbyte>},
    {"CCur", 1, 1, guarded<ccur>},
    {"CDate", 1, 1, guarded<cdate>},
    {"CDbl", 1, 1, guarded<cdbl>},
    {"CInt", 1, 1, guarded<cint>},
    {"CLng", 1, 1, guarded<clng>},
    {"CSng", 1, 1, guarded<csng>},
    {"CStr", 1, 1, guarded<cstr>},
    {"Hex", 1, 1, guarded<hex>},
    {"Oct", 1, 1, guarded<oct>},
    {"Int", 1, 1, guarded<int_of>},
    {"Fix", 1, 1, guarded<fix_of>},
    {"Round", 1, 2, guarded<round_of>},
};

}  // namespace

std::span<const Builtin> conversion_functions() { return kFunctions; }

}  // namespace script::builtins
