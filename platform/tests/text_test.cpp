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

TEST(Text, Utf16AsWindowsKeepsIt) {
  const std::string s = "aé日🙂";
  EXPECT_EQ(to_utf16(s), u"aé日🙂");
  EXPECT_EQ(utf16_length(s), 5u) << "the emoji is two units";
  EXPECT_EQ(from_utf16(to_utf16(s)), s);
  EXPECT_EQ(from_utf16(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx") << "a lone surrogate";
  const auto bytes = utf8_to_utf16le("é", true);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xE9, 0x00, 0x00, 0x00}));
  EXPECT_EQ(utf16le_to_utf8(bytes.data(), 1), "é");
}

TEST(Text, NameOrdersAndHashesAgreeWithEquality) {
  // The Kelvin sign folds to "k": equal names of different byte lengths hash alike.
  EXPECT_TRUE(iequals("\xE2\x84\xAA" "ey", "KEY"));
  EXPECT_EQ(fold_case_hash("\xE2\x84\xAA" "ey"), fold_case_hash("key"));
  EXPECT_EQ(fold_case_hash("Software"), fold_case_hash("SOFTWARE"));
  EXPECT_NE(fold_case_hash("Software"), fold_case_hash("Softwarf"));
  EXPECT_LT(compare_upper("Ab", "aC"), 0);
  EXPECT_LT(compare_upper("abc", "ABCé"), 0);
  EXPECT_EQ(compare_upper("ÄB", "äb"), 0);
  // Wine writes keys by lower-cased name: "_" (0x5F) sorts before letters there, after them upper-cased.
  EXPECT_LT(compare_lower("a_b", "AB"), 0);
  EXPECT_GT(compare_upper("a_b", "AB"), 0);
  EXPECT_TRUE(is_ascii("plain text, longer than eight"));
  EXPECT_FALSE(is_ascii("plain text, longer than eight é"));
}
