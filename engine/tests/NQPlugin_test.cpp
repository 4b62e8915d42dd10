#include "engine/NQPlugin.h"

#include "engine/EngineFiles.h"
#include "engine/TarnixException.h"

#include "engine/tests/EngineTestSupport.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NQPluginFileTest : public ::testing::Test {
 protected:
  engine_test::TestMachine machine;
};

struct SplitCase {
  const char* what;
  std::string text;
  std::vector<std::string> lines;
  int bodyStart;
  std::string code;
};

TEST(NQPluginTest, SplitsLinesAndFindsTheSeparator) {
  const std::vector<SplitCase> cases = {
      {"CR LF", "a\r\nb\r\n\r\nc\r\n", {"a", "b", "", "c"}, 3, "c\r\n"},
      {"lone CR", "a\rb\r\rc", {"a", "b", "", "c"}, 3, "c\r\n"},
      {"lone LF", "a\nb\n\nc", {"a", "b", "", "c"}, 3, "c\r\n"},
      {"mixed ends", "a\r\n\nb\rc", {"a", "", "b", "c"}, 2, "b\r\nc\r\n"},
      {"only empty line is the last", "a\r\nb\r\n\r\n", {"a", "b", ""}, 0, ""},
      {"blank line is no separator", "a\r\n   \r\nb\r\n\r\nc", {"a", "   ", "b", "", "c"}, 4, "c\r\n"},
      {"first empty line wins", "a\r\n\r\n\r\nc", {"a", "", "", "c"}, 2, "\r\nc\r\n"},
      {"text ends at NUL", std::string("a\r\n\r\nb\0c\r\n", 11), {"a", "", "b"}, 2, "b\r\n"},
      {"NUL before the separator", std::string("a\0\r\n\r\nc", 7), {"a"}, 0, ""},
      {"empty file", "", {}, 0, ""},
      {"separator as first line", "\r\ncode", {"", "code"}, 1, "code\r\n"},
  };
  for (const auto& c : cases) {
    TNQPlugin reader;
    reader.LoadText(c.text, true);
    EXPECT_EQ(reader.Lines, c.lines) << c.what;
    EXPECT_EQ(reader.BodyStart, c.bodyStart) << c.what;
    EXPECT_EQ(reader.Code, c.code) << c.what;
    reader.LoadText(c.text, false);
    EXPECT_EQ(reader.BodyStart, c.bodyStart) << c.what;
    EXPECT_EQ(reader.Code, "") << c.what << ": code only when asked for";
  }
}

TEST_F(NQPluginFileTest, BodyLinesCountFromTheSeparator) {
  TNQPlugin reader;
  reader.LoadFile(machine.Sample("bodystart.plugin"), true);
  // Ten header lines and the separator: script line 3 is file line 14.
  EXPECT_EQ(reader.BodyStart, 11);
  EXPECT_EQ(reader.GetBodyLine(3), "Error on line 3");
  EXPECT_EQ(reader.Lines[13], "Error on line 3");
  EXPECT_EQ(reader.Code.substr(0, 20), "' line 1\r\n' line 2\r\n");
  EXPECT_THROW((void)reader.GetBodyLine(0), ERangeError);
  EXPECT_THROW((void)reader.GetBodyLine(5), ERangeError);
  // A key missing from the header is taken from a body line of header form.
  EXPECT_EQ(reader.ReadKey("COMMENT 1"), "taken from the body");

  reader.LoadFile(machine.Sample("blankline.plugin"), true);
  EXPECT_EQ(reader.BodyStart, 7);
  EXPECT_EQ(reader.ReadKey("NAME"), "Blank line");
  EXPECT_EQ(reader.Code, "code 1\r\n");

  reader.LoadFile(machine.Sample("nobody.plugin"), true);
  EXPECT_EQ(reader.BodyStart, 0);
  EXPECT_EQ(reader.Code, "");
  EXPECT_EQ(reader.ReadKey("NAME"), "No body");

  reader.Clear();
  EXPECT_TRUE(reader.Lines.empty());
  EXPECT_EQ(reader.ReadKey("NAME"), "");
}

