// The Wine text format: every form Wine writes, read and written back unchanged.
#include "platform/registry/wine_format.h"
#include "platform/registry/registry.h"

#include "test_machine.h"
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace platform {
namespace {

using registry_detail::decode_value;
using registry_detail::Key;
using registry_detail::parse_wine_hive;
using registry_detail::serialize_wine_hive;
using registry_detail::TextHive;
using testing::read_file;
using testing::TestMachine;
using testing::wine_prefix_data;

// Every key's path and every value (name, type, bytes), for comparing two hives.
using Flat = std::map<std::string, std::map<std::string, std::pair<std::uint32_t, std::vector<std::uint8_t>>>>;

void flatten(const Key& k, const std::string& path, Flat& out) {
  auto& vals = out[path];
  for (const auto& v : k.values()) {
    std::string error;
    EXPECT_TRUE(decode_value(v, error)) << path << " " << v.name << ": " << error;
    vals[std::string(v.name)] = {v.type, v.data};
  }
  for (const Key* c : k.children) flatten(*c, path + "\\" + std::string(c->name), out);
}

Flat flatten_text(const std::string& text) {
  TextHive h;
  h.text = text;
  std::string error;
  EXPECT_TRUE(parse_wine_hive(h, error)) << error;
  Flat out;
  flatten(*h.root, "", out);
  return out;
}

// Large texts compare without gtest's diff (quadratic); the first difference is shown.
void expect_same_text(const std::string& got, const std::string& want, const std::string& what) {
  if (got == want) return;
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t from = i < 200 ? 0 : i - 200;
  ADD_FAILURE() << what << " differs at byte " << i << " (sizes " << got.size() << ", " << want.size() << ")\n--- got:\n"
                << got.substr(from, 400) << "\n--- want:\n" << want.substr(from, 400);
}

TEST(WineFormat, WinePrefixRoundTripsByteForByte) {
  TNP_NEED_WINE_PREFIX();
  for (const char* name : {"system.reg", "user.reg", "userdef.reg"}) {
    TextHive h;
    h.text = read_file(wine_prefix_data() / name);
    ASSERT_FALSE(h.text.empty()) << name;
    std::string error;
    ASSERT_TRUE(parse_wine_hive(h, error)) << error;
    expect_same_text(serialize_wine_hive(h), h.text, name);
    Flat flat;
    flatten(*h.root, "", flat);  // every value decodes
  }
}
}  // namespace
}  // namespace platform

namespace platform {
namespace {

using testing::TestMachine;

std::vector<std::uint8_t> utf16(std::u16string_view s, bool terminate = true) {
  std::vector<std::uint8_t> out;
  for (char16_t c : s) out.insert(out.end(), {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)});
  if (terminate) out.insert(out.end(), {0, 0});
  return out;
}

constexpr const char* kEveryForm =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Forms] 1700000000\n"
    "#time=1d9f0c0a1b2c3d4\n"
    "#class=\"My Class\"\n"
    "; a comment Wine does not write, kept anyway\n"
    "@=\"default\"\n"
    "\"esc\"=\"q\\\"b\\\\n\\nt\\t\\x00e9\\x263a!\\101\"\n"
    "\"na\\\"me\"=\"\"\n"
    "\"dw\"=dword:0000002a\n"
    "\"bin\"=hex:00,01,\\\n"
    "  fe,ff\n"
    "\"none\"=hex(0):\n"
    "\"prop\"=hex(ffff0007):41,00,00,00\n"
    "\"exp\"=str(2):\"%SystemRoot%\\\\x\"\n"
    "\"multi\"=str(7):\"one\\0two\\0\"\n"
    "\"hexsz\"=hex(2):41,00,42,00,00,00\n"
    "\"utf8\"=\"Grüße\"\n"
    "\n"
    "[Software\\\\Forms\\\\Link] 1700000000\n"
    "#time=1d9f0c0a1b2c3d4\n"
    "#link\n"
    "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,72,00,79,00,5c,00,4d,00,61,00,63,00,68,00,69,00,6e,00,65,00,5c,00,53,00,6f,00,66,00,74,00,77,00,61,00,72,00,65,00\n"
    "\n"
    "[Software\\\\Odd\\[1\\]] 1700000000\n"
    "\"bad\"=hex:zz\n";

