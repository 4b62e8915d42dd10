#include "script/builtins/tests/test_support.h"

namespace script::testing {
namespace {

TEST(StringFunctions, CountCharactersNotBytes) {
  check_all({
      {"Len", {S("héllo")}, L(5)},
      {"Len", {S("")}, L(0)},
      {"Len", {E}, L(0)},
      {"Len", {I(123)}, L(3)},
      {"Len", {N}, N},
      {"Left", {S("héllo"), L(2)}, S("hé")},
      {"Left", {S("abc"), L(10)}, S("abc")},
      {"Left", {N, L(1)}, N},
      {"Right", {S("héllo"), L(3)}, S("llo")},
      {"Right", {S("abc"), L(0)}, S("")},
      {"Mid", {S("héllo"), L(2), L(3)}, S("éll")},
      {"Mid", {S("abc"), L(2)}, S("bc")},
      {"Mid", {S("abc"), L(5)}, S("")},
      {"Mid", {S("€uro"), L(1), L(1)}, S("€")},
      {"Len", {S(std::string(20, 'a') + "é" + std::string(20, 'b'))}, L(41)},
      {"Mid", {S(std::string(20, 'a') + "é" + std::string(20, 'b')), L(21), L(2)}, S("éb")},
      {"InStr", {S(std::string(30, 'a') + "éx"), S("x")}, L(32)},
      {"LenB", {S("ab")}, L(4)},
      {"AscB", {S("A")}, Variant::from_ui1(65)},
      fails("Left", {S("a"), L(-1)}, 5),
      fails("Mid", {S("a"), L(0)}, 5),
      fails("Mid", {S("a"), L(1), L(-1)}, 5),
      fails("Mid", {S("abc"), N}, 94),
  });
}

TEST(StringFunctions, InStrFindsPositionsInCharacters) {
  check_all({
      {"InStr", {S("abcabc"), S("c")}, L(3)},
      {"InStr", {L(4), S("abcabc"), S("c")}, L(6)},
      {"InStr", {S("abcabc"), S("c"), M, M}, L(3)},
      {"InStr", {S("ééx"), S("x")}, L(3)},
      {"InStr", {S("ABC"), S("b")}, L(0)},
      {"InStr", {L(1), S("ABC"), S("b"), L(1)}, L(2)},
      {"InStr", {L(1), S("xÄBC"), S("äb"), L(1)}, L(2)},
      {"InStr", {L(2), S("äbÄB"), S("äb"), L(1)}, L(3)},
      {"InStr", {L(4), S("äbÄB"), S("äb"), L(1)}, L(0)},
      {"InStr", {L(5), S("äbÄB"), S("")}, L(5)},
      {"InStr", {L(6), S("äbÄB"), S("")}, L(0)},
      {"InStr", {S("abc"), S("")}, L(1)},
      {"InStr", {L(3), S("abc"), S("")}, L(3)},
      {"InStr", {L(5), S("abc"), S("a")}, L(0)},
      {"InStr", {S(""), S("a")}, L(0)},
      {"InStr", {N, S("a")}, N},
      {"InStr", {S("a"), N}, N},
      fails("InStr", {L(0), S("a"), S("a")}, 5),
      fails("InStr", {N, S("a"), S("a")}, 94),
      {"InStrRev", {S("abcabc"), S("b")}, L(5)},
      {"InStrRev", {S("abcabc"), S("b"), L(4)}, L(2)},
      {"InStrRev", {S("abcabc"), S("abc"), L(3)}, L(1)},
      {"InStrRev", {S("abcabc"), S("abc"), L(2)}, L(0)},
      {"InStrRev", {S("aXbx"), S("x"), L(-1), L(1)}, L(4)},
      {"InStrRev", {S("abc"), S("")}, L(3)},
      {"InStrRev", {S("abc"), S("a"), L(9)}, L(0)},
      fails("InStrRev", {S("abc"), S("a"), L(0)}, 5),
      {"InStr", {L(2), S("éaéa"), S("é")}, L(3)},
      {"InStrRev", {S("éaéa"), S("éa")}, L(3)},
      {"InStrRev", {S("éaéa"), S("éa"), L(3)}, L(1)},
      {"InStrRev", {S("äXbx"), S("x"), L(-1), L(1)}, L(4)},
      {"InStrRev", {S("äXbx"), S("x"), L(3), L(1)}, L(2)},
  });
}

TEST(StringFunctions, ReplaceStartsItsResultAtStart) {
  check_all({
      {"Replace", {S("abcabc"), S("b"), S("x")}, S("axcaxc")},
      {"Replace", {S("abcabc"), S("B"), S("x")}, S("abcabc")},
      {"Replace", {S("abcabc"), S("B"), S("x"), L(1), L(-1), L(1)}, S("axcaxc")},
      {"Replace", {S("abcabc"), S("b"), S("x"), L(3)}, S("caxc")},
      {"Replace", {S("abcabc"), S("b"), S("x"), L(1), L(1)}, S("axcabc")},
      {"Replace", {S("aaa"), S("a"), S("aa")}, S("aaaaaa")},
      {"Replace", {S("abc"), S(""), S("x")}, S("abc")},
      {"Replace", {S("abc"), S("b"), S("x"), L(9)}, S("")},
      {"Replace", {S("Straße"), S("SSE"), S("-"), M, M, L(1)}, S("Straße")},
      {"Replace", {S("ÄÖÜ"), S("ö"), S("o"), M, M, L(1)}, S("ÄoÜ")},
      fails("Replace", {N, S("a"), S("b")}, 94),
      fails("Replace", {S("a"), S("a"), N}, 94),
      fails("Replace", {S("a"), S("a"), S("b"), L(0)}, 5),
      fails("Replace", {S("a"), S("a"), S("b"), L(1), L(-2)}, 5),
  });
}

TEST(StringFunctions, SplitJoinFilter) {
  check_all({
      {"Split", {S("a,b,,c"), S(",")}, Arr({S("a"), S("b"), S(""), S("c")}, VarType::String)},
      {"Split", {S("a b c")}, Arr({S("a"), S("b"), S("c")}, VarType::String)},
      {"Split", {S("a b c"), S(" "), L(2)}, Arr({S("a"), S("b c")}, VarType::String)},
      {"Split", {S("a b"), S(" "), L(0)}, Arr({}, VarType::String)},
      {"Split", {S("aXbxc"), S("x"), L(-1), L(1)}, Arr({S("a"), S("b"), S("c")}, VarType::String)},
      {"Split", {S("abc"), S("")}, Arr({S("abc")}, VarType::String)},
      {"Split", {S("")}, Arr({}, VarType::String)},
      {"Split", {S("éxÉXé"), S("x"), L(-1), L(1)}, Arr({S("é"), S("É"), S("é")}, VarType::String)},
      fails("Split", {N}, 94),
      {"Join", {Arr({I(1), S("a"), B(true)})}, S("1 a True")},
      {"Join", {Arr({S("a"), S("b")}), S("")}, S("ab")},
      {"Join", {Arr({})}, S("")},
      fails("Join", {S("abc")}, 13),
      {"Filter", {Arr({S("apple"), S("Banana"), S("cherry")}), S("an")}, Arr({S("Banana")}, VarType::String)},
      {"Filter", {Arr({S("apple"), S("Banana"), S("cherry")}), S("an"), B(false)},
       Arr({S("apple"), S("cherry")}, VarType::String)},
      {"Filter", {Arr({S("apple"), S("Banana"), S("cherry")}), S("A"), B(true), L(1)},
       Arr({S("apple"), S("Banana")}, VarType::String)},
      fails("Filter", {S("x"), S("a")}, 13),
  });
  // VarType(Split(...)) is vbArray + vbString.
  EXPECT_EQ(int(run("Split", {S("a")}).value.type()), 8200);
}

TEST(StringFunctions, CaseTrimAndBuilding) {
  check_all({
      {"Trim", {S("  a b  ")}, S("a b")},
      {"LTrim", {S("  a ")}, S("a ")},
      {"RTrim", {S("  a ")}, S("  a")},
      {"Trim", {S("\ta\t")}, S("\ta\t")},
      {"Trim", {N}, N},
      {"UCase", {S("héllo")}, S("HÉLLO")},
      {"LCase", {S("ÀB")}, S("àb")},
      {"UCase", {S("straße")}, S("STRAßE")},
      {"UCase", {N}, N},
      {"Space", {L(3)}, S("   ")},
      {"String", {L(3), S("ab")}, S("aaa")},
      {"String", {L(2), L(65)}, S("AA")},
      {"String", {L(2), L(321)}, S("AA")},
      {"String", {L(2), S("é")}, S("éé")},
      {"String", {N, S("a")}, N},
      {"StrReverse", {S("héllo")}, S("olléh")},
      fails("StrReverse", {N}, 94),
      fails("Space", {L(-1)}, 5),
      fails("String", {L(2), S("")}, 5),
  });
}

TEST(StringFunctions, CompareAndCharacterCodes) {
  check_all({
      {"StrComp", {S("a"), S("B")}, I(1)},
      {"StrComp", {S("a"), S("B"), L(1)}, I(-1)},
      {"StrComp", {S("ä"), S("Ä"), L(1)}, I(0)},
      {"StrComp", {S("abc"), S("abc")}, I(0)},
      {"StrComp", {N, S("a")}, N},
      {"Asc", {S("A")}, I(65)},
      {"Asc", {S("€")}, I(128)},
      {"Asc", {S("中")}, I(63)},
      {"AscW", {S("€")}, I(8364)},
      {"AscW", {S("\xEF\xBF\xBF")}, I(-1)},
      {"Chr", {L(169)}, S("©")},
      {"Chr", {L(65)}, S("A")},
      {"ChrW", {L(0x20AC)}, S("€")},
      {"ChrW", {L(-1)}, S("\xEF\xBF\xBF")},
      fails("Asc", {S("")}, 5),
      fails("Asc", {N}, 94),
      fails("Chr", {L(256)}, 5),
      fails("ChrW", {L(65536)}, 5),
  });
}

TEST(StringFunctions, EscapeAndUnescapeRoundTrip) {
  check_all({
      {"Escape", {S("a b+é€/")}, S("a%20b+%E9%u20AC/")},
      {"Escape", {S("\xF0\x9F\x98\x80")}, S("%uD83D%uDE00")},
      {"Unescape", {S("a%20b+%E9%u20AC/")}, S("a b+é€/")},
      {"Unescape", {S("%uD83D%uDE00")}, S("\xF0\x9F\x98\x80")},
      {"Unescape", {S("100%")}, S("100%")},
      {"Unescape", {S("%zz%u12")}, S("%zz%u12")},
      fails("Escape", {N}, 94),
  });
}

TEST(StringFunctions, ResultsLongerThanTheLimitRaiseOutOfMemory) {
  BuiltinContext ctx;
  ctx.max_string_length = 10;
  EXPECT_EQ(run(ctx, "Space", {L(11)}).error, 7);
  EXPECT_EQ(run(ctx, "Space", {L(10)}).error, 0);
  EXPECT_EQ(run(ctx, "String", {L(100), S("a")}).error, 7);
  EXPECT_EQ(run(ctx, "Replace", {S("aaaa"), S("a"), S("aaa")}).error, 7);
  EXPECT_EQ(run(ctx, "Join", {Arr({S("aaaaaa"), S("aaaaaa")})}).error, 7);
}

}  // namespace
}  // namespace script::testing