TEST(NQPluginTest, StripQuotesReadsValues) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"x\"", "x"},
      {"  \"  x y  \"  ", "x y"},
      {"\t\"a\"\x01", "a"},
      {"unquoted value", "unquoted value"},
      {"\"\"", ""},
      {"\"", ""},
      {"", ""},
      {"   ", ""},
      {"Say \"hello\"", "Say \"hello"},
      {"\"ends in a \"quoted word\"\"", "ends in a \"quoted word\""},
      {"\"\"\"x\"\"\"", "\"\"x\"\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TNQPlugin::StripQuotes(in), out) << "[" << in << "]";
}

TEST_F(NQPluginFileTest, MatchesKeysByTheirQuotedNameIgnoringCase) {
  TNQPlugin reader;
  reader.LoadFile(machine.Sample("keys.plugin"), false);
  EXPECT_EQ(reader.ReadKey("FILE"), "Velmora Systems Tarnix Plugin 6.0");
  EXPECT_EQ(reader.ReadKey("file"), "Velmora Systems Tarnix Plugin 6.0");
  EXPECT_EQ(reader.ReadIntKey("TYPE"), 7);
  EXPECT_EQ(reader.ReadIntKey("COUNT"), 1);
  // A blank before the quote or before "=" makes the line match nothing.
  EXPECT_EQ(reader.ReadKey("NAME"), "ends in a \"quoted word\"");
  EXPECT_EQ(reader.ReadKey("UIPATH"), "Unquoted\\Path");
  EXPECT_EQ(reader.ReadKey("COPYRIGHT"), "Say \"hello");
  EXPECT_EQ(reader.ReadKey("VERSION"), "");
  EXPECT_EQ(reader.ReadKey("WARNING"), "Own warning text = with an equals sign");
  EXPECT_EQ(reader.ReadKey("EMPTY"), "");
  EXPECT_EQ(reader.ReadKey("ONEQUOTE"), "");
  EXPECT_EQ(reader.ReadKey("MISSING"), "");
  EXPECT_EQ(reader.ReadKey("NAM"), "");
  EXPECT_EQ(reader.ReadIntKey("MISSING"), 0);
}

TEST(NQPluginTest, AReusedReaderHoldsOnlyTheLastText) {
  TNQPlugin reader;
  reader.LoadText("\"NAME\"=long one\r\n\"EXTRA\"=x\r\n\"UIPATH\"=a\r\n\r\nbody 1\r\nbody 2\r\n", true);
  reader.LoadText("\"name\"=short\r\n\r\nb", true);
  EXPECT_EQ(reader.Lines, (std::vector<std::string>{"\"name\"=short", "", "b"}));
  EXPECT_EQ(reader.ReadKey("NAME"), "short");
  EXPECT_EQ(reader.ReadKey("EXTRA"), "");
  EXPECT_EQ(reader.ReadKey("UIPATH"), "");
  EXPECT_EQ(reader.Code, "b\r\n");
  // Keys outside ASCII fold by the full case rules, and the first matching line wins.
  reader.LoadText("\"\xC3\x84NDERUNG\"=first\r\n\"\xC3\xA4nderung\"=second\r\n\"KEY\"=k\r\n", false);
  EXPECT_EQ(reader.ReadKey("\xC3\xA4nderung"), "first");
  EXPECT_EQ(reader.ReadKey("key"), "k");
  EXPECT_EQ(reader.ReadKey("KE"), "");
  EXPECT_EQ(reader.ReadKey("KEYS"), "");
}

TEST(NQPluginTest, ReadsIntegersAndIndexedKeys) {
  TNQPlugin reader;
  reader.LoadText(
      "\"A\"=\"12\"\r\n\"B\"=abc\r\n\"C\"=-3\r\n\"D\"=$1F\r\n\"E\"=99999999999\r\n\"F\"=1 2\r\n"
      "\"P 1\"=one\r\n\"P 3\"=three\r\n",
      false);
  EXPECT_EQ(reader.ReadIntKey("A"), 12);
  EXPECT_EQ(reader.ReadIntKey("B"), 0);
  EXPECT_EQ(reader.ReadIntKey("C"), -3);
  EXPECT_EQ(reader.ReadIntKey("D"), 31);
  EXPECT_EQ(reader.ReadIntKey("E"), 0);
  EXPECT_EQ(reader.ReadIntKey("F"), 0);
  EXPECT_EQ(reader.ReadIndexedKeys("P ", 4), (std::vector<std::string>{"one", "", "three", ""}));
}

