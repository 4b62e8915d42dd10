#include "platform/locale.h"
#include "script/builtins/tests/test_support.h"

namespace script::testing {
namespace {

TEST(Conversions, UseTheCoercionRulesAndRaiseVBScriptErrors) {
  check_all({
      {"CInt", {D(2.5)}, I(2)},
      {"CInt", {D(3.5)}, I(4)},
      {"CInt", {S("12")}, I(12)},
      {"CInt", {E}, I(0)},
      {"CLng", {S("&HFF")}, L(255)},
      {"CDbl", {S("1.5")}, D(1.5)},
      {"CSng", {D(1.5)}, Variant::from_r4(1.5f)},
      {"CByte", {D(255.4)}, Variant::from_ui1(255)},
      {"CBool", {S("True")}, B(true)},
      {"CBool", {L(0)}, B(false)},
      {"CBool", {D(0.1)}, B(true)},
      {"CCur", {D(1.23456)}, Cy(12346)},
      {"CDate", {L(45292)}, Dt(45292)},
      {"CStr", {B(true)}, S("True")},
      {"CStr", {E}, S("")},
      {"CStr", {D(0.5)}, S("0.5")},
      fails("CInt", {L(32768)}, 6),
      fails("CByte", {L(-1)}, 6),
      fails("CLng", {D(3e10)}, 6),
      fails("CBool", {S("x")}, 13),
      fails("CDbl", {S("1.5x")}, 13),
      fails("CStr", {N}, 94),
      fails("CInt", {N}, 94),
  });
}

TEST(Conversions, HexAndOct) {
  check_all({
      {"Hex", {L(255)}, S("FF")},
      {"Hex", {I(-1)}, S("FFFF")},
      {"Hex", {L(-1)}, S("FFFFFFFF")},
      {"Hex", {L(65536)}, S("10000")},
      {"Hex", {D(2.5)}, S("2")},
      {"Hex", {D(3.5)}, S("4")},
      {"Hex", {E}, S("0")},
      {"Hex", {N}, N},
      {"Oct", {L(8)}, S("10")},
      {"Oct", {I(-1)}, S("177777")},
      fails("Hex", {D(5e9)}, 6),
      fails("Hex", {S("zz")}, 13),
  });
}

TEST(Conversions, IntFixRoundKeepTypesAndRoundToEven) {
  check_all({
      {"Int", {D(-2.5)}, D(-3)},
      {"Fix", {D(-2.5)}, D(-2)},
      {"Int", {D(2.7)}, D(2)},
      {"Int", {I(7)}, I(7)},
      {"Int", {S("3.7")}, D(3)},
      {"Int", {N}, N},
      {"Int", {E}, I(0)},
      {"Int", {Cy(-15000)}, Cy(-20000)},
      {"Fix", {Cy(-15000)}, Cy(-10000)},
      {"Int", {Dt(45292.75)}, Dt(45292)},
      {"Round", {D(2.5)}, D(2)},
      {"Round", {D(3.5)}, D(4)},
      {"Round", {D(-2.5)}, D(-2)},
      {"Round", {D(0.125), L(2)}, D(0.12)},
      {"Round", {D(0.375), L(2)}, D(0.38)},
      {"Round", {D(1.2345), L(3)}, D(1.234)},
      {"Round", {I(5)}, I(5)},
      {"Round", {Cy(25000)}, Cy(20000)},
      {"Round", {Cy(12345), L(3)}, Cy(12340)},
      {"Round", {S("2.5")}, D(2)},
      {"Round", {N}, N},
      fails("Round", {D(1), L(-1)}, 5),
  });
}

TEST(Maths, AbsSgnAndRealFunctions) {
  check_all({
      {"Abs", {I(-3)}, I(3)},
      {"Abs", {I(-32768)}, L(32768)},
      {"Abs", {D(-2.5)}, D(2.5)},
      {"Abs", {S("-3")}, D(3)},
      {"Abs", {N}, N},
      {"Abs", {E}, I(0)},
      {"Abs", {Cy(-10000)}, Cy(10000)},
      {"Sgn", {D(-0.1)}, I(-1)},
      {"Sgn", {L(0)}, I(0)},
      {"Sgn", {S("7")}, I(1)},
      {"Sqr", {L(16)}, D(4)},
      {"Exp", {L(0)}, D(1)},
      {"Log", {D(1)}, D(0)},
      {"Atn", {L(1)}, D(0.78539816339744828)},
      {"Cos", {L(0)}, D(1)},
      {"Sqr", {N}, N},
      fails("Sqr", {L(-1)}, 5),
      fails("Log", {L(0)}, 5),
      fails("Exp", {L(1000)}, 6),
      fails("Sin", {S("x")}, 13),
      {"RGB", {L(255), L(0), L(0)}, L(255)},
      {"RGB", {L(1), L(2), L(300)}, L(1 + 2 * 256 + 255 * 65536)},
      fails("RGB", {L(-1), L(0), L(0)}, 5),
  });
}

TEST(Maths, RndFollowsVisualBasicsGenerator) {
  BuiltinContext ctx;
  // The documented generator from its default seed gives 0.7055475 first.
  const Variant first = run(ctx, "Rnd", {}).value;
  ASSERT_EQ(first.type(), VarType::R4);
  EXPECT_FLOAT_EQ(first.as_r4(), 11837123.0f / 16777216.0f);
  EXPECT_TRUE(run(ctx, "Rnd", {L(0)}).value == first);
  const Variant second = run(ctx, "Rnd", {L(1)}).value;
  EXPECT_FALSE(second == first);
  // A negative argument reseeds: the same number gives the same value each time.
  EXPECT_TRUE(run(ctx, "Rnd", {L(-3)}).value == run(ctx, "Rnd", {L(-3)}).value);
  // Randomize with the same number from the same state repeats the sequence.
  BuiltinContext a, b;
  run(a, "Randomize", {D(42)});
  run(b, "Randomize", {D(42)});
  for (int i = 0; i < 5; ++i) {
    const float x = run(a, "Rnd", {}).value.as_r4();
    EXPECT_EQ(x, run(b, "Rnd", {}).value.as_r4());
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 1.0f);
  }
  BuiltinContext c;
  run(c, "Randomize", {D(7)});
  EXPECT_NE(run(c, "Rnd", {}).value.as_r4(), first.as_r4());
}

TEST(TypeTests, AnswerForEachKindOfValue) {
  check_all({
      {"IsNumeric", {S("12")}, B(true)},
      {"IsNumeric", {S(" 1.5 ")}, B(true)},
      {"IsNumeric", {S("abc")}, B(false)},
      {"IsNumeric", {E}, B(true)},
      {"IsNumeric", {N}, B(false)},
      {"IsNumeric", {Dt(1)}, B(false)},
      {"IsNumeric", {B(true)}, B(true)},
      {"IsDate", {Dt(1)}, B(true)},
      {"IsDate", {S("abc")}, B(false)},
      {"IsDate", {S("1/15/2024")}, B(true)},
      {"IsDate", {S("2/30/2024")}, B(false)},
      {"IsDate", {L(5)}, B(false)},
      {"IsArray", {Arr({})}, B(true)},
      {"IsArray", {S("a")}, B(false)},
      {"IsEmpty", {E}, B(true)},
      {"IsEmpty", {S("")}, B(false)},
      {"IsNull", {N}, B(true)},
      {"IsNull", {E}, B(false)},
      {"IsObject", {Variant::from_dispatch(nullptr)}, B(true)},
      {"IsObject", {L(1)}, B(false)},
      {"TypeName", {I(1)}, S("Integer")},
      {"TypeName", {L(1)}, S("Long")},
      {"TypeName", {D(1)}, S("Double")},
      {"TypeName", {Cy(1)}, S("Currency")},
      {"TypeName", {Dt(1)}, S("Date")},
      {"TypeName", {S("")}, S("String")},
      {"TypeName", {B(true)}, S("Boolean")},
      {"TypeName", {Variant::from_ui1(1)}, S("Byte")},
      {"TypeName", {E}, S("Empty")},
      {"TypeName", {N}, S("Null")},
      {"TypeName", {Arr({})}, S("Variant()")},
      {"TypeName", {Arr({}, VarType::String)}, S("String()")},
      {"TypeName", {Variant::from_dispatch(nullptr)}, S("Nothing")},
      {"TypeName", {Variant::from_dispatch(make_dictionary())}, S("Dictionary")},
      {"TypeName", {Variant::from_dispatch(make_regexp())}, S("IRegExp2")},
      {"VarType", {E}, I(0)},
      {"VarType", {N}, I(1)},
      {"VarType", {S("")}, I(8)},
      {"VarType", {Arr({})}, I(8204)},
      {"VarType", {Variant::from_dispatch(nullptr)}, I(9)},
      {"VarType", {Variant::from_dispatch(make_regexp())}, I(9)},
  });
}

TEST(Arrays, ArrayAndBounds) {
  auto grid = std::make_shared<platform::com::SafeArray>(
      VarType::Variant, std::vector<platform::com::SafeArray::Bound>{{0, 4}, {1, 2}});
  const Variant g = Variant::from_array(grid);
  check_all({
      {"Array", {L(1), S("a")}, Arr({L(1), S("a")})},
      {"Array", {}, Arr({})},
      {"UBound", {Arr({L(1), L(2)})}, L(1)},
      {"LBound", {Arr({L(1), L(2)})}, L(0)},
      {"UBound", {Arr({})}, L(-1)},
      {"UBound", {g, L(1)}, L(3)},
      {"UBound", {g, L(2)}, L(2)},
      {"LBound", {g, L(2)}, L(1)},
      fails("UBound", {S("x")}, 13),
      fails("UBound", {g, L(3)}, 9),
      fails("LBound", {g, L(0)}, 9),
  });
  EXPECT_EQ(int(run("Array", {}).value.type()), 8204);
  BuiltinContext ctx;
  ctx.max_array_elements = 2;
  EXPECT_EQ(run(ctx, "Array", {L(1), L(2), L(3)}).error, 7);
}

// Swaps the process locale for one test.
class LocaleScope {
 public:
  explicit LocaleScope(platform::Locale l) : saved_(platform::current_locale()) {
    platform::set_current_locale(std::move(l));
  }
  ~LocaleScope() { platform::set_current_locale(saved_); }

