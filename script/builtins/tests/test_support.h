// Calls into the built-in tables, and short ways to write values and expected results.
#pragma once

#include "platform/com/variant.h"
#include "script/builtins/builtins.h"
#include "script/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace script::testing {

using platform::com::Currency;
using platform::com::VarType;
using platform::com::Variant;

inline Variant S(std::string s) { return Variant::from_string(std::move(s)); }
inline Variant I(std::int16_t v) { return Variant::from_i2(v); }
inline Variant L(std::int32_t v) { return Variant::from_i4(v); }
inline Variant D(double v) { return Variant::from_r8(v); }
inline Variant B(bool v) { return Variant::from_bool(v); }
inline Variant Dt(double v) { return Variant::from_date(v); }
inline Variant Cy(std::int64_t scaled) { return Variant::from_currency({scaled}); }
inline const Variant N = Variant::null();
inline const Variant E{};
inline const Variant M = Variant::missing();
inline Variant Arr(std::vector<Variant> v, VarType t = VarType::Variant) {
  return Variant::from_array(platform::com::SafeArray::vector(std::move(v), t));
}

inline std::string describe(const Variant& v) {
  if (v.is_array()) {
    std::string s = "Array(";
    for (const Variant& e : v.as_array().data()) s += describe(e) + ",";
    return s + ")";
  }
  std::string s = "vt" + std::to_string(int(v.type())) + ":";
  if (v.type() == VarType::Null) return s + "Null";
  if (v.is_object()) return s + "Object";
  if (v.type() == VarType::Error) return s + "Error";
  try {
    return s + platform::com::to_string(v);
  } catch (...) {
    return s + "?";
  }
}

struct Outcome {
  Variant value;
  int error = 0;
};

inline Outcome run(BuiltinContext& ctx, std::string_view name, std::vector<Variant> args) {
  const Builtin* b = find_builtin(name);
  if (!b) {
    ADD_FAILURE() << "no built-in " << name;
    return {};
  }
  EXPECT_GE(args.size(), b->min_args) << name;
  EXPECT_LE(args.size(), b->max_args) << name;
  try {
    return {b->fn(ctx, args), 0};
  } catch (const ScriptError& e) {
    return {{}, e.number()};
  }
}

inline Outcome run(std::string_view name, std::vector<Variant> args) {
  BuiltinContext ctx;
  return run(ctx, name, std::move(args));
}

// One row of a table: a call and either the exact value (type included) or an error number.
struct Case {
  std::string_view name;
  std::vector<Variant> args;
  Variant expected;
  int error = 0;
};

inline void check(const Case& c) {
  const Outcome o = run(c.name, c.args);
  std::string call = std::string(c.name) + "(";
  for (const Variant& a : c.args) call += describe(a) + " ";
  call += ")";
  if (c.error) {
    EXPECT_EQ(o.error, c.error) << call << " gave " << describe(o.value);
    return;
  }
  EXPECT_EQ(o.error, 0) << call;
  if (c.expected.type() == VarType::R8 && o.value.type() == VarType::R8)
    EXPECT_NEAR(o.value.as_r8(), c.expected.as_r8(), 1e-9) << call;
  else if (c.expected.type() == VarType::Date && o.value.type() == VarType::Date)
    EXPECT_NEAR(o.value.as_date(), c.expected.as_date(), 1e-9) << call;
  else
    EXPECT_TRUE(o.value == c.expected) << call << " gave " << describe(o.value) << ", want "
                                       << describe(c.expected);
}

inline void check_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) check(c);
}

// A Case that fails with `n`.
inline Case fails(std::string_view name, std::vector<Variant> args, int n) {
  return {name, std::move(args), {}, n};
}

}  // namespace script::testing
