#include "common/NQTools.h"
#include "common/NQVersionToolbox.h"

#include <gtest/gtest.h>

namespace {

TEST(InsertParams, FillsEachNumberOnceInOnePass) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
    const char* expected;
  } cases[] = {
      {"%1 of %2", {"3", "7"}, "3 of 7"},
      {"%2 before %1", {"one"}, "%2 before one"},
      {"%1 and again %1", {"x"}, "x and again %1"},
      {"%1-%2-%3-%4-%5-%6-%7-%8-%9-%10", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "J"}, "a-b-c-d-e-f-g-h-i-J"},
      // "%1" never takes the head of "%10", and inserted values are not scanned again.
      {"%10 items", {"a"}, "%10 items"},
      {"%1 / %3", {"has %3 inside", "b", "c"}, "has %3 inside / c"},
      {"%0 %01 100%", {"a"}, "%0 %01 100%"},
      {"%1", {}, "%1"},
      {"%99999999999999999999 %1", {"a"}, "%99999999999999999999 a"},
      {"Datei <%1> fehlt", {"C:\\\u00e4.txt"}, "Datei <C:\\\u00e4.txt> fehlt"},
  };
  for (const Case& c : cases) EXPECT_EQ(NQ_InsertParams(c.text, c.values), c.expected) << c.text;
}

TEST(Cutting, CountsCharactersAndClips) {
  const std::string t = "\u00c4bc\u00df\u20ac";  // five characters, more bytes
  EXPECT_EQ(NQ_Left(t, 2), "\u00c4b");
  EXPECT_EQ(NQ_Left(t, 9), t);
  EXPECT_EQ(NQ_Left(t, -1), "");
  EXPECT_EQ(NQ_Right(t, 2), "\u00df\u20ac");
  EXPECT_EQ(NQ_Right(t, 5), t);
  EXPECT_EQ(NQ_Right(t, 0), "");
  EXPECT_EQ(NQ_Mid(t, 2, 3), "bc\u00df");
  EXPECT_EQ(NQ_Mid(t, 4, 10), "\u00df\u20ac");
  EXPECT_EQ(NQ_Mid(t, 9, 2), "");
  EXPECT_EQ(NQ_Mid(t, 0, 2), "\u00c4");  // position 0 lies before the text
  EXPECT_EQ(NQ_Mid(t, 1, -3), "");
  EXPECT_EQ(NQ_Spaces(3), "   ");
  EXPECT_EQ(NQ_Spaces(-2), "");
}

TEST(Splitting, KeepsInnerEmptyPartsAndDropsAnEmptyLastOne) {
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> parts;
  } cases[] = {
      {"a;;b", ";", {"a", "", "b"}},
      {"a;", ";", {"a"}},
      {"", ";", {}},
      {";a", ";", {"", "a"}},
      {"a{sep}b{sep}", "{sep}", {"a", "b"}},
      {"a;b", "", {"a;b"}},  // an empty separator finds nothing and never loops
  };
  for (const Case& c : cases) {
    std::vector<std::string> list{"stale"};
    NQ_SplitString(c.text, c.sep, list);
    EXPECT_EQ(list, c.parts) << c.text;
  }
}

TEST(Replacing, LeftToRightWithoutRescanning) {
  EXPECT_EQ(NQ_ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(NQ_ReplaceAll("abcabc", "bc", ""), "aa");
  EXPECT_EQ(NQ_ReplaceAll("xyz", "", "!"), "xyz");
  EXPECT_EQ(NQ_ReplaceAll("aaaa", "aa", "a"), "aa");
}

TEST(Hex, DigitsAddUpOthersAreDropped) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"", 0}, {"1F", 31}, {"1f", 31}, {"G1", 1}, {"1G", 16}, {"FFFFFFFF", 0xFFFFFFFFu},
      {"123456789", 0x23456789u},  // wraps at 32 bits
      {"0x10", 0x010u},           // "x" is dropped, the shift before it stays
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NQ_HexToInt(text), value) << text;
}

TEST(UrlPath, UpToTheLastSlash) {
  EXPECT_EQ(NQ_ExtractURLPath("http://www.example.com/a/b/page.html"), "http://www.example.com/a/b/");
  EXPECT_EQ(NQ_ExtractURLPath("http://www.example.com/"), "http://www.example.com/");
  EXPECT_EQ(NQ_ExtractURLPath("mailto:x@y.z"), "mailto:");
  EXPECT_EQ(NQ_ExtractURLPath("plain"), "");
  EXPECT_EQ(NQ_ExtractURLPath("a\\b/c"), "a/b/");
}

TEST(Versions, MendedComparison) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.1", "1.10", 0},     {"1.9", "1.10", 1},    {"1.2.3", "1.2.5", 2},   {"1.0.0.1", "1.0.0.2", 2},
      {"2", "2.0.0.0", 0},    {"1.2", "1.10", 1},    {"01.5", "1.5", 0},      {"9.0", "10.0", 2},
      {"1.0", "10.0", 2},     {"10.1", "9.99", 1},   {"1.1000", "1.1", 0},    {"1.x", "0", 0},
      {"", "0.0", 0},         {"3..1", "3.0.1", 0},  {"1.2.", "1.2", 0},     {"7.00", "7.0.1", 2},
      // Every digit of a fraction counts, not only the first four.
      {"1.0.0.12346", "1.0.0.12345", 1}, {"1.00001", "1.00002", 2}, {"2.123456789", "2.1234567890", 0},
      {"1.0.0.99999", "1.0.1", 2},       {"1.5.x", "0.1", 2},      {"1.2.3.4.5", "1.2.3.4.9", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TNQVersionToolbox::CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(Versions, PartsSumsAndFormat) {
  TNQVersionToolbox t;
  t.ParseVersion("3.x.2.15.99");
  EXPECT_EQ(t.Major(), 3);
  EXPECT_EQ(t.Minor(), 0);
  EXPECT_EQ(t.Release(), 2);
  EXPECT_EQ(t.Build(), 15);
  t.AddVersion("1.3.1.5");
  t.AddVersion("2.4.1.10");
  EXPECT_EQ(t.FormatVersion(false, false), "3.07");
  EXPECT_EQ(t.FormatVersion(true, false), "3.07.02");
  EXPECT_EQ(t.FormatVersion(true, true), "3.07.02.0015");
  EXPECT_EQ(t.FormatVersion(false, true), "3.07");  // the build only comes with the release
}

}  // namespace
