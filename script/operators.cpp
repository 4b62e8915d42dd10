#include "script/operators.h"

#include "platform/text.h"
#include "script/errors.h"

#include <cmath>
#include <limits>

namespace script {

using namespace platform::com;

int error_number_of(HRESULT hr) {
  // FACILITY_CONTROL codes carry the VBScript number in their low word.
  if ((static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u) return hr & 0xFFFF;
  switch (hr) {
    case DISP_E_TYPEMISMATCH: return err::kTypeMismatch;
    case DISP_E_OVERFLOW: return err::kOverflow;
    case DISP_E_BADINDEX: return err::kSubscriptOutOfRange;
    case DISP_E_DIVBYZERO: return err::kDivisionByZero;
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return err::kNoSuchMember;
    case DISP_E_BADPARAMCOUNT: return err::kWrongArgCount;
    case DISP_E_PARAMNOTOPTIONAL: return err::kArgumentNotOptional;
    case DISP_E_NONAMEDARGS: return err::kNoNamedArguments;
    case DISP_E_ARRAYISLOCKED: return err::kArrayFixed;
    case DISP_E_BADVARTYPE: return err::kUnsupportedType;
    case E_OUTOFMEMORY: return err::kOutOfMemory;
    case E_INVALIDARG: return err::kInvalidProcedureCall;
    case E_NOTIMPL: return err::kActionNotSupported;
    case E_POINTER: return err::kObjectNotSet;
    case E_NOINTERFACE: return err::kNoAutomation;
    default: return hr;
  }
}

void throw_variant_error(const VariantError& e) { throw ScriptError(error_number_of(e.code())); }

namespace {

[[noreturn]] void mismatch() { throw ScriptError(err::kTypeMismatch); }
[[noreturn]] void overflow() { throw ScriptError(err::kOverflow); }

// Numeric kinds in the order arithmetic widens them.
enum class Num { UI1, I2, I4, R4, R8, CY, Date };

struct Operand {
  Num kind;
  std::int64_t i = 0;     // integer kinds
  double d = 0;           // R4, R8, Date
  std::int64_t cy = 0;    // Currency, scaled
  bool empty = false;
};

template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const VariantError& e) {
    throw_variant_error(e);
  }
}

double to_double_checked(const Variant& v) { return guarded([&] { return to_r8(v); }); }

Operand operand(const Variant& v) {
  Operand o;
  switch (v.type()) {
    case VarType::Empty: o.kind = Num::I2; o.empty = true; break;
    case VarType::Bool: o.kind = Num::I2; o.i = v.as_bool() ? -1 : 0; break;
    case VarType::UI1: o.kind = Num::UI1; o.i = v.as_ui1(); break;
    case VarType::I2: o.kind = Num::I2; o.i = v.as_i2(); break;
    case VarType::I4: o.kind = Num::I4; o.i = v.as_i4(); break;
    case VarType::R4: o.kind = Num::R4; o.d = v.as_r4(); break;
    case VarType::R8: o.kind = Num::R8; o.d = v.as_r8(); break;
    case VarType::Currency: o.kind = Num::CY; o.cy = v.as_currency().scaled; break;
    case VarType::Date: o.kind = Num::Date; o.d = v.as_date(); break;
    case VarType::String: o.kind = Num::R8; o.d = to_double_checked(v); break;
    default: mismatch();
  }
  return o;
}

double as_double(const Operand& o) {
  switch (o.kind) {
    case Num::UI1: case Num::I2: case Num::I4: return static_cast<double>(o.i);
    case Num::CY: return static_cast<double>(o.cy) / 10000.0;
    default: return o.d;
  }
}

__int128 as_scaled(const Operand& o) {
  switch (o.kind) {
    case Num::UI1: case Num::I2: case Num::I4: return static_cast<__int128>(o.i) * 10000;
    case Num::CY: return o.cy;
    default: {
      const double s = std::nearbyint(o.d * 10000.0);
      if (!(std::fabs(s) < 9.3e18)) overflow();
      return static_cast<__int128>(s);
    }
  }
}

Variant make_integer(Num kind, std::int64_t v) {
  // Integer -> Long -> Double, as VBScript widens a result that does not fit.
  if (kind == Num::UI1) {
    if (v >= 0 && v <= 255) return Variant::from_ui1(static_cast<std::uint8_t>(v));
    kind = Num::I2;
  }
  if (kind == Num::I2) {
    if (v >= -32768 && v <= 32767) return Variant::from_i2(static_cast<std::int16_t>(v));
    kind = Num::I4;
  }
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
    return Variant::from_i4(static_cast<std::int32_t>(v));
  return Variant::from_r8(static_cast<double>(v));
}

Variant make_real(Num kind, double d) {
  if (!std::isfinite(d)) overflow();
  if (kind == Num::R4 && std::fabs(d) <= std::numeric_limits<float>::max())
    return Variant::from_r4(static_cast<float>(d));
  return Variant::from_r8(d);
}

Variant make_currency(__int128 scaled) {
  if (scaled > std::numeric_limits<std::int64_t>::max() || scaled < std::numeric_limits<std::int64_t>::min())
    overflow();
  return Variant::from_currency(Currency{static_cast<std::int64_t>(scaled)});
}

Num result_kind(const Operand& a, const Operand& b) {
  if (a.empty && !b.empty) return b.kind;
  if (b.empty && !a.empty) return a.kind;
  const Num hi = a.kind > b.kind ? a.kind : b.kind;
  const Num lo = a.kind > b.kind ? b.kind : a.kind;
  if (hi == Num::R4 && lo == Num::I4) return Num::R8;
  return hi;
}

const Variant& plain(const Variant& v, Variant& holder) {
  const Variant& d = v.is_byref() ? v.deref() : v;
  const VarType t = d.type();
  if (t == VarType::Dispatch || t == VarType::Unknown) {
    holder = scalar(d);
    return holder;
  }
  return d;
}

enum class Arith { Add, Sub, Mul };

Variant arith(Arith op, const Variant& x, const Variant& y) {
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  // Fast path: the common Integer and Long cases.
  const VarType ta = a.type(), tb = b.type();
  if ((ta == VarType::I2 || ta == VarType::I4) && (tb == VarType::I2 || tb == VarType::I4)) {
    const std::int64_t l = ta == VarType::I2 ? a.as_i2() : a.as_i4();
    const std::int64_t r = tb == VarType::I2 ? b.as_i2() : b.as_i4();
    const Num k = (ta == VarType::I4 || tb == VarType::I4) ? Num::I4 : Num::I2;
    return make_integer(k, op == Arith::Add ? l + r : op == Arith::Sub ? l - r : l * r);
  }
  if (ta == VarType::Null || tb == VarType::Null) return Variant::null();
  if (op == Arith::Add) {
    if (ta == VarType::String && (tb == VarType::String || tb == VarType::Empty))
      return Variant::from_string(a.as_string() + (tb == VarType::String ? b.as_string() : std::string()));
    if (ta == VarType::Empty && tb == VarType::String) return Variant::from_string(b.as_string());
  }
  const Operand oa = operand(a), ob = operand(b);
  if (oa.empty && ob.empty) return Variant::from_i2(0);
  Num k = result_kind(oa, ob);
  if (k == Num::Date) {
    const double d = op == Arith::Add ? as_double(oa) + as_double(ob)
                   : op == Arith::Sub ? as_double(oa) - as_double(ob)
                                      : as_double(oa) * as_double(ob);
    if (!std::isfinite(d)) overflow();
    if (op == Arith::Mul || (op == Arith::Sub && oa.kind == Num::Date && ob.kind == Num::Date))
      return Variant::from_r8(d);
    return Variant::from_date(d);
  }
  switch (k) {
    case Num::UI1: case Num::I2: case Num::I4: {
      const std::int64_t r = op == Arith::Add ? oa.i + ob.i : op == Arith::Sub ? oa.i - ob.i : oa.i * ob.i;
      return make_integer(k, r);
    }
    case Num::R4: case Num::R8: {
      const double l = as_double(oa), r = as_double(ob);
      return make_real(k, op == Arith::Add ? l + r : op == Arith::Sub ? l - r : l * r);
    }
    case Num::CY: {
      const __int128 l = as_scaled(oa), r = as_scaled(ob);
      if (op == Arith::Add) return make_currency(l + r);
      if (op == Arith::Sub) return make_currency(l - r);
      if (std::fabs(static_cast<double>(l) * static_cast<double>(r)) > 1.7e38) overflow();
      __int128 p = l * r;
      // Half to even on the dropped four digits.
      __int128 q = p / 10000, rem = p % 10000;
      if (rem < 0) rem = -rem;
      if (rem > 5000 || (rem == 5000 && (q & 1))) q += p < 0 ? -1 : 1;
      return make_currency(q);
    }
    default: break;
  }
  mismatch();
}

std::int64_t integer_operand(const Variant& v, Num& kind) {
  switch (v.type()) {
    case VarType::Empty: kind = Num::I4; return 0;  // Empty in And, Or, Not ... is a Long
    case VarType::Bool: kind = Num::I2; return v.as_bool() ? -1 : 0;
    case VarType::UI1: kind = Num::UI1; return v.as_ui1();
    case VarType::I2: kind = Num::I2; return v.as_i2();
    case VarType::I4: kind = Num::I4; return v.as_i4();
    case VarType::String: {
      // "True"/"False" in the logical operators are Booleans, other texts numbers.
      kind = Num::I4;
      try {
        return to_i4(v);
      } catch (const VariantError& e) {
        if (e.code() != DISP_E_TYPEMISMATCH) throw_variant_error(e);
      }
      kind = Num::I2;
      return guarded([&] { return to_bool(v); }) ? -1 : 0;
    }
    default:
      kind = Num::I4;
      return guarded([&] { return to_i4(v); });
  }
}

Variant integer_result(Num kind, std::int64_t v, bool boolean) {
  if (boolean) return Variant::from_bool(v != 0);
  if (kind == Num::UI1) return Variant::from_ui1(static_cast<std::uint8_t>(v));
  if (kind == Num::I2) return Variant::from_i2(static_cast<std::int16_t>(v));
  return Variant::from_i4(static_cast<std::int32_t>(v));
}

enum class Logic { And, Or, Xor, Eqv, Imp };

Variant logic(Logic op, const Variant& x, const Variant& y) {
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  const bool na = a.is_null(), nb = b.is_null();
  Num ka = Num::I2, kb = Num::I2;
  std::int64_t ia = na ? 0 : integer_operand(a, ka);
  std::int64_t ib = nb ? 0 : integer_operand(b, kb);
  const bool boolean = (na || a.type() == VarType::Bool) && (nb || b.type() == VarType::Bool);
  Num k = na ? kb : nb ? ka : (ka > kb ? ka : kb);
  if (k == Num::UI1 && ((!na && ka != Num::UI1) || (!nb && kb != Num::UI1))) k = Num::I2;
  const std::int64_t mask = k == Num::UI1 ? 0xFF : -1;
  auto all_ones = [&](std::int64_t v) { return (v & mask) == (mask & -1); };
  if (na || nb) {
    const std::int64_t other = na ? ib : ia;
    if (na && nb && op != Logic::Imp) return Variant::null();
    switch (op) {
      case Logic::And: if (other == 0) return integer_result(k, 0, boolean); return Variant::null();
      case Logic::Or: if (all_ones(other)) return integer_result(k, mask, boolean); return Variant::null();
      case Logic::Xor: case Logic::Eqv: return Variant::null();
      case Logic::Imp:
        if (nb && !na && other == 0) return integer_result(k, mask, boolean);
        if (na && !nb && all_ones(other)) return integer_result(k, mask, boolean);
        return Variant::null();
    }
  }
  std::int64_t r = 0;
  switch (op) {
    case Logic::And: r = ia & ib; break;
    case Logic::Or: r = ia | ib; break;
    case Logic::Xor: r = ia ^ ib; break;
    case Logic::Eqv: r = ~(ia ^ ib); break;
    case Logic::Imp: r = ~ia | ib; break;
  }
  return integer_result(k, r & mask, boolean);
}

std::int64_t rounded_integer(const Variant& v, Num& kind) {
  switch (v.type()) {
    case VarType::UI1: kind = Num::UI1; return v.as_ui1();
    case VarType::Empty: kind = Num::I2; return 0;
    case VarType::Bool: kind = Num::I2; return v.as_bool() ? -1 : 0;
    case VarType::I2: kind = Num::I2; return v.as_i2();
    default: kind = Num::I4; return guarded([&] { return to_i4(v); });
  }
}

}  // namespace