TEST(WineFormat, ReadsEveryFormWineWrites) {
  TestMachine m;
  m.write("system.reg", kEveryForm);
  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Forms", kKeyRead, k), kErrorSuccess);
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {
      {"", kRegSz, utf16(u"default")},
      {"esc", kRegSz, utf16(u"q\"b\\n\nt\t\u00e9\u263a!A")},
      {"na\"me", kRegSz, utf16(u"")},
      {"dw", kRegDword, {0x2a, 0, 0, 0}},
      {"bin", kRegBinary, {0, 1, 0xfe, 0xff}},
      {"none", kRegNone, {}},
      {"prop", 0xffff0007u, {0x41, 0, 0, 0}},
      {"exp", kRegExpandSz, utf16(u"%SystemRoot%\\x")},
      {"multi", kRegMultiSz, utf16(std::u16string_view(u"one\0two\0\0", 9), false)},
      {"hexsz", kRegExpandSz, utf16(u"AB")},
      {"utf8", kRegSz, utf16(u"Grüße")},
  };
  for (const Case& c : cases) {
    RegValue v;
    ASSERT_EQ(reg_query_value(k, c.name, v), kErrorSuccess) << c.name << ": " << reg_error_detail();
    EXPECT_EQ(v.type, c.type) << c.name;
    EXPECT_EQ(v.data, c.data) << c.name;
  }
  std::vector<std::string> names;
  ASSERT_EQ(reg_enum_value_names(k, names), kErrorSuccess);
  EXPECT_EQ(names.size(), std::size(cases));  // the comment is no value
  RegKeyInfo info;
  ASSERT_EQ(reg_query_info_key(k, info), kErrorSuccess);
  EXPECT_EQ(info.last_write_time, 0x1d9f0c0a1b2c3d4u);  // #time=

  // The link key leads to HKLM\Software; opening Software\Forms\Link\Forms comes back here.
  RegKey via_link;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Forms\\Link\\Forms", kKeyRead, via_link), kErrorSuccess);
  EXPECT_EQ(via_link.path(), "HKEY_LOCAL_MACHINE\\Software\\Forms");

  // Escaped brackets in a key name; bad data fails to read, naming the line, and is not lost.
  RegKey odd;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Odd[1]", kKeyAllAccess, odd), kErrorSuccess);
  RegValue v;
  EXPECT_EQ(reg_query_value(odd, "bad", v), kErrorBadDb);
  EXPECT_NE(reg_error_detail().find("line 29"), std::string::npos) << reg_error_detail();
  ASSERT_EQ(reg_set_value(odd, "good", RegValue::from_dword(1)), kErrorSuccess);
  EXPECT_NE(m.read("system.reg").find("\"bad\"=hex:zz\n"), std::string::npos);
}

TEST(WineFormat, ChangedKeysAreRewrittenWithEveryLineTheyHad) {
  TestMachine m;
  m.write("system.reg", kEveryForm);
  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Forms", kKeyAllAccess, k), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "dw", RegValue::from_dword(7)), kErrorSuccess);
  const std::string text = m.read("system.reg");
  for (const char* line : {"#class=\"My Class\"\n", "; a comment Wine does not write, kept anyway\n",
                           "\"esc\"=\"q\\\"b\\\\n\\nt\\t\\x00e9\\x263a!\\101\"\n", "\"bin\"=hex:00,01,\\\n  fe,ff\n",
                           "\"dw\"=dword:00000007\n", "#link\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("\"dw\"=dword:0000002a"), std::string::npos);
  EXPECT_EQ(text.find("[Software\\\\Forms] 1700000000"), std::string::npos);  // its time is now
}

