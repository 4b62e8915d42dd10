#include "script/builtins/tests/test_support.h"

#include <chrono>

namespace script::testing {
namespace {

namespace com = platform::com;
using com::ComPtr;
using com::IDispatch;
using com::InvokeKind;

// An IDispatch driven by name, as a script would.
class Obj {
 public:
  explicit Obj(ComPtr<IDispatch> d) : d_(std::move(d)) {}
  explicit Obj(const Variant& v) : d_(v.as_dispatch()) {}

  // The VBScript error number of the last call (0 when it succeeded).
  int error = 0;

  Variant invoke(std::string_view name, InvokeKind kind, std::vector<Variant> args) {
    com::DispId id = 0;
    if (com::failed(d_->get_id_of_name(name, &id))) {
      ADD_FAILURE() << "no member " << name;
      return {};
    }
    return invoke_id(id, kind, std::move(args));
  }
  Variant invoke_id(com::DispId id, InvokeKind kind, std::vector<Variant> args) {
    Variant result;
    const com::HRESULT hr = d_->invoke(id, kind, args, &result);
    error = com::failed(hr) ? int(hr & 0xFFFF) : 0;
    if (com::failed(hr)) {
      EXPECT_EQ(std::uint32_t(hr) & 0xFFFF0000u, 0x800A0000u) << "not a VBScript error";
      EXPECT_TRUE(com::take_error_info().has_value()) << "no error information";
    }
    return result;
  }
  Variant get(std::string_view name, std::vector<Variant> args = {}) {
    return invoke(name, InvokeKind::PropertyGet, std::move(args));
  }
  void put(std::string_view name, std::vector<Variant> args) {
    invoke(name, InvokeKind::PropertyPut, std::move(args));
  }
  Variant call(std::string_view name, std::vector<Variant> args = {}) {
    return invoke(name, InvokeKind::Method, std::move(args));
  }
  // For Each: the DISPID_NEWENUM property's array.
  std::vector<Variant> each() {
    const Variant a = invoke_id(com::DISPID_NEWENUM, InvokeKind::PropertyGet, {});
    EXPECT_TRUE(a.is_array());
    return a.is_array() ? a.as_array().data() : std::vector<Variant>{};
  }
  IDispatch* raw() const { return d_.get(); }