Variant scalar(const Variant& v) {
  const Variant& d = v.deref();
  if (!d.is_object()) return d;
  if (d.type() == VarType::Dispatch && !d.as_dispatch()) throw ScriptError(err::kObjectNotSet);
  try {
    return default_value(d);
  } catch (const VariantError& e) {
    if (e.code() == DISP_E_MEMBERNOTFOUND || e.code() == DISP_E_UNKNOWNNAME) throw ScriptError(err::kNoSuchMember);
    throw_variant_error(e);
  }
}

Variant op_add(const Variant& a, const Variant& b) { return arith(Arith::Add, a, b); }
Variant op_sub(const Variant& a, const Variant& b) { return arith(Arith::Sub, a, b); }
Variant op_mul(const Variant& a, const Variant& b) { return arith(Arith::Mul, a, b); }

Variant op_div(const Variant& x, const Variant& y) {
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  if (a.is_null() || b.is_null()) return Variant::null();
  const Operand oa = operand(a), ob = operand(b);
  const double l = as_double(oa), r = as_double(ob);
  if (r == 0) {
    if (l == 0) overflow();  // 0/0 overflows, as in VBScript
    throw ScriptError(err::kDivisionByZero);
  }
  const bool single = (oa.kind == Num::R4 || ob.kind == Num::R4) && oa.kind <= Num::R4 &&
                      ob.kind <= Num::R4 && oa.kind != Num::I4 && ob.kind != Num::I4;
  return make_real(single ? Num::R4 : Num::R8, l / r);
}