TEST(WineFormat, WritesValuesAsWineDoes) {
  TestMachine m;
  RegKey k;
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "Software\\W", kKeyAllAccess, k), kErrorSuccess);
  std::vector<std::uint8_t> long_bin(40);
  for (std::size_t i = 0; i < long_bin.size(); ++i) long_bin[i] = static_cast<std::uint8_t>(i);
  struct Case {
    const char* name;
    RegValue value;
    const char* line;
  };
  const Case cases[] = {
      {"", RegValue::from_string("x"), "@=\"x\"\n"},
      {"s", RegValue::from_string("a\"b\\c\n\xC3\xA9"), "\"s\"=\"a\\\"b\\\\c\\n\\x00e9\"\n"},
      {"q\"n", RegValue::from_string(""), "\"q\\\"n\"=\"\"\n"},
      {"e", RegValue::from_string("%x%", kRegExpandSz), "\"e\"=str(2):\"%x%\"\n"},
      {"m", RegValue::from_multi_string({"a", "b"}), "\"m\"=str(7):\"a\\0b\\0\"\n"},
      {"d", RegValue::from_dword(42), "\"d\"=dword:0000002a\n"},
      {"b", RegValue{kRegBinary, {1, 0xab}}, "\"b\"=hex:01,ab\n"},
      {"n", RegValue{kRegNone, {}}, "\"n\"=hex(0):\n"},
      {"no terminator", RegValue{kRegSz, {'a', 0}}, "\"no terminator\"=hex(1):61,00\n"},
      {"unterminated", RegValue{kRegSz, {'a', 0, 'b'}}, "\"unterminated\"=hex(1):61,00,62\n"},
      {"short dword", RegValue{kRegDword, {1, 2}}, "\"short dword\"=hex(4):01,02\n"},
      {"q", RegValue::from_qword(1), "\"q\"=hex(b):01,00,00,00,00,00,00,00\n"},
      {"long", RegValue{kRegBinary, long_bin},
       "\"long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
       "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27\n"},
  };
  for (const Case& c : cases) ASSERT_EQ(reg_set_value(k, c.name, c.value), kErrorSuccess) << c.name;
  const std::string text = m.read("system.reg");
  for (const Case& c : cases) EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\nin\n" << text;
  // Read back from the file, each keeps its bytes.
  reg_reset_cache();
  for (const Case& c : cases) {
    RegValue v;
    ASSERT_EQ(reg_query_value(k, c.name, v), kErrorSuccess) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
}

// Lines of a text, for comparing files line by line.
std::vector<std::string_view> lines_of(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t e = s.find('\n', start);
    if (e == std::string_view::npos) e = s.size();
    out.push_back(s.substr(start, e - start));
    start = e + 1;
  }
  return out;
}

TEST(WineFormat, ChangingOneValueOfThePrefixChangesOnlyThatValue) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  m.copy_wine_prefix();
  const std::string before = m.read("system.reg");
  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyAllAccess, k),
            kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "RegisteredOwner", RegValue::from_string("Anna")), kErrorSuccess);
  const std::string after = m.read("system.reg");

  Flat a = flatten_text(before), b = flatten_text(after);
  ASSERT_EQ(a.size(), b.size());
  const std::string changed = "\\Software\\Microsoft\\Windows NT\\CurrentVersion";
  EXPECT_EQ(b[changed]["RegisteredOwner"], std::make_pair(kRegSz, utf16(u"Anna")));
  a[changed].erase("RegisteredOwner");
  b[changed].erase("RegisteredOwner");
  EXPECT_TRUE(a == b) << "another key or value changed";

  // Textually, only the key line, its #time and the value's line differ.
  const auto la = lines_of(before), lb = lines_of(after);
  ASSERT_EQ(la.size(), lb.size());
  std::vector<std::string_view> differing;
  for (std::size_t i = 0; i < la.size(); ++i)
    if (la[i] != lb[i]) differing.push_back(lb[i]);
  ASSERT_EQ(differing.size(), 3u);
  EXPECT_TRUE(differing[0].starts_with("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] "));
  EXPECT_TRUE(differing[1].starts_with("#time="));
  EXPECT_EQ(differing[2], "\"RegisteredOwner\"=\"Anna\"");
}

