#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/file.h"
#include "platform/path.h"
#include "testsupport/temp_machine.h"
#include "update/tests/zip_builder.h"
#include "update/unzip.h"

namespace {
namespace fs = std::filesystem;
using testsupport::TempMachine;
using namespace ziptest;

const fs::path kData = fs::path(TNP_SOURCE_DIR) / "update" / "tests" / "data";

std::string fixture(const std::string& name) { return TempMachine::read(kData / name); }

class Unzip : public ::testing::Test {
 protected:
  // The archive as C:\dl\<name>.
  std::string put(const std::string& name, const std::string& bytes) {
    TempMachine::write(machine_.c() / "dl" / name, bytes);
    return "C:\\dl\\" + name;
  }
  [[nodiscard]] std::string out(const std::string& rel) const {
    std::string r = rel;
    std::replace(r.begin(), r.end(), '\\', '/');
    return TempMachine::read(machine_.c() / "out" / r);
  }
  [[nodiscard]] bool out_exists(const std::string& rel) const {
    std::string r = rel;
    std::replace(r.begin(), r.end(), '\\', '/');
    return fs::exists(machine_.c() / "out" / r);
  }
  // Every file the machine's C: holds outside C:\dl and C:\out, to see that nothing escaped.
  [[nodiscard]] std::vector<std::string> files_outside() const {
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(machine_.c())) {
      const auto rel = fs::relative(e.path(), machine_.c()).string();
      if (rel.rfind("dl", 0) == 0 || rel.rfind("out", 0) == 0 || !e.is_regular_file()) continue;
      if (!before_.count(rel)) found.push_back(rel);
    }
    return found;
  }
  void SetUp() override {
    for (auto& e : fs::recursive_directory_iterator(machine_.c()))
      before_.insert(fs::relative(e.path(), machine_.c()).string());
  }
  TempMachine machine_;
  std::set<std::string> before_;
};

// --- the four methods, from archives of Debian's zip, Python's zipfile and our own encoders ---