// Integer and Long operands need no rounding.
static bool small_ints(const Variant& a, const Variant& b, std::int64_t& l, std::int64_t& r, bool& wide) {
  const VarType ta = a.type(), tb = b.type();
  if ((ta != VarType::I2 && ta != VarType::I4) || (tb != VarType::I2 && tb != VarType::I4)) return false;
  l = ta == VarType::I2 ? a.as_i2() : a.as_i4();
  r = tb == VarType::I2 ? b.as_i2() : b.as_i4();
  wide = ta == VarType::I4 || tb == VarType::I4;
  return true;
}

Variant op_intdiv(const Variant& x, const Variant& y) {
  {
    std::int64_t l, r;
    bool wide;
    if (!x.is_byref() && !y.is_byref() && small_ints(x, y, l, r, wide) && r != 0)
      return make_integer(wide ? Num::I4 : Num::I2, l / r);
  }
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  if (a.is_null() || b.is_null()) return Variant::null();
  Num ka, kb;
  const std::int64_t l = rounded_integer(a, ka), r = rounded_integer(b, kb);
  if (r == 0) throw ScriptError(err::kDivisionByZero);
  Num k = ka > kb ? ka : kb;
  if (a.is_empty() && b.type() == VarType::UI1) k = Num::I2;
  return make_integer(k, l / r);
}