// What the reader does not understand stays where it was and swallows no neighbour, before and
// after a save of the key it stands in.
TEST(WineFormat, MalformedLinesStayPutAndSwallowNothing) {
  struct Case {
    const char* what;
    std::string text;        // the hive after the header
    std::string kept;        // lines that must survive byte for byte
    int line;                // the line the load's trace names
  };
  const Case cases[] = {
      {"key line without ]", "[Software\\\\K] 1700000000\n\"A\"=\"a\"\n[Software\\\\Broken 1700000000\n\"X\"=\"x\"\n\"B\"=\"b\"\n",
       "[Software\\\\Broken 1700000000\n\"X\"=\"x\"\n\"B\"=\"b\"\n", 6},
      {"continuation into a value", "[Software\\\\K] 1700000000\n\"A\"=\"a\"\n\"Bad\"=hex:01,02,\\\n\"B\"=\"b\"\n",
       "\"Bad\"=hex:01,02,\\\n", 6},
      {"continuation into a key", "[Software\\\\K] 1700000000\n\"A\"=\"a\"\n\"B\"=\"b\"\n\"Bad\"=hex:01,\\\n[Software\\\\L] 1700000000\n\"C\"=\"c\"\n",
       "\"Bad\"=hex:01,\\\n", 7},
      {"garbage line", "[Software\\\\K] 1700000000\n\"A\"=\"a\"\ngarbage here\n\"B\"=\"b\"\n", "\"A\"=\"a\"\ngarbage here\n", 6},
      {"unreadable value line", "[Software\\\\K] 1700000000\n\"A\"=\"a\"\n\"Q\"=bogus:1\n\"B\"=\"b\"\n", "\"Q\"=bogus:1\n", 6},
  };
  for (const Case& c : cases) {
    TestMachine m;
    const std::string header = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
    m.write("system.reg", header + c.text);
    const std::string trace = (m.root() / "trace.txt").string();
    ::setenv("TNP_DEBUG_FILE", trace.c_str(), 1);
    reg_reset_cache();
    RegKey k;
    ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\K", kKeyAllAccess, k), kErrorSuccess) << c.what;
    ::unsetenv("TNP_DEBUG_FILE");
    EXPECT_NE(read_file(trace).find("system.reg line " + std::to_string(c.line) + ":"), std::string::npos)
        << c.what << ": " << read_file(trace);
    RegValue v;
    ASSERT_EQ(reg_set_value(k, "New", RegValue::from_string("n")), kErrorSuccess) << c.what;
    for (int round = 0; round < 2; ++round) {
      reg_reset_cache();
      RegKey again;
      ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\K", kKeyAllAccess, again), kErrorSuccess) << c.what;
      for (const char* name : {"A", "B", "New"}) {
        if (std::string(c.what) == "key line without ]" && std::string(name) == "B") continue;  // no key's value
        EXPECT_EQ(reg_query_value(again, name, v), kErrorSuccess) << c.what << " " << name << "\n" << m.read("system.reg");
      }
      const std::string text = m.read("system.reg");
      EXPECT_NE(text.find(c.kept), std::string::npos) << c.what << "\n" << text;
      // A second change, so that the key is written anew from what was read back.
      ASSERT_EQ(reg_set_value(again, "New", RegValue::from_string("n" + std::to_string(round))), kErrorSuccess);
    }
    if (std::string(c.what) == "continuation into a key") {
      RegKey l;
      ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\L", kKeyRead, l), kErrorSuccess);
      EXPECT_EQ(reg_query_value(l, "C", v), kErrorSuccess);
    }
  }
}