TEST_F(Unzip, EveryFixtureDecodesToTheExactBytes) {
  struct Case {
    const char* archive;
    std::map<std::string, std::string> members;  // name as extracted -> source file
    std::uint16_t method;                         // of every file member
  };
  const std::string sample = "sample.txt", plugin = "PLUGIN.TXT", a = "sub/a.txt";
  const Case cases[] = {
      {"zip-stored.zip", {{"PLUGIN.TXT", plugin}, {"sub\\a.txt", a}}, 0},
      {"zip-deflated.zip", {{"PLUGIN.TXT", plugin}, {"sub\\a.txt", a}}, 8},
      {"py-stored.zip", {{"PLUGIN.TXT", plugin}, {"sub\\a.txt", a}, {"sample.txt", sample}}, 0},
      {"py-deflated.zip", {{"PLUGIN.TXT", plugin}, {"sub\\a.txt", a}, {"sample.txt", sample}}, 8},
      {"py-stream.zip", {{"PLUGIN.TXT", plugin}, {"sample.txt", sample}}, 8},
      {"descriptor-nosig.zip", {{"PLUGIN.TXT", plugin}, {"sample.txt", sample}}, 8},
      {"shrunk.zip", {{"sample.txt", sample}, {"PLUGIN.TXT", plugin}}, 1},
      {"imploded.zip",
       {{"imp-4k-2.txt", sample}, {"imp-4k-3.txt", sample}, {"imp-8k-2.txt", sample}, {"imp-8k-3.txt", sample}},
       6},
      {"sfx-absolute.exe", {{"PLUGIN.TXT", plugin}, {"sub\\a.txt", a}}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    fs::remove_all(machine_.c() / "out");
    const std::string archive = put(c.archive, fixture(c.archive));

    ZipEntry entry;
    ASSERT_EQ(FirstEntry(archive, entry), 0);
    int files = 0, folders = 0;
    do {
      if (entry.name.back() == '\\') {
        ++folders;
        continue;
      }
      ++files;
      EXPECT_EQ(entry.method, c.method) << entry.name;
    } while (NextEntry(entry) == 0);
    CloseEntries(entry);
    EXPECT_EQ(files, static_cast<int>(c.members.size()));

    EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*.*"), files + folders);
    for (const auto& [name, source] : c.members) EXPECT_EQ(out(name), fixture("src/" + source)) << name;
  }
}

TEST_F(Unzip, ArchiveAppendedToAProgram) {
  const std::string archive = fixture("py-deflated.zip");
  const std::string stub = "MZ" + std::string(5000, '\x90');
  std::int64_t start = 0;

  // Offsets counted from the archive's start (the archive simply appended).
  const std::string relative = put("relative.exe", stub + archive);
  EXPECT_TRUE(IsZipArchive(relative, &start));
  EXPECT_EQ(start, static_cast<std::int64_t>(stub.size()));
  EXPECT_EQ(ExtractMatching(relative, "C:\\out\\", "*.*"), 3);
  EXPECT_EQ(out("sample.txt"), fixture("src/sample.txt"));

  // Offsets from the start of the file (zip -A): not moved a second time.
  fs::remove_all(machine_.c() / "out");
  const std::string absolute = put("absolute.exe", fixture("sfx-absolute.exe"));
  EXPECT_TRUE(IsZipArchive(absolute, &start));
  EXPECT_GT(start, 0);
  EXPECT_EQ(ExtractMatching(absolute, "C:/out", "sub\\*"), 2);
  EXPECT_EQ(out("sub\\a.txt"), fixture("src/sub/a.txt"));

  // Beyond the searched part of a large program the archive is not found.
  const std::string large = put("large.exe", "MZ" + std::string(300000, '\0') + archive);
  EXPECT_FALSE(IsZipArchive(large, &start));
  EXPECT_EQ(start, -1);
  EXPECT_EQ(ExtractMatching(large, "C:\\out", "*.*"), kZipNotArchive);
  // Within the first three quarters of a small one it is.
  const std::string small = fixture("zip-stored.zip");
  EXPECT_EQ(FindArchiveStart(put("small.exe", std::string(small.size(), 'x') + small)), static_cast<std::int64_t>(small.size()));
  EXPECT_EQ(FindArchiveStart(put("late.exe", std::string(3 * small.size(), 'x') + small)), -1);
}

TEST_F(Unzip, WhatIsNoArchive) {
  ASSERT_TRUE(platform::create_directories("C:\\folder"));
  ASSERT_TRUE(platform::set_current_directory("C:\\windows"));
  const std::string current = platform::current_directory();
  EXPECT_FALSE(IsZipArchive("C:\\folder"));
  EXPECT_FALSE(IsZipArchive("C:/folder/"));
  EXPECT_EQ(platform::current_directory(), current);
  EXPECT_FALSE(IsZipArchive("C:\\missing.zip"));
  EXPECT_FALSE(IsZipArchive(put("text.zip", "just text")));
  // An empty archive is the end record alone.
  const std::string empty = put("empty.zip", build({}));
  EXPECT_FALSE(IsZipArchive(empty));
  EXPECT_EQ(ExtractMatching(empty, "C:\\out", "*.*"), kZipNotArchive);
  EXPECT_EQ(ExtractMatching("", "C:\\out", "*.*"), kZipEmptyArgument);
  EXPECT_EQ(ExtractMatching(empty, "", "*.*"), kZipEmptyArgument);
  // A local header at the start but no end record: the directory cannot be used.
  EXPECT_EQ(ExtractMatching(put("head.zip", "PK\x03\x04" + std::string(100, '\0')), "C:\\out", "*"), kZipBadDirectory);
}

TEST(ZipMask, Matching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"", "anything", true},          {"*.*", "NODOT", true},        {"*.?*", "NODOT", false},
      {"plugin.txt", "PLUGIN.TXT", true}, {"X.TXT", "SUB\\X.TXT", false}, {"*X.TXT", "SUB\\X.TXT", true},
      {"?", "ab", false},              {"a?c", "abc", true},          {"a?c", "ac", false},
      {"*.tnp", "a.tnp.bak", false},   {"*a*b*c", "xaybzc", true},    {"*a*b*c", "xaybz", false},
      {"ä*", "Äx", false},             {"ä?", "äx", true},            {"**", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ZipMaskMatches(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

TEST_F(Unzip, MaskNamesAndFolders) {
  const std::string archive = put("a.zip", build({{.name = "PLUGIN.TXT", .content = "p"},
                                                   {.name = "sub/a.txt", .content = "in sub", .method = 8},
                                                   {.name = "other.dat", .content = "o"}}));
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "plugin.txt"), 1);
  EXPECT_EQ(out("PLUGIN.TXT"), "p");
  EXPECT_FALSE(out_exists("other.dat"));
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*.none"), 0);
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "sub\\a.txt"), 1);
  EXPECT_EQ(out("sub/a.txt"), "in sub");
  // The file carries the entry's time and date.
  auto found = platform::find_files("C:\\out\\sub\\a.txt");
  ASSERT_TRUE(found && found->size() == 1);
  EXPECT_EQ((*found)[0].dos_date_time(), kDosTime);
}

