#include "platform/text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, Cp1252RoundTripAndDetection) {
  const std::string bytes = "Gr\xFC\xDF \x80 \x93q\x94";  // Windows-1252
  Encoding enc;
  const std::string utf8 = decode_input(bytes, &enc);
  EXPECT_EQ(enc, Encoding::Windows1252);
  EXPECT_EQ(utf8, "Grüß € “q”");
  EXPECT_EQ(utf8_to_cp1252(utf8), bytes);
  EXPECT_FALSE(utf8_to_cp1252("日本").has_value());
  EXPECT_EQ(utf8_to_cp1252_lossy("a日b"), "a?b");
  EXPECT_EQ(decode_input("\xEF\xBB\xBFok", &enc), "ok");
  EXPECT_EQ(enc, Encoding::Utf8);
}

TEST(Text, CaseRules) {
  struct Case { const char* a; const char* b; bool equal; };
  const Case cases[] = {
      {"Software", "SOFTWARE", true}, {"Ärger", "äRGER", true}, {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
      {"abc", "abd", false},          {"", "", true},          {"İ", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(ascii_lower("ÄBC"), "Äbc");
  EXPECT_GT(compare_upper("a_b", "AB"), 0);  // upper-cased, "_" sorts after the letters
  EXPECT_EQ(compare_upper("abc", "ABC"), 0);
  EXPECT_EQ(ifind("Hello Wörld", "WÖR"), 6u);
  EXPECT_EQ(ifind("Hello", "xyz"), std::string_view::npos);
}

TEST(Text, CharacterCounting) {
  const std::string s = "aé日🙂b";
  EXPECT_EQ(char_count(s), 5u);
  EXPECT_EQ(char_substr(s, 1, 3), "é日🙂");
  EXPECT_EQ(char_substr(s, 4), "b");
  EXPECT_EQ(char_substr(s, 9), "");
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
}