Variant op_mod(const Variant& x, const Variant& y) {
  {
    std::int64_t l, r;
    bool wide;
    if (!x.is_byref() && !y.is_byref() && small_ints(x, y, l, r, wide) && r != 0)
      return make_integer(wide ? Num::I4 : Num::I2, l % r);
  }
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  if (a.is_null() || b.is_null()) return Variant::null();
  Num ka, kb;
  const std::int64_t l = rounded_integer(a, ka), r = rounded_integer(b, kb);
  if (r == 0) throw ScriptError(err::kDivisionByZero);
  return make_integer(ka > kb ? ka : kb, l % r);
}

Variant op_pow(const Variant& x, const Variant& y) {
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  if (a.is_null() || b.is_null()) return Variant::null();
  const double l = as_double(operand(a)), r = as_double(operand(b));
  if (l == 0 && r < 0) throw ScriptError(err::kDivisionByZero);
  const double p = std::pow(l, r);
  if (std::isnan(p)) throw ScriptError(err::kInvalidProcedureCall);
  if (!std::isfinite(p)) overflow();
  return Variant::from_r8(p);
}

Variant op_concat(const Variant& x, const Variant& y, std::size_t max_length) {
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  if (a.is_null() && b.is_null()) return Variant::null();
  auto text = [](const Variant& v) -> std::string {
    if (v.is_null() || v.is_empty()) return {};
    if (v.type() == VarType::String) return v.as_string();
    if (v.is_array()) mismatch();
    return guarded([&] { return to_string(v); });
  };
  std::string r;
  if (a.type() == VarType::String) {
    const std::string tb = text(b);
    if (a.as_string().size() + tb.size() > max_length) throw ScriptError(err::kOutOfMemory);
    r.reserve(a.as_string().size() + tb.size());
    r = a.as_string();
    r += tb;
  } else {
    r = text(a);
    const std::string tb = text(b);
    if (r.size() + tb.size() > max_length) throw ScriptError(err::kOutOfMemory);
    r += tb;
  }
  return Variant::from_string(std::move(r));
}

