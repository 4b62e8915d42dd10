#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "testsupport/temp_machine.h"

namespace platform {
namespace {
using testsupport::TempMachine;

constexpr const char* kSample =
    "; leading comment\r\n"
    "[General]\r\n"
    "Name=Tarnix\r\n"
    "  Spaced Key  =  spaced value  \r\n"
    "Quoted=\"  in quotes  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    ";Hidden=comment\r\n"
    "Number=42abc\r\n"
    "Negative=-7\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "Key=other\r\n"
    "[general]\r\n"
    "Late=ignored\r\n";

TEST(Ini, ReadSemantics) {
  TempMachine m;
  TempMachine::write(m.c() / "t.ini", kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"General", "Name", "Tarnix"},         {"GENERAL", "name", "Tarnix"},
      {" general ", " NAME ", "Tarnix"},     {"General", "Spaced Key", "spaced value"},
      {"General", "Quoted", "  in quotes  "}, {"General", "Single", "x"},
      {"General", "Half", "\"open"},         {"General", "Empty", ""},
      {"General", "NoEquals", "<default>"},  {"General", ";Hidden", "<default>"},
      {"General", "Dup", "first"},           {"General", "Late", "<default>"},
      {"Other", "key", "other"},             {"Missing", "Name", "<default>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini_read_string("C:\\t.ini", c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(ini_read_string("C:\\t.ini", "General", "missing", "trailing   "), "trailing");
  EXPECT_EQ(ini_read_string("C:\\t.ini", "General", "Name", "", 3), "Tar");
  EXPECT_EQ(ini_read_int("C:\\t.ini", "General", "Number", 5), 42);
  EXPECT_EQ(ini_read_int("C:\\t.ini", "General", "Negative", 5), -7);
  EXPECT_EQ(ini_read_int("C:\\t.ini", "General", "Name", 5), 0);
  EXPECT_EQ(ini_read_int("C:\\t.ini", "General", "Missing", 5), 5);
  EXPECT_EQ(ini_section_names("C:\\t.ini"), (std::vector<std::string>{"General", "Other"}));
  EXPECT_EQ(ini_keys("C:\\t.ini", "other"), std::vector<std::string>{"Key"});
  EXPECT_EQ(ini_keys("C:\\t.ini", "General").size(), 10u);  // comments and lines without "=" are no keys
  EXPECT_EQ(ini_read_string("C:\\missing.ini", "a", "b", "d"), "d");
  // A bare file name lives in the Windows folder.
  TempMachine::write(m.c() / "windows" / "win.ini", "[windows]\nload=x\n");
  EXPECT_EQ(ini_read_string("WIN.INI", "Windows", "Load", ""), "x");
}

TEST(Ini, WritesChangeOnlyTheirLine) {
  TempMachine m;
  TempMachine::write(m.c() / "t.ini", kSample);
  const std::string original = kSample;
  auto content = [&] { return TempMachine::read(m.c() / "t.ini"); };

  ASSERT_TRUE(ini_write_string("C:\\t.ini", "general", "NAME", "Changed"));
  std::string expected = original;
  expected.replace(expected.find("Name=Tarnix"), 11, "Name=Changed");
  EXPECT_EQ(content(), expected);

  // A new key goes to the end of its section, before the blank lines.
  ASSERT_TRUE(ini_write_string("C:\\t.ini", "General", "Added", "1"));
  expected.insert(expected.find("dup=second\r\n") + 12, "Added=1\r\n");
  EXPECT_EQ(content(), expected);

  ASSERT_TRUE(ini_write_string("C:\\t.ini", "New", "k", "v"));
  expected += "\r\n[New]\r\nk=v\r\n";
  EXPECT_EQ(content(), expected);

  ASSERT_TRUE(ini_delete_key("C:\\t.ini", "other", "KEY"));
  expected.erase(expected.find("Key=other\r\n"), 11);
  EXPECT_EQ(content(), expected);

  ASSERT_TRUE(ini_delete_section("C:\\t.ini", "New"));
  expected.erase(expected.find("[New]\r\n"));
  EXPECT_EQ(content(), expected);
  ASSERT_TRUE(ini_delete_section("C:\\t.ini", "no such"));
  EXPECT_EQ(content(), expected);

  // Line ends of the file are kept: LF files get LF lines, a last line without an end gets one.
  TempMachine::write(m.c() / "lf.ini", "[a]\nx=1");
  ASSERT_TRUE(ini_write_string("C:\\lf.ini", "a", "y", "2"));
  EXPECT_EQ(TempMachine::read(m.c() / "lf.ini"), "[a]\nx=1\ny=2\n");

  // A missing file is created; a missing folder is not.
  ASSERT_TRUE(ini_write_string("C:\\created.ini", "S", "k", "v"));
  EXPECT_EQ(TempMachine::read(m.c() / "created.ini"), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(ini_write_string("C:\\nofolder\\x.ini", "S", "k", "v"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
}

TEST(Ini, Windows1252FilesStayWindows1252) {
  TempMachine m;
  const std::string original = "[Stra\xDF" "e]\r\nK\xE4se=Gr\xFC\xDF Gott\r\nOther=\xA9\r\n";
  TempMachine::write(m.c() / "de.ini", original);
  EXPECT_EQ(ini_read_string("C:\\de.ini", "STRASSE", "käse", ""), "");  // simple case rules: ß is not SS
  EXPECT_EQ(ini_read_string("C:\\de.ini", "straße", "KÄSE", ""), "Grüß Gott");
  ASSERT_TRUE(ini_write_string("C:\\de.ini", "Straße", "Käse", "Ä€"));
  EXPECT_EQ(TempMachine::read(m.c() / "de.ini"), "[Stra\xDF" "e]\r\nK\xE4se=\xC4\x80\r\nOther=\xA9\r\n");
  // A character Windows-1252 has no room for is refused and nothing changes.
  EXPECT_FALSE(ini_write_string("C:\\de.ini", "Straße", "Käse", "Ω"));
  EXPECT_EQ(last_error(), kErrorNoUnicodeTranslation);
  EXPECT_EQ(TempMachine::read(m.c() / "de.ini"), "[Stra\xDF" "e]\r\nK\xE4se=\xC4\x80\r\nOther=\xA9\r\n");
  // A UTF-8 file takes the text as UTF-8 and keeps its BOM.
  TempMachine::write(m.c() / "u.ini", "\xEF\xBB\xBF[s]\r\nk=ü\r\n");
  EXPECT_EQ(ini_read_string("C:\\u.ini", "S", "K", ""), "ü");
  ASSERT_TRUE(ini_write_string("C:\\u.ini", "s", "k", "Ω"));
  EXPECT_EQ(TempMachine::read(m.c() / "u.ini"), "\xEF\xBB\xBF[s]\r\nk=Ω\r\n");
}

TEST(Ini, RefusesWhatWouldBreakTheFile) {
  TempMachine m;
  TempMachine::write(m.c() / "t.ini", "[s]\r\nk=v\r\n");
  const char* bad[][3] = {{"s", "k", "a\r\nInjected=1"}, {"s", "a=b", "v"}, {"s]x", "k", "v"},
                          {"s", "[x", "v"},              {"s", "", "v"},    {"s\n", "k", "v"}};
  for (auto& b : bad) {
    EXPECT_FALSE(ini_write_string("C:\\t.ini", b[0], b[1], b[2])) << b[1];
    EXPECT_EQ(last_error(), kErrorInvalidParameter);
  }
  EXPECT_EQ(TempMachine::read(m.c() / "t.ini"), "[s]\r\nk=v\r\n");
  ASSERT_TRUE(set_attributes("C:\\t.ini", kAttrReadOnly));
  EXPECT_FALSE(ini_write_string("C:\\t.ini", "s", "k", "new"));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
}

}  // namespace
}  // namespace platform

#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(Ini, ConcurrentWritersLoseNoEntry) {
  TempMachine m;
  TempMachine::write(m.c() / "shared.ini", "[keep]\r\nthis=line\r\n");
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        ok = ini_write_string("C:\\shared.ini", "w" + std::to_string(w), "k" + std::to_string(k), std::to_string(k)) && ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(ini_keys("C:\\shared.ini", "w" + std::to_string(w)).size(), static_cast<std::size_t>(kKeys));
  }
  EXPECT_EQ(ini_read_string("C:\\shared.ini", "keep", "this", ""), "line");
}

}  // namespace
}  // namespace platform