TEST_F(Unzip, ReportsAndHooks) {
  const std::string archive = put("a.zip", build({{.name = "one.txt", .content = std::string(70000, 'a'), .method = 8},
                                                   {.name = "two.txt", .content = "two", .attributes = 0x21}}));
  std::vector<std::pair<int, int>> reports;  // code or byte count, status
  auto hook = [&](int code, const ZipReport& r) { reports.emplace_back(code, r.status); };
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*", hook), 2);
  const std::vector<std::pair<int, int>> expected = {
      {kReportRunStart, 0},         {kReportMemberStart, kReportMemberStart}, {32768, kReportWritten},
      {32768, kReportWritten},      {70000 - 65536, kReportWritten},           {kReportMemberDone, kReportMemberDone},
      {kReportMemberStart, kReportMemberStart}, {3, kReportWritten},          {kReportMemberDone, kReportMemberDone},
      {kReportRunEnd, kReportRunEnd}};
  EXPECT_EQ(reports, expected);
  // The entry's attributes (read-only here) reach the file; a second run replaces it anyway.
  EXPECT_EQ(platform::get_attributes("C:\\out\\two.txt").value_or(0) & platform::kAttrReadOnly, platform::kAttrReadOnly);
  TempMachine::write(machine_.c() / "out" / "one.txt", "changed");
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*"), 2);
  EXPECT_EQ(out("one.txt"), std::string(70000, 'a'));

  // A question hook that says no keeps the file and counts it as done.
  TempMachine::write(machine_.c() / "out" / "one.txt", "keep");
  std::vector<std::string> asked;
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "one.txt", {}, [&](const ZipReport& r) {
              asked.push_back(r.name);
              return false;
            }),
            1);
  EXPECT_EQ(asked, std::vector<std::string>{"C:\\out\\one.txt"});
  EXPECT_EQ(out("one.txt"), "keep");
}

// --- damage: each ends with its code, leaves no file and writes nothing outside the target ---