Variant op_neg(const Variant& x) {
  Variant hx;
  const Variant& a = plain(x, hx);
  switch (a.type()) {
    case VarType::Null: return a;
    case VarType::Empty: return Variant::from_i2(0);
    case VarType::Bool: return Variant::from_i2(a.as_bool() ? 1 : 0);
    case VarType::UI1: return make_integer(Num::I2, -static_cast<std::int64_t>(a.as_ui1()));
    case VarType::I2: return make_integer(Num::I2, -static_cast<std::int64_t>(a.as_i2()));
    case VarType::I4: return make_integer(Num::I4, -static_cast<std::int64_t>(a.as_i4()));
    case VarType::R4: return Variant::from_r4(-a.as_r4());
    case VarType::R8: return Variant::from_r8(-a.as_r8());
    case VarType::Currency: return make_currency(-static_cast<__int128>(a.as_currency().scaled));
    case VarType::Date: return Variant::from_date(-a.as_date());
    case VarType::String: return Variant::from_r8(-to_double_checked(a));
    default: mismatch();
  }
}

Variant op_not(const Variant& x) {
  Variant hx;
  const Variant& a = plain(x, hx);
  if (a.is_null()) return a;
  if (a.type() == VarType::Bool) return Variant::from_bool(!a.as_bool());
  if (a.is_empty()) return Variant::from_i4(-1);
  Num k;
  const std::int64_t v = integer_operand(a, k);
  if (a.type() == VarType::String && k == Num::I2) return Variant::from_bool(v == 0);
  return integer_result(k, k == Num::UI1 ? (~v & 0xFF) : ~v, false);
}

Variant op_and(const Variant& a, const Variant& b) { return logic(Logic::And, a, b); }
Variant op_or(const Variant& a, const Variant& b) { return logic(Logic::Or, a, b); }
Variant op_xor(const Variant& a, const Variant& b) { return logic(Logic::Xor, a, b); }
Variant op_eqv(const Variant& a, const Variant& b) { return logic(Logic::Eqv, a, b); }
Variant op_imp(const Variant& a, const Variant& b) { return logic(Logic::Imp, a, b); }