TEST_F(NQPluginFileTest, ReadsWindows1252FilesAndStopsAtNul) {
  TNQPlugin reader;
  reader.LoadFile(machine.Sample("cp1252.plugin"), true);
  EXPECT_EQ(reader.ReadKey("NAME"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(reader.ReadKey("AUTHOR"), "");
  EXPECT_EQ(reader.Code, "line one\r\n");
}

TEST_F(NQPluginFileTest, FileThatCannotBeOpenedRaisesTheFileOpenError) {
  TNQPlugin reader;
  reader.LoadText("\"NAME\"=x", false);
  EXPECT_THROW(reader.LoadFile("C:\\data\\missing.plugin", false), engine_files::EFOpenError);
  EXPECT_TRUE(reader.Lines.empty()) << "the reader is cleared first";
  EXPECT_THROW(reader.LoadFile("C:\\windows", false), engine_files::EFOpenError) << "a folder";

  // The file is read with writers denied: one that is open for writing cannot be read.
  const std::string name = machine.Sample("full.plugin");
  auto writer = platform::File::open(name, platform::Access::Write, platform::kShareAll,
                                     platform::Disposition::OpenExisting);
  ASSERT_TRUE(writer);
  try {
    reader.LoadFile(name, false);
    ADD_FAILURE() << "read a file open for writing";
  } catch (const engine_files::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + name + "\". ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("(rc: 32)"), std::string::npos) << e.what();
  }
  writer->close();
  EXPECT_NO_THROW(reader.LoadFile(name, false));
}

TEST_F(NQPluginFileTest, FindInHeaderReturnsKeyAndSnippet) {
  TNQPlugin reader;
  reader.LoadFile(machine.Sample("full.plugin"), false);
  std::string key = "unchanged", snippet = "unchanged";
  ASSERT_TRUE(reader.FindInHeader("hidden", key, snippet));
  EXPECT_EQ(key, "NAME");
  EXPECT_EQ(snippet, "Show Hidden Files");

  ASSERT_TRUE(reader.FindInHeader("carry", key, snippet));
  EXPECT_EQ(key, "DESCRIPTION 1");
  EXPECT_EQ(snippet, "ows files that carry the hidden att");

  // Body lines are not searched, and a miss leaves key and snippet alone.
  key = snippet = "unchanged";
  EXPECT_FALSE(reader.FindInHeader("looks like", key, snippet));
  EXPECT_FALSE(reader.FindInHeader("", key, snippet));
  EXPECT_EQ(key, "unchanged");
  EXPECT_EQ(snippet, "unchanged");
}

TEST(NQPluginTest, FindInHeaderEdgeCases) {
  TNQPlugin reader;
  std::string key, snippet;
  // Without a separator every line is searched.
  reader.LoadText("\"NAME\"=abc\r\n\"X\"=zzz", false);
  EXPECT_TRUE(reader.FindInHeader("zzz", key, snippet));
  EXPECT_EQ(key, "X");
  EXPECT_FALSE(reader.FindInHeader("nowhere", key, snippet));

  // With duplicate keys the value of the first line is searched, for every line of that key.
  reader.LoadText("\"A\"=first\r\n\"A\"=second\r\n", false);
  EXPECT_FALSE(reader.FindInHeader("second", key, snippet));

  // Positions count characters, not bytes.
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "\xC3\x84";  // A-umlaut
  reader.LoadText("\"DESCRIPTION 1\"=" + wide + " Target and more text after it\r\n", false);
  ASSERT_TRUE(reader.FindInHeader("target", key, snippet));
  std::string expected;
  for (int i = 0; i < 14; ++i) expected += "\xC3\x84";
  EXPECT_EQ(snippet, expected + " Target and more text ");
}

}  // namespace