 private:
  ComPtr<IDispatch> d_;
};

Obj regexp(std::string pattern, bool global = false, bool ignore_case = false) {
  Obj re(make_regexp());
  re.put("Pattern", {S(std::move(pattern))});
  re.put("Global", {B(global)});
  re.put("IgnoreCase", {B(ignore_case)});
  return re;
}

bool test(Obj& re, std::string s) {
  const Variant r = re.call("Test", {S(std::move(s))});
  return r.type() == VarType::Bool && r.as_bool();
}

TEST(RegExp, NamesIgnoreCaseAndPropertiesRoundTrip) {
  Obj re(make_regexp());
  re.put("pATTERN", {S("a+")});
  EXPECT_TRUE(re.get("Pattern") == S("a+"));
  EXPECT_TRUE(re.get("global") == B(false));
  re.put("Multiline", {B(true)});
  EXPECT_TRUE(re.get("Multiline") == B(true));
  com::DispId id;
  EXPECT_EQ(re.raw()->get_id_of_name("NoSuchMember", &id), com::DISP_E_UNKNOWNNAME);
}

TEST(RegExp, TestFollowsJScriptPatternRules) {
  struct Row {
    std::string pattern;
    std::string subject;
    bool match;
    bool ignore_case = false;
  };
  const std::vector<Row> rows = {
      {R"(^\d+$)", "123", true},
      {R"(^\d+$)", "12a", false},
      {"abc", "xABCx", false},
      {"abc", "xABCx", true, true},
      {"ÄÖ", "xäöx", true, true},
      {"a$", "a\n", false},               // "$" is the end of the input only
      {R"((a)?b\1)", "b", true},          // an unset group matches empty
      {R"(a\vb)", "a\nb", false},         // \v is the vertical tab only
      {R"(a\vb)", "a\vb", true},
      {R"(\u0041\x42)", "AB", true},
      {R"(\e)", "e", true},               // an escaped letter without meaning is the letter
      {"[]a", "a", false},                // [] matches nothing
      {"[^]", "\n", true},                // [^] matches anything
      {".", "\n", false},
      {".", "\r", false},
  };
  for (const Row& r : rows) {
    Obj re = regexp(r.pattern, false, r.ignore_case);
    EXPECT_EQ(test(re, r.subject), r.match) << r.pattern << " on " << r.subject;
    EXPECT_EQ(re.error, 0) << r.pattern;
  }
}

TEST(RegExp, LinesOfWindowsTextEndBeforeTheCarriageReturn) {
  Obj re = regexp(R"(^(\w+)=(.*)$)", true);
  re.put("Multiline", {B(true)});
  Obj matches(re.call("Execute", {S("a=1\r\nb=2\r\n")}));
  ASSERT_TRUE(matches.get("Count") == L(2));
  EXPECT_TRUE(Obj(matches.get("Item", {L(0)})).get("SubMatches", {L(1)}) == S("1"));
  EXPECT_TRUE(Obj(matches.get("Item", {L(1)})).get("FirstIndex") == L(5));
}

TEST(RegExp, ChangingAFlagRecompiles) {
  Obj re = regexp("^b");
  EXPECT_FALSE(test(re, "a\nb"));
  re.put("Multiline", {B(true)});
  EXPECT_TRUE(test(re, "a\nb"));
  re.put("IgnoreCase", {B(true)});
  EXPECT_TRUE(test(re, "a\nB"));
}

TEST(RegExp, ExecuteGivesMatchesWithCharacterPositions) {
  Obj re = regexp(R"((\w)(\d)(x)?)", true);
  Obj matches(re.call("Execute", {S("éé a1 b2 c3")}));
  EXPECT_TRUE(matches.get("Count") == L(3));
  Obj second(matches.get("Item", {L(1)}));
  EXPECT_TRUE(second.get("Value") == S("b2"));
  EXPECT_TRUE(second.get("FirstIndex") == L(6));  // characters, not bytes
  EXPECT_TRUE(second.get("Length") == L(2));
  Obj subs(second.get("SubMatches"));
  EXPECT_TRUE(subs.get("Count") == L(3));
  EXPECT_TRUE(subs.get("Item", {L(0)}) == S("b"));
  EXPECT_TRUE(subs.get("Item", {L(1)}) == S("2"));
  EXPECT_TRUE(subs.get("Item", {L(2)}).is_empty());
  EXPECT_EQ(subs.each().size(), 3u);
  // m.SubMatches(1) hands its argument to the collection's default member.
  EXPECT_TRUE(second.get("SubMatches", {L(1)}) == S("2"));
  second.get("SubMatches", {L(7)});
  EXPECT_EQ(second.error, 5);
  // The default member of a match is its value, of the collection its Item.
  EXPECT_TRUE(second.invoke_id(com::DISPID_VALUE, InvokeKind::PropertyGet, {}) == S("b2"));
  std::vector<std::string> values;
  for (const Variant& m : matches.each()) values.push_back(Obj(m).get("Value").as_string());
  EXPECT_EQ(values, (std::vector<std::string>{"a1", "b2", "c3"}));
  matches.get("Item", {L(3)});
  EXPECT_EQ(matches.error, 5);

  re.put("Global", {B(false)});
  Obj first(re.call("Execute", {S("a1 b2")}));
  EXPECT_TRUE(first.get("Count") == L(1));
  Obj none(regexp("z").call("Execute", {S("abc")}));
  EXPECT_TRUE(none.get("Count") == L(0));
}

TEST(RegExp, EmptyMatchesAdvanceByOneCharacter) {
  Obj re = regexp("a*", true);
  Obj matches(re.call("Execute", {S("baaé")}));
  std::vector<std::pair<std::string, std::int32_t>> got;
  for (const Variant& m : matches.each())
    got.emplace_back(Obj(m).get("Value").as_string(), Obj(m).get("FirstIndex").as_i4());
  const std::vector<std::pair<std::string, std::int32_t>> want = {
      {"", 0}, {"aa", 1}, {"", 3}, {"", 4}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(regexp("", true).call("Replace", {S("abé"), S("-")}) == S("-a-b-é-"));
}

TEST(RegExp, ReplaceExpandsDollarForms) {
  struct Row {
    std::string pattern, subject, with, want;
    bool global = true;
  };
  const std::vector<Row> rows = {
      {R"((\w+)@(\w+))", "john@example", "$2 at $1", "example at john"},
      {"b", "abcb", "[$&]", "a[b]c[b]"},
      {"b", "abc", "$$", "a$c"},
      {"b", "abc", "$`|$'", "aa|cc"},
      {"(b)", "abc", "$2$1", "a$2bc"},  // no group 2: the text stays
      {"(b)", "abc", "$10", "ab0c"},    // $1 then "0"
      {"(b)", "abc", "$", "a$c"},
      {"b", "abcb", "x", "axcb", false},
      {"o", "foo", "0", "f00"},
  };
  for (const Row& r : rows) {
    Obj re = regexp(r.pattern, r.global);
    EXPECT_TRUE(re.call("Replace", {S(r.subject), S(r.with)}) == S(r.want))
        << r.pattern << " / " << r.with;
  }
}

TEST(RegExp, BadPatternsRaiseTheRegularExpressionErrors) {
  const std::vector<std::pair<std::string, int>> rows = {
      {"(a", 5020}, {"[a", 5019}, {"*a", 5018}, {"[z-a]", 5021}, {"a\\", 5017}};
  for (const auto& [pattern, number] : rows) {
    Obj re = regexp(pattern);
    re.call("Test", {S("a")});
    EXPECT_EQ(re.error, number) << pattern;
  }
}

TEST(RegExp, RunawayBacktrackingStopsWithAnError) {
  Obj re = regexp(R"(^(\w+\s?)*$)");
  const std::string subject = std::string(5000, 'a') + " " + std::string(40, 'b') + "!";
  const auto start = std::chrono::steady_clock::now();
  re.call("Test", {S(subject)});
  EXPECT_EQ(re.error, 28);
  // Not a timing assertion on speed, only that the limit, not the pattern, ended the search.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(Dictionary, AddItemExistsAndTheirErrors) {
  Obj d(make_dictionary());
  d.call("Add", {S("a"), L(1)});
  d.call("Add", {S("b"), L(2)});
  EXPECT_TRUE(d.get("Count") == L(2));
  EXPECT_TRUE(d.get("Item", {S("b")}) == L(2));
  EXPECT_TRUE(d.call("Exists", {S("A")}) == B(false));
  d.call("Add", {S("a"), L(3)});
  EXPECT_EQ(d.error, 457);
  // Reading a missing key adds it with Empty.
  EXPECT_TRUE(d.get("Item", {S("c")}).is_empty());
  EXPECT_TRUE(d.get("Count") == L(3));
  d.put("Item", {S("d"), L(4)});
  d.put("Item", {S("a"), L(10)});
  EXPECT_TRUE(d.invoke_id(com::DISPID_VALUE, InvokeKind::PropertyGet, {S("a")}) == L(10));
  EXPECT_TRUE(d.call("Keys") == Arr({S("a"), S("b"), S("c"), S("d")}));
  EXPECT_TRUE(d.call("Items") == Arr({L(10), L(2), E, L(4)}));
  d.call("Remove", {S("b")});
  EXPECT_TRUE(d.call("Keys") == Arr({S("a"), S("c"), S("d")}));
  d.call("Remove", {S("zz")});
  EXPECT_EQ(d.error, 32811);
  d.call("Add", {S("x")});
  EXPECT_EQ(d.error, 450);
  d.call("RemoveAll");
  EXPECT_TRUE(d.get("Count") == L(0));
}

TEST(Dictionary, KeysCompareByValueAndModeAndIdentity) {
  Obj d(make_dictionary());
  d.call("Add", {I(1), S("one")});
  EXPECT_TRUE(d.call("Exists", {D(1.0)}) == B(true));
  EXPECT_TRUE(d.call("Exists", {L(1)}) == B(true));
  EXPECT_TRUE(d.call("Exists", {S("1")}) == B(false));
  d.call("Add", {S("Key"), L(0)});
  EXPECT_TRUE(d.call("Exists", {S("KEY")}) == B(false));
  d.put("CompareMode", {L(1)});
  EXPECT_EQ(d.error, 5);  // only while empty

  Obj t(make_dictionary());
  t.put("CompareMode", {L(1)});
  EXPECT_EQ(t.error, 0);
  EXPECT_TRUE(t.get("CompareMode") == L(1));
  t.call("Add", {S("Äpfel"), L(1)});
  EXPECT_TRUE(t.call("Exists", {S("äPFEL")}) == B(true));
  t.call("Add", {S("ÄPFEL"), L(2)});
  EXPECT_EQ(t.error, 457);

  Obj objects(make_dictionary());
  const Variant r1 = Variant::from_dispatch(make_regexp());
  const Variant r2 = Variant::from_dispatch(make_regexp());
  objects.call("Add", {r1, L(1)});
  EXPECT_TRUE(objects.call("Exists", {r1}) == B(true));
  EXPECT_TRUE(objects.call("Exists", {r2}) == B(false));
}

TEST(Dictionary, KeyRenamesAndForEachGivesKeys) {
  Obj d(make_dictionary());
  d.call("Add", {S("a"), L(1)});
  d.call("Add", {S("b"), L(2)});
  d.put("Key", {S("a"), S("z")});
  EXPECT_EQ(d.error, 0);
  EXPECT_TRUE(d.get("Item", {S("z")}) == L(1));
  EXPECT_TRUE(d.call("Exists", {S("a")}) == B(false));
  d.put("Key", {S("z"), S("b")});
  EXPECT_EQ(d.error, 457);
  d.put("Key", {S("nope"), S("y")});
  EXPECT_EQ(d.error, 32811);
  const std::vector<Variant> keys = d.each();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0] == S("z"));
  EXPECT_TRUE(keys[1] == S("b"));
  // A by-reference argument is read through.
  Variant target = S("b");
  EXPECT_TRUE(d.get("Item", {Variant::by_ref(&target)}) == L(2));
}

}  // namespace
}  // namespace script::testing