Compare compare(const Variant& x, const Variant& y, bool text_compare, unsigned literals) {
  Variant hx, hy;
  const Variant& a = plain(x, hx);
  const Variant& b = plain(y, hy);
  const VarType ta = a.type(), tb = b.type();
  if (ta == VarType::I2 && tb == VarType::I2) {
    const auto l = a.as_i2(), r = b.as_i2();
    return l < r ? Compare::Less : l > r ? Compare::Greater : Compare::Equal;
  }
  if (ta == VarType::Null || tb == VarType::Null) return Compare::Null;
  auto order = [](auto l, auto r) { return l < r ? Compare::Less : l > r ? Compare::Greater : Compare::Equal; };
  const bool sa = ta == VarType::String, sb = tb == VarType::String;
  if (sa || sb) {
    if ((sa || ta == VarType::Empty) && (sb || tb == VarType::Empty)) {
      const std::string& l = sa ? a.as_string() : std::string();
      const std::string& r = sb ? b.as_string() : std::string();
      const int c = text_compare ? platform::compare_upper(l, r) : l.compare(r);
      return c < 0 ? Compare::Less : c > 0 ? Compare::Greater : Compare::Equal;
    }
    const Variant& other = sa ? b : a;
    const Variant& text = sa ? a : b;
    if (other.is_array() || other.type() == VarType::Error) mismatch();
    const bool other_literal = (literals & (sa ? kRightLiteral : kLeftLiteral)) != 0;
    const bool text_literal = (literals & (sa ? kLeftLiteral : kRightLiteral)) != 0;
    auto texts = [&](const std::string& l, const std::string& r) {
      const int c = text_compare ? platform::compare_upper(l, r) : l.compare(r);
      return c < 0 ? Compare::Less : c > 0 ? Compare::Greater : Compare::Equal;
    };
    auto ordered = [&](const std::string& number_text) {
      return sa ? texts(text.as_string(), number_text) : texts(number_text, text.as_string());
    };
    if (other.type() == VarType::Bool) return ordered(other.as_bool() ? "True" : "False");
    const bool numeric = other.type() != VarType::Date && other.type() != VarType::Dispatch &&
                         other.type() != VarType::Unknown;
    if (numeric && other_literal) {
      const double t = to_double_checked(text);
      const double n = as_double(operand(other));
      const Compare c = t < n ? Compare::Less : t > n ? Compare::Greater : Compare::Equal;
      if (sa || c == Compare::Equal) return c;
      return c == Compare::Less ? Compare::Greater : Compare::Less;
    }
    if (text_literal) return ordered(guarded([&] { return to_string(other); }));
    // Between two values that are no literals a number is less than any text.
    return sa ? Compare::Greater : Compare::Less;
  }
  if (a.is_array() || b.is_array() || ta == VarType::Error || tb == VarType::Error) mismatch();
  const Operand oa = operand(a), ob = operand(b);
  if (oa.kind <= Num::I4 && ob.kind <= Num::I4) return order(oa.i, ob.i);
  if (oa.kind == Num::CY && ob.kind == Num::CY) return order(oa.cy, ob.cy);
  return order(as_double(oa), as_double(ob));
}

Variant binary_operation(ast::Op op, const Variant& a, const Variant& b, std::size_t max_length, unsigned literals) {
  using ast::Op;
  auto cmp = [&](auto pred) -> Variant {
    const Compare c = compare(a, b, false, literals);
    if (c == Compare::Null) return Variant::null();
    return Variant::from_bool(pred(c));
  };
  switch (op) {
    case Op::Add: return op_add(a, b);
    case Op::Sub: return op_sub(a, b);
    case Op::Mul: return op_mul(a, b);
    case Op::Div: return op_div(a, b);
    case Op::IntDiv: return op_intdiv(a, b);
    case Op::Mod: return op_mod(a, b);
    case Op::Pow: return op_pow(a, b);
    case Op::Concat: return op_concat(a, b, max_length);
    case Op::And: return op_and(a, b);
    case Op::Or: return op_or(a, b);
    case Op::Xor: return op_xor(a, b);
    case Op::Eqv: return op_eqv(a, b);
    case Op::Imp: return op_imp(a, b);
    case Op::Eq: return cmp([](Compare c) { return c == Compare::Equal; });
    case Op::Ne: return cmp([](Compare c) { return c != Compare::Equal; });
    case Op::Lt: return cmp([](Compare c) { return c == Compare::Less; });
    case Op::Le: return cmp([](Compare c) { return c != Compare::Greater; });
    case Op::Gt: return cmp([](Compare c) { return c == Compare::Greater; });
    case Op::Ge: return cmp([](Compare c) { return c != Compare::Less; });
    case Op::Is: return Variant::from_bool(is_same_object(a, b));
    default: mismatch();
  }
}

bool is_same_object(const Variant& x, const Variant& y) {
  const Variant& a = x.deref();
  const Variant& b = y.deref();
  if (!a.is_object() || !b.is_object()) throw ScriptError(err::kObjectRequired);
  auto identity = [](const Variant& v) -> const void* {
    if (v.type() == VarType::Dispatch) return v.as_dispatch().get();
    return v.as_unknown().get();
  };
  return identity(a) == identity(b);
}

bool is_true(const Variant& x) {
  const Variant& v = x.is_byref() ? x.deref() : x;
  switch (v.type()) {
    case VarType::Bool: return v.as_bool();
    case VarType::Null: case VarType::Empty: return false;
    case VarType::I2: return v.as_i2() != 0;
    case VarType::I4: return v.as_i4() != 0;
    default: break;
  }
  if (v.is_array()) mismatch();
  Variant h;
  const Variant& p = plain(v, h);
  if (p.is_null()) return false;
  return guarded([&] { return to_bool(p); });
}

}  // namespace script