TEST(WineFormat, AKeyListedTwiceReadsTheSameBeforeAndAfterASave) {
  TestMachine m;
  m.write("system.reg",
          "WINE REGISTRY Version 2\n\n[Software\\\\Twice] 1700000000\n\"A\"=\"first\"\n\"Only1\"=\"1\"\n\n"
          "[Software\\\\Other] 1700000000\n\n[Software\\\\Twice] 1700000001\n\"A\"=\"second\"\n\"Only2\"=\"2\"\n");
  auto read_all = [](std::vector<std::string>& out) {
    RegKey k;
    ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Twice", kKeyAllAccess, k), kErrorSuccess);
    for (const char* name : {"A", "Only1", "Only2"}) {
      RegValue v;
      out.push_back(reg_query_value(k, name, v) == kErrorSuccess ? v.as_string() : "<missing>");
    }
    std::vector<std::string> names;
    ASSERT_EQ(reg_enum_value_names(k, names), kErrorSuccess);
    out.insert(out.end(), names.begin(), names.end());
  };
  std::vector<std::string> before, after;
  reg_reset_cache();
  read_all(before);
  EXPECT_EQ(before, (std::vector<std::string>{"second", "1", "2", "A", "Only1", "Only2"}));
  RegKey other;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Twice", kKeyAllAccess, other), kErrorSuccess);
  ASSERT_EQ(reg_set_value(other, "Only1", RegValue::from_string("1")), kErrorSuccess);
  ASSERT_EQ(reg_set_value(other, "X", RegValue::from_string("x")), kErrorSuccess);
  ASSERT_EQ(reg_delete_value(other, "X"), kErrorSuccess);  // saved twice
  reg_reset_cache();
  read_all(after);
  EXPECT_EQ(after, before) << m.read("system.reg");
}

TEST(WineFormat, KeyNamesWithControlCharactersSurviveASave) {
  TestMachine m;
  std::string names;
  for (int c = 1; c < 32; ++c) names += static_cast<char>(c);
  names += '\x7f';
  std::vector<std::string> made;
  for (char c : names) {
    const std::string name = std::string("K") + c + "0f" + c;  // hex digits after the byte too
    RegKey k;
    ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Ctl\\" + name, kKeyAllAccess, k), kErrorSuccess) << int(c);
    ASSERT_EQ(reg_set_value(k, "v", RegValue::from_dword(static_cast<unsigned char>(c))), kErrorSuccess);
    made.push_back(name);
  }
  for (int round = 0; round < 2; ++round) {
    reg_reset_cache();
    RegKey parent;
    ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Ctl", kKeyAllAccess, parent), kErrorSuccess);
    std::vector<std::string> got;
    ASSERT_EQ(reg_enum_key_names(parent, got), kErrorSuccess);
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = made;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << m.read("user.reg");
    for (const std::string& name : made) {
      RegKey k;
      ASSERT_EQ(reg_open_key(parent, name, kKeyAllAccess, k), kErrorSuccess) << int(name[1]);
      RegValue v;
      ASSERT_EQ(reg_query_value(k, "v", v), kErrorSuccess);
      EXPECT_EQ(v.as_dword(), static_cast<unsigned char>(name[1]));
      ASSERT_EQ(reg_set_value(k, "w", RegValue::from_dword(round)), kErrorSuccess);  // written anew
    }
  }
  // Raw control bytes in a key line of the file (a NUL too) are characters of the name, before
  // and after the key is written anew.
  TextHive file;
  file.text = std::string("WINE REGISTRY Version 2\n\n[Software\\\\A\0B\x01\xC3\xA9] 1700000000\n\"v\"=dword:00000001\n", 74);
  std::string error;
  ASSERT_TRUE(parse_wine_hive(file, error)) << error;
  Key* software = file.root->find_child("Software");
  ASSERT_TRUE(software);
  ASSERT_EQ(software->children.size(), 1u);
  EXPECT_EQ(software->children[0]->name, std::string_view("A\0B\x01\xC3\xA9", 6));
  software->children[0]->touch();
  TextHive again;
  again.text = serialize_wine_hive(file);
  ASSERT_TRUE(parse_wine_hive(again, error)) << error;
  EXPECT_EQ(flatten_text(again.text), flatten_text(file.text)) << again.text;
}

TEST(WineFormat, RefusesWhatIsNoWineRegistryFile) {
  TestMachine m;
  m.write("system.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
  RegKey k;
  EXPECT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software", kKeyRead, k), kErrorBadDb);
  EXPECT_NE(reg_error_detail().find("system.reg"), std::string::npos);
  EXPECT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "Software\\X", kKeyAllAccess, k), kErrorBadDb);
  EXPECT_EQ(m.read("system.reg"), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");  // nothing lost
}

}  // namespace
}  // namespace platform
