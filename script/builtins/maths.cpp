// Mathematical functions and VBScript's random number generator.
#include "script/builtins/support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace script::builtins {
namespace {

namespace com = platform::com;

// Abs keeps the type of its argument; the smallest Integer and Long widen instead of
// overflowing.
Variant abs_of(BuiltinContext&, Args a) {
  const Variant v = com::default_value(arg(a, 0));
  switch (v.type()) {
    case VarType::Null: return Variant::null();
    case VarType::Empty: return Variant::from_i2(0);
    case VarType::I2:
      if (v.as_i2() == INT16_MIN) return Variant::from_i4(32768);
      return Variant::from_i2(std::int16_t(std::abs(v.as_i2())));
    case VarType::I4:
      if (v.as_i4() == INT32_MIN) return Variant::from_r8(2147483648.0);
      return Variant::from_i4(std::abs(v.as_i4()));
    case VarType::UI1: return v;
    case VarType::Bool: return Variant::from_i2(v.as_bool() ? 1 : 0);
    case VarType::R4: return Variant::from_r4(std::fabs(v.as_r4()));
    case VarType::Currency: {
      const std::int64_t s = v.as_currency().scaled;
      if (s == INT64_MIN) raise(err::kOverflow);
      return Variant::from_currency({s < 0 ? -s : s});
    }
    default: return Variant::from_r8(std::fabs(com::to_r8(v)));
  }
}

Variant sgn(BuiltinContext&, Args a) {
  const double x = dbl_arg(a, 0);
  return Variant::from_i2(std::int16_t(x > 0 ? 1 : x < 0 ? -1 : 0));
}

// The real functions: Null in, Null out; a result outside Double overflows.
template <double (*F)(double)>
Variant real_fn(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  const double r = F(dbl_arg(a, 0));
  if (std::isinf(r)) raise(err::kOverflow);
  if (std::isnan(r)) raise(err::kInvalidProcedureCall);
  return Variant::from_r8(r);
}

double sqr(double x) {
  if (x < 0) raise(err::kInvalidProcedureCall);
  return std::sqrt(x);
}
double log_of(double x) {
  if (x <= 0) raise(err::kInvalidProcedureCall);
  return std::log(x);
}
double exp_of(double x) { return std::exp(x); }
double sin_of(double x) { return std::sin(x); }
double cos_of(double x) { return std::cos(x); }
double tan_of(double x) { return std::tan(x); }
double atn_of(double x) { return std::atan(x); }

// The generator documented for Visual Basic: x = (x * 1140671485 + 12820163) mod 2^24.
constexpr std::uint32_t kRndMask = 0xFFFFFF;

float next_rnd(BuiltinContext& ctx) {
  const std::uint32_t x = std::uint32_t(ctx.rnd_seed) & kRndMask;
  const std::uint32_t next = (x * 0x43FD43FDu + 0xC39EC3u) & kRndMask;
  ctx.rnd_seed = next;
  return float(next) / 16777216.0f;
}

// Rnd(n): n < 0 gives the same number for the same n, otherwise the next. Rnd(0) answers the
// generator's state, which is the last number (before the first one, the seed: 0.01953125).
Variant rnd(BuiltinContext& ctx, Args a) {
  if (given(a, 0)) {
    const float n = com::to_r4(arg(a, 0));
    if (n == 0) return Variant::from_r4(float(std::uint32_t(ctx.rnd_seed) & kRndMask) / 16777216.0f);
    if (n < 0) {
      std::uint32_t bits;
      std::memcpy(&bits, &n, sizeof bits);
      ctx.rnd_seed = (bits + (bits >> 24)) & kRndMask;
    }
  }
  return Variant::from_r4(next_rnd(ctx));
}

double seconds_since_midnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const double frac = std::chrono::duration<double>(now.time_since_epoch()).count() - double(t);
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + frac;
}

// Randomize [n]: mixes the high half of n's Double into the middle bytes of the seed; without
// n the timer seeds it.
Variant randomize(BuiltinContext& ctx, Args a) {
  const double n = given(a, 0) ? dbl_arg(a, 0) : seconds_since_midnight();
  std::uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  const std::uint32_t hi = std::uint32_t(bits >> 32);
  const std::uint32_t mixed = ((hi & 0xFFFF) ^ (hi >> 16)) << 8;
  ctx.rnd_seed = (std::uint32_t(ctx.rnd_seed) & 0xFF) | (mixed & 0xFFFF00);
  return {};
}

// RGB(red, green, blue): a part above 255 counts as 255, as documented.
Variant rgb(BuiltinContext&, Args a) {
  std::int32_t parts[3];
  for (std::size_t i = 0; i < 3; ++i) {
    parts[i] = long_arg(a, i);
    if (parts[i] < 0) raise(err::kInvalidProcedureCall);
    parts[i] = std::min(parts[i], 255);
  }
  return Variant::from_i4(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

constexpr Builtin kFunctions[] = {
    {"Abs", 1, 1, guarded<abs_of>},
    {"Sgn", 1, 1, guarded<sgn>},
    {"Sqr", 1, 1, guarded<real_fn<sqr>>},
    {"Exp", 1, 1, guarded<real_fn<exp_of>>},
    {"Log", 1, 1, guarded<real_fn<log_of>>},
    {"Sin", 1, 1, guarded<real_fn<sin_of>>},
    {"Cos", 1, 1, guarded<real_fn<cos_of>>},
    {"Tan", 1, 1, guarded<real_fn<tan_of>>},
    {"Atn", 1, 1, guarded<real_fn<atn_of>>},
    {"Rnd", 0, 1, guarded<rnd>},
    {"Randomize", 0, 1, guarded<randomize>},
    {"RGB", 3, 3, guarded<rgb>},
};

}  // namespace

double timer_seconds() { return seconds_since_midnight(); }

std::span<const Builtin> math_functions() { return kFunctions; }

}  // namespace script::builtins