 private:
  platform::Locale saved_;
};

TEST(Formatting, NumbersCurrencyPercentInTheLocale) {
  LocaleScope us{platform::Locale{}};
  check_all({
      {"FormatNumber", {D(1234567.891)}, S("1,234,567.89")},
      {"FormatNumber", {D(2.675), L(2)}, S("2.68")},
      {"FormatNumber", {D(999.999), L(2)}, S("1,000.00")},
      {"FormatNumber", {D(-0.5), L(0)}, S("-1")},
      {"FormatNumber", {D(0.5), L(2), L(0)}, S(".50")},
      {"FormatNumber", {D(0.5), L(2), L(-1)}, S("0.50")},
      {"FormatNumber", {D(-1234.5), L(1), M, L(-1)}, S("(1,234.5)")},
      {"FormatNumber", {D(1234.5), L(1), M, M, L(0)}, S("1234.5")},
      {"FormatNumber", {D(-0.001), L(2)}, S("0.00")},
      {"FormatNumber", {D(12), L(0)}, S("12")},
      {"FormatNumber", {S("3")}, S("3.00")},
      {"FormatNumber", {D(1e-20), L(3)}, S("0.000")},
      {"FormatCurrency", {D(1234.5)}, S("$1,234.50")},
      {"FormatCurrency", {D(-1234.5)}, S("($1,234.50)")},
      {"FormatCurrency", {D(-2), L(0), M, L(0)}, S("-$2")},
      {"FormatPercent", {D(0.256)}, S("25.60%")},
      {"FormatPercent", {D(0.256), L(0)}, S("26%")},
      {"FormatPercent", {D(-0.5), L(0)}, S("-50%")},
      fails("FormatNumber", {S("abc")}, 13),
      fails("FormatNumber", {N}, 94),
      fails("FormatNumber", {D(1), L(-2)}, 5),
  });
  platform::Locale de;
  de.name = "de-DE";
  de.decimal = ",";
  de.thousands = ".";
  de.currency = "€";
  de.currency_position = 3;
  de.negative_currency = 8;
  de.negative_number = 1;
  LocaleScope german{de};
  check_all({
      {"FormatNumber", {D(1234.5)}, S("1.234,50")},
      {"FormatCurrency", {D(1234.5)}, S("1.234,50 €")},
      {"FormatCurrency", {D(-1234.5)}, S("-1.234,50 €")},
  });
}

TEST(Constants, HaveVBScriptsValuesAndTypes) {
  const auto value = [](std::string_view name) {
    const BuiltinConstant* c = find_builtin_constant(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? c->value() : Variant();
  };
  EXPECT_TRUE(value("vbCrLf") == S("\r\n"));
  EXPECT_TRUE(value("VBCRLF") == S("\r\n"));
  EXPECT_TRUE(value("vbNewLine") == S("\r\n"));
  EXPECT_TRUE(value("vbNullChar") == S(std::string(1, '\0')));
  EXPECT_TRUE(value("vbTextCompare") == I(1));
  EXPECT_TRUE(value("vbInteger") == I(2));
  EXPECT_TRUE(value("vbArray") == I(8192));
  EXPECT_TRUE(value("vbSunday") == I(1));
  EXPECT_TRUE(value("vbGeneralDate") == I(0));
  EXPECT_TRUE(value("vbObjectError") == L(-2147221504));
  EXPECT_TRUE(value("vbTrue") == I(-1));
  EXPECT_TRUE(value("vbUseDefault") == I(-2));
  EXPECT_TRUE(value("vbWhite") == L(0xFFFFFF));
  EXPECT_EQ(find_builtin_constant("vbNoSuchThing"), nullptr);
}

TEST(Table, LooksUpWithoutCaseAndLeavesEngineFunctionsOut) {
  ASSERT_NE(find_builtin("instrrev"), nullptr);
  EXPECT_EQ(find_builtin("INSTRREV")->name, "InStrRev");
  // Every name is found as itself, so no entry shadows another.
  for (const Builtin& b : builtin_functions()) EXPECT_EQ(find_builtin(b.name), &b) << b.name;
  for (const BuiltinConstant& c : builtin_constants()) EXPECT_EQ(find_builtin_constant(c.name), &c) << c.name;
  for (std::string_view engine_owned : {"Eval", "Execute", "ExecuteGlobal", "GetRef", "CreateObject",
                                        "GetObject", "MsgBox", "InputBox", "Val", "Like"})
    EXPECT_EQ(find_builtin(engine_owned), nullptr) << engine_owned;
  check_all({
      {"ScriptEngine", {}, S("VBScript")},
      {"ScriptEngineMajorVersion", {}, L(5)},
  });
}

}  // namespace
}  // namespace script::testing