TEST_F(Unzip, SkippedMembersLetTheRunGoOn) {
  Member bad_crc{.name = "badcrc.txt", .content = "good bytes", .crc = 0x12345678};
  Member method9{.name = "m9.txt", .content = "x", .method = 9, .payload = "x"};
  Member method12{.name = "m12.txt", .content = "x", .method = 12, .payload = "x"};
  Member encrypted{.name = "enc.txt", .content = "x", .flags = 1};
  Member good{.name = "good.txt", .content = "fine", .method = 8};
  const std::string archive = put("a.zip", build({bad_crc, method9, method12, encrypted, good}));
  std::vector<int> failures;
  auto hook = [&](int code, const ZipReport& r) {
    if (r.status == kReportMemberFailed) failures.push_back(code);
  };
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*.*", hook), 1);
  EXPECT_EQ(failures, (std::vector<int>{kZipBadCrc, kZipUnsupported, kZipUnsupported, kZipEncrypted}));
  EXPECT_EQ(out("good.txt"), "fine");
  for (const char* name : {"badcrc.txt", "m9.txt", "m12.txt", "enc.txt"}) EXPECT_FALSE(out_exists(name)) << name;
}

TEST_F(Unzip, DamageEndsTheRunWithItsCode) {
  const std::string content = std::string(5000, 'z') + "tail";
  struct Case {
    const char* what;
    std::vector<Member> members;
    int code;
  };
  const Case cases[] = {
      {"compressed size short of the data", {{.name = "a.txt", .content = content, .method = 8, .compressed = 10}}, kZipReadFailed},
      {"stored size beyond the file", {{.name = "a.txt", .content = content, .compressed = 900000, .uncompressed = 900000}}, kZipReadFailed},
      {"uncompressed size too small", {{.name = "a.txt", .content = content, .method = 8, .uncompressed = 100}}, kZipBadData},
      {"uncompressed size too large", {{.name = "a.txt", .content = content, .method = 8, .uncompressed = 6000}}, kZipBadData},
      {"stored sizes that differ", {{.name = "a.txt", .content = content, .uncompressed = 4000}}, kZipBadData},
      {"local header outside the file", {{.name = "a.txt", .content = content, .local_offset = 0x7FFFFFF0}}, kZipBadData},
      {"local name running past the file", {{.name = "a.txt", .content = "x", .local_name_length = 65535}}, kZipReadFailed},
      {"malformed deflate data", {{.name = "a.txt", .content = content, .method = 8, .payload = std::string(64, '\xFF')}}, kZipBadData},
      {"shrunk data that ends early", {{.name = "a.txt", .content = content, .method = 1, .payload = "\x61"}}, kZipReadFailed},
      {"imploded tree that does not add up", {{.name = "a.txt", .content = content, .method = 6, .payload = std::string("\x00\x0F\x00\x0F", 4)}}, kZipBadData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(machine_.c() / "out");
    auto members = c.members;
    members.push_back({.name = "after.txt", .content = "after"});
    EXPECT_EQ(ExtractMatching(put("bad.zip", build(members)), "C:\\out", "*.*"), c.code);
    EXPECT_FALSE(out_exists("a.txt"));
    EXPECT_FALSE(out_exists("after.txt"));
  }
  EXPECT_EQ(files_outside(), std::vector<std::string>{});
}

TEST_F(Unzip, DamagedDirectories) {
  std::vector<std::size_t> offsets;
  const std::string good = build({{.name = "one.txt", .content = "1"}, {.name = "two.txt", .content = "2"}}, &offsets);
  const std::size_t end = good.rfind("PK\x05\x06");
  const std::size_t second_central = good.find("PK\x01\x02", good.find("PK\x01\x02") + 4);

  // Cut inside the directory: no end record any more.
  EXPECT_EQ(ExtractMatching(put("cut.zip", good.substr(0, second_central + 10)), "C:\\out", "*"), kZipBadDirectory);
  // A directory offset beyond the end record.
  std::string far = good;
  far.replace(end + 16, 4, "\xFF\xFF\xFF\x00", 4);
  ZipEntry entry;
  EXPECT_EQ(FirstEntry(put("far.zip", far), entry), kZipBadDirectory);
  EXPECT_EQ(ExtractMatching("C:\\dl\\far.zip", "C:\\out", "*"), kZipBadDirectory);
  // A damaged second header ends the walk as if complete.
  std::string second = good;
  second[second_central + 1] = 'X';
  EXPECT_EQ(ExtractMatching(put("second.zip", second), "C:\\out", "*"), 1);
  EXPECT_TRUE(out_exists("one.txt"));
  // A name length that runs past the directory ends it too.
  std::string name_past = good;
  name_past[second_central + 28] = '\x7F';
  name_past[second_central + 29] = '\x7F';
  EXPECT_EQ(ExtractMatching(put("past.zip", name_past), "C:\\out", "*"), 1);
  // Only the end record: not even an entry.
  EXPECT_EQ(FirstEntry(put("tiny.zip", "PK\x05\x06" + std::string(18, '\0')), entry), kZipBadDirectory);
  EXPECT_EQ(NextEntry(entry), kZipNoMoreEntries);
}

TEST_F(Unzip, NamesNeverLeaveTheTargetFolder) {
  std::vector<Member> members;
  for (const char* name : {"../up.txt", "..\\up2.txt", "sub/../../up3.txt", "C:\\windows\\abs.txt", "C:rel.txt",
                           "/root.txt", "\\root2.txt", "a/b/../../../up4.txt", "..", "con.txt/../x", "sub/..",
                           "bad<char>.txt"})
    members.push_back({.name = name, .content = "evil"});
  members.push_back({.name = std::string(300, 'n') + ".txt", .content = "long"});
  members.push_back({.name = std::string(200, 'd') + "/" + std::string(100, 'e'), .content = "long"});
  members.push_back({.name = "ok/./inside.txt", .content = "inside"});
  const std::string archive = put("evil.zip", build(members));
  EXPECT_EQ(ExtractMatching(archive, "C:\\out\\deep", "*"), 1);
  EXPECT_EQ(out("deep/ok/inside.txt"), "inside");
  EXPECT_EQ(files_outside(), std::vector<std::string>{});
  std::vector<std::string> written;
  for (auto& e : fs::recursive_directory_iterator(machine_.c() / "out"))
    if (e.is_regular_file()) written.push_back(fs::relative(e.path(), machine_.c()).string());
  EXPECT_EQ(written, std::vector<std::string>{"out/deep/ok/inside.txt"});
}

// --- single members: descriptors, busy reader, aborting ---

TEST_F(Unzip, DescriptorsAfterTheData) {
  const std::string content = std::string(3000, 'q') + "end";
  for (bool signature : {false, true}) {
    SCOPED_TRACE(signature);
    const std::string archive =
        put("d.zip", build({{.name = "d.txt", .content = content, .method = 8, .flags = 8, .descriptor_signature = signature}}));
    // Without the directory's sizes (ExtractMember alone) and with them.
    EXPECT_EQ(ExtractMember(archive, "C:\\out\\d.txt", 0, nullptr, 0), 0);
    EXPECT_EQ(out("d.txt"), content);
    EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*"), 1);
    // A wrong CRC after the data still fails.
    std::string bad = fixture("py-stream.zip");
    const std::size_t desc = bad.find("PK\x07\x08");
    bad[desc + 4] ^= 1;
    EXPECT_EQ(ExtractMember(put("bad.zip", bad), "C:\\out\\bad.txt", 0, nullptr, 0), kZipBadCrc);
    EXPECT_FALSE(out_exists("bad.txt"));
  }
  // Stored with the sizes after the data: only the directory knows where it ends.
  const std::string stored = put("s.zip", build({{.name = "s.txt", .content = content, .flags = 8}}));
  EXPECT_EQ(ExtractMatching(stored, "C:\\out", "*"), 1);
  EXPECT_EQ(out("s.txt"), content);
  EXPECT_EQ(ExtractMember(stored, "C:\\out\\s2.txt", 0, nullptr, 0), kZipReadFailed);
  EXPECT_FALSE(out_exists("s2.txt"));
}

TEST_F(Unzip, OneExtractionAtATime) {
  const std::string archive = put("a.zip", build({{.name = "big.txt", .content = std::string(100000, 'b'), .method = 8},
                                                   {.name = "small.txt", .content = "s"}}));
  int nested = 1;
  auto hook = [&](int code, const ZipReport& r) {
    if (r.status == kReportWritten && code > 0 && nested == 1)
      nested = ExtractMember(archive, "C:\\out\\nested.txt", 0, nullptr, 0);
  };
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*", hook), 2);
  EXPECT_EQ(nested, kZipBusy);
  EXPECT_FALSE(out_exists("nested.txt"));
  // Free again afterwards.
  EXPECT_EQ(ExtractMember(archive, "C:\\out\\again.txt", 0, nullptr, 0), 0);
}

TEST_F(Unzip, Aborting) {
  // Random bytes stay large when deflated, so the member spans many input blocks.
  std::string noise(200000, '\0');
  std::uint32_t x = 25;
  for (auto& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  const std::string archive = put("a.zip", build({{.name = "n.bin", .content = noise, .method = 8},
                                                   {.name = "later.txt", .content = "later"}}));
  std::vector<std::int16_t> seen;
  ZipNotify window = [&](int command, std::int16_t& percent) {
    EXPECT_EQ(command, 4711);
    seen.push_back(percent);
    if (percent >= 50) percent = -1;
  };
  EXPECT_EQ(ExtractMember(archive, "C:\\out\\n.bin", 0, &window, 4711), kZipAborted);
  EXPECT_FALSE(out_exists("n.bin"));
  ASSERT_FALSE(seen.empty());
  EXPECT_GE(seen.back(), 50);

  // Without a window: the Escape key held down ends the whole run.
  SetZipKeyQuery([](int key) { return key == 27; });
  EXPECT_EQ(ExtractMatching(archive, "C:\\out", "*"), kZipAborted);
  SetZipKeyQuery({});
  EXPECT_FALSE(out_exists("n.bin"));
  EXPECT_FALSE(out_exists("later.txt"));

  // A full run reports 100 at the end.
  seen.clear();
  ZipNotify watch = [&](int, std::int16_t& percent) { seen.push_back(percent); };
  EXPECT_EQ(ExtractMember(archive, "C:\\out\\n.bin", 0, &watch, 1), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(out("n.bin"), noise);
}

TEST(UnzipTotals, SumsAndSavedPercent) {
  TempMachine machine;
  TempMachine::write(machine.c() / "a.zip", build({{.name = "a", .content = std::string(1000, 'a'), .method = 8},
                                                   {.name = "b", .content = "bbbb"}}));
  TempMachine::write(machine.c() / "plain.txt", "twelve bytes");
  std::int64_t compressed = 0;
  const std::int64_t total = ArchiveTotals("C:\\a.zip", compressed);
  EXPECT_EQ(total, 1004);
  EXPECT_GT(compressed, 4);
  EXPECT_LT(compressed, 100);
  EXPECT_EQ(ArchiveTotals("C:\\plain.txt", compressed), 12);
  EXPECT_EQ(compressed, 12);
  EXPECT_EQ(ArchiveTotals("C:\\missing", compressed), 0);
  EXPECT_EQ(ZipSavedPercent(0, 5), 0);
  EXPECT_EQ(ZipSavedPercent(1000, 250), 75);
  EXPECT_EQ(ZipSavedPercent(100, 100), 0);
}

// The committed fixtures are what Info-ZIP's unzip accepts too.
TEST(UnzipFixtures, InfoZipAcceptsThem) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  for (auto& e : fs::directory_iterator(kData)) {
    const auto ext = e.path().extension();
    if (ext != ".zip" && ext != ".exe") continue;
    const std::string command = "unzip -tqq '" + e.path().string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << e.path();
  }
}

}  // namespace
