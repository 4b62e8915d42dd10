#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/tests/test_machine.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testing::TempMachine;

std::vector<std::string> names(std::string_view pattern) {
  std::vector<std::string> out;
  if (auto found = find_files(pattern)) {
    for (auto& f : *found) out.push_back(f.name);
  }
  return out;
}

TEST(Wildcards, WindowsRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", "abc", true},          {"*", "a.b.c", true},       {"*.*", "abc", true},
      {"*.*", "a.txt", true},      {"*.txt", "a.TXT", true},   {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.b.txt", true},  {"*.", "abc", true},        {"*.", "a.b", false},
      {"a?", "a", true},           {"a?", "ab", true},         {"a?", "abc", false},
      {"a??.txt", "a.txt", true},  {"a??.txt", "abc.txt", true}, {"a??.txt", "abcd.txt", false},
      {"?.txt", "x.txt", true},    {"a*c", "abbbc", true},     {"a*c", "abbbd", false},
      {"*.t?t", "x.txt", true},    {"plug*.tnp", "PlugIn1.TNP", true}, {"x.*", "x", true},
      {"x.*", "x.y", true},        {"x.*", "xy", false},       {"É*", "éx", true},
      {"Ä?", "äb", true},          {"abc", "ABC", true},       {"abc", "abcd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

TEST(Listing, SortedByUpperCasedNameWithSizesAndTimes) {
  TempMachine m;
  const fs::path dir = m.c() / "list";
  TempMachine::write(dir / "b.txt", "12345");
  TempMachine::write(dir / "A.txt", "1");
  TempMachine::write(dir / "_u.txt", "");
  TempMachine::write(dir / "c", "no dot");
  fs::create_directories(dir / "Sub.dir");
  ::mkfifo((dir / "pipe.txt").c_str(), 0600);
  // Upper-cased order puts "_" (0x5F) after the letters, where lower case would put it before.
  EXPECT_EQ(names("C:\\LIST\\*.*"),
            (std::vector<std::string>{".", "..", "A.txt", "b.txt", "c", "pipe.txt", "Sub.dir", "_u.txt"}));
  EXPECT_EQ(names("C:\\list\\*.txt"), (std::vector<std::string>{"A.txt", "b.txt", "pipe.txt", "_u.txt"}));
  EXPECT_EQ(names("C:\\list\\*."), (std::vector<std::string>{".", "..", "c"}));
  const auto root = names("C:\\*.*");  // no "." and ".." at a drive root
  EXPECT_EQ(root, (std::vector<std::string>{"list", "Program Files", "users", "windows"}));

  auto found = find_files("C:\\list\\*");
  ASSERT_TRUE(found);
  for (const FindData& f : *found) {
    if (f.name == "b.txt") {
      EXPECT_EQ(f.size, 5u);
      EXPECT_EQ(f.attributes, kAttrArchive);
    }
    if (f.name == "pipe.txt" || f.name == "Sub.dir" || f.name == ".") {
      EXPECT_EQ(f.size, 0u) << f.name;
    }
    if (f.name == "Sub.dir") {
      EXPECT_EQ(f.attributes & kAttrDirectory, kAttrDirectory);
    }
  }
  // A mask without wildcards finds the entry under its name on disk.
  EXPECT_EQ(names("C:\\list\\B.TXT"), std::vector<std::string>{"b.txt"});
  set_last_error(0);
  EXPECT_FALSE(find_files("C:\\list\\*.none"));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  EXPECT_FALSE(find_files("C:\\nolist\\*.*"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
  // Links out of the drives are not listed.
  fs::create_directories(m.outside());
  fs::create_directory_symlink(m.outside(), dir / "escape");
  EXPECT_EQ(names("C:\\list\\esc*"), std::vector<std::string>{});
}

TEST(Listing, WithoutAttributesListsTheSameEntries) {
  TempMachine m;
  const fs::path dir = m.c() / "plain";
  TempMachine::write(dir / "b.tnp", "12345");
  TempMachine::write(dir / "A.tnp", "123");
  TempMachine::write(dir / "\xC3\xA4.tnp", "1");  // "ä" sorts by its upper case, after the ASCII names
  fs::create_directories(dir / "Sub.tnp");
  ASSERT_TRUE(set_attributes("C:\\plain\\b.tnp", kAttrHidden | kAttrSystem));
  fs::create_directories(m.outside());
  fs::create_directory_symlink(m.outside(), dir / "escape.tnp");
  auto full = find_files("C:\\plain\\*.tnp");
  auto bare = find_files("C:\\plain\\*.tnp", false);
  ASSERT_TRUE(full);
  ASSERT_TRUE(bare);
  ASSERT_EQ(full->size(), bare->size());
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < full->size(); ++i) {
    const FindData& a = (*full)[i];
    const FindData& b = (*bare)[i];
    listed.push_back(b.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.size, b.size) << b.name;
    EXPECT_EQ(a.write_time, b.write_time) << b.name;
    EXPECT_EQ(b.attributes, (a.attributes & kAttrDirectory) ? kAttrDirectory : kAttrNormal) << b.name;
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"A.tnp", "b.tnp", "Sub.tnp", "\xC3\xA4.tnp"}));
  EXPECT_EQ((*full)[1].attributes, kAttrHidden | kAttrSystem);
}

TEST(Listing, DosTimeIsLocalTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct tm t{};
  t.tm_year = 2004 - 1900;
  t.tm_mon = 6;  // July
  t.tm_mday = 15;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 31;
  const std::time_t when = timegm(&t);
  const std::uint32_t expected = ((24u << 9 | 7u << 5 | 15u) << 16) | (13u << 11 | 45u << 5 | 15u);
  EXPECT_EQ(dos_date_time(when), expected);
  setenv("TZ", "CET-1", 1);  // one hour east of UTC, no summer time
  tzset();
  EXPECT_EQ(dos_date_time(when) & 0xFFFF, (14u << 11 | 45u << 5 | 15u));
  EXPECT_EQ(dos_date_time(0), (1u << 5 | 1u) << 16);  // before 1980: clamped
  unsetenv("TZ");
  tzset();
}

TEST(Attributes, RoundTripAndReadOnlyEnforced) {
  for (bool attribute_file : {false, true}) {
    SCOPED_TRACE(attribute_file ? "attribute file" : "extended attribute");
    TempMachine m;
    force_attribute_file(attribute_file);
    TempMachine::write(m.c() / "f.txt", "data");
    EXPECT_EQ(*get_attributes("C:\\F.TXT"), kAttrArchive);
    ASSERT_TRUE(set_attributes("C:\\f.txt", kAttrHidden | kAttrSystem | kAttrReadOnly));
    EXPECT_EQ(*get_attributes("C:\\f.txt"), kAttrHidden | kAttrSystem | kAttrReadOnly);
    // The other attributes of a read-only file change too (a plain user may not write its
    // extended attribute while it is read-only), and it stays read-only.
    ASSERT_TRUE(set_attributes("C:\\f.txt", kAttrSystem | kAttrReadOnly));
    EXPECT_EQ(*get_attributes("C:\\f.txt"), kAttrSystem | kAttrReadOnly);
    EXPECT_EQ(std::filesystem::status(m.c() / "f.txt").permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    ASSERT_TRUE(set_attributes("C:\\f.txt", kAttrHidden | kAttrSystem | kAttrReadOnly));
    // Read-only holds even for root: no delete, no overwrite, no write access.
    EXPECT_FALSE(delete_file("C:\\f.txt"));
    EXPECT_EQ(last_error(), kErrorAccessDenied);
    EXPECT_FALSE(File::open("C:\\f.txt", Access::Write, kShareAll, Disposition::OpenExisting));
    EXPECT_EQ(last_error(), kErrorAccessDenied);
    TempMachine::write(m.c() / "g.txt", "other");
    EXPECT_FALSE(copy_file("C:\\g.txt", "C:\\f.txt", false));
    EXPECT_EQ(last_error(), kErrorAccessDenied);
    EXPECT_FALSE(write_file_atomic("C:\\f.txt", "x"));
    // Copies carry the attributes and add archive.
    ASSERT_TRUE(copy_file("C:\\f.txt", "C:\\copy.txt", true));
    EXPECT_EQ(*get_attributes("C:\\copy.txt"), kAttrHidden | kAttrSystem | kAttrReadOnly | kAttrArchive);
    ASSERT_TRUE(set_attributes("C:\\f.txt", kAttrNormal));
    EXPECT_EQ(*get_attributes("C:\\f.txt"), kAttrNormal);
    EXPECT_TRUE(delete_file("C:\\f.txt"));
    EXPECT_TRUE(set_attributes("C:\\windows", kAttrHidden));
    EXPECT_EQ(*get_attributes("C:\\windows"), kAttrDirectory | kAttrHidden);
    EXPECT_FALSE(get_attributes("C:\\missing"));
    EXPECT_EQ(last_error(), kErrorFileNotFound);
    force_attribute_file(false);
  }
}

TEST(Copy, FailIfExistsFlagAndTimeStamp) {
  TempMachine m;
  TempMachine::write(m.c() / "src.txt", "new");
  TempMachine::write(m.c() / "dst.txt", "old");
  fs::last_write_time(m.c() / "src.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  EXPECT_FALSE(copy_file("C:\\src.txt", "C:\\dst.txt", true));
  EXPECT_EQ(last_error(), kErrorFileExists);
  EXPECT_EQ(TempMachine::read(m.c() / "dst.txt"), "old");
  EXPECT_TRUE(copy_file("C:\\SRC.TXT", "C:\\DST.TXT", false));
  EXPECT_EQ(TempMachine::read(m.c() / "dst.txt"), "new");
  EXPECT_EQ(fs::last_write_time(m.c() / "dst.txt"), fs::last_write_time(m.c() / "src.txt"));
  EXPECT_FALSE(fs::exists(m.c() / "DST.TXT"));  // the existing name was kept

  EXPECT_FALSE(copy_file("C:\\missing.txt", "C:\\x.txt", false));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  EXPECT_FALSE(copy_file("C:\\windows", "C:\\x", false));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  EXPECT_FALSE(copy_file("C:\\src.txt", "C:\\nofolder\\x.txt", false));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
  EXPECT_FALSE(copy_file("C:\\src.txt", "C:\\src.txt", false));
  EXPECT_EQ(TempMachine::read(m.c() / "src.txt"), "new");
  EXPECT_EQ(names("C:\\.tnp*"), std::vector<std::string>{});
  EXPECT_TRUE(std::none_of(fs::directory_iterator(m.c()), fs::directory_iterator(),
                           [](auto& e) { return e.path().filename().string().starts_with(".tnp-"); }));
}

TEST(Move, FilesFoldersAndCaseOnlyRenames) {
  TempMachine m;
  TempMachine::write(m.c() / "a.txt", "a");
  TempMachine::write(m.c() / "b.txt", "b");
  TempMachine::write(m.c() / "Dir" / "inner.txt", "i");
  EXPECT_FALSE(move_file("C:\\a.txt", "C:\\B.TXT"));
  EXPECT_EQ(last_error(), kErrorAlreadyExists);
  EXPECT_TRUE(move_file("C:\\a.txt", "C:\\b.txt", true));
  EXPECT_EQ(TempMachine::read(m.c() / "b.txt"), "a");
  EXPECT_FALSE(fs::exists(m.c() / "a.txt"));
  // Case-only renames of a file and of a folder.
  EXPECT_TRUE(move_file("C:\\b.txt", "C:\\B.Txt"));
  EXPECT_EQ(names("C:\\b.txt"), std::vector<std::string>{"B.Txt"});
  EXPECT_TRUE(move_file("C:\\dir", "C:\\DIR"));
  EXPECT_TRUE(fs::exists(m.c() / "DIR" / "inner.txt"));
  EXPECT_FALSE(fs::exists(m.c() / "Dir"));
  // A folder moves into another folder.
  ASSERT_TRUE(create_directory("C:\\Target"));
  EXPECT_TRUE(move_file("C:\\dir", "C:\\target\\Moved"));
  EXPECT_EQ(TempMachine::read(m.c() / "Target" / "Moved" / "inner.txt"), "i");
  EXPECT_FALSE(move_file("C:\\nothing", "C:\\x"));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  EXPECT_FALSE(move_file("C:\\B.txt", "C:\\no\\x"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
}

TEST(Folders, CreateRemoveAndErrors) {
  TempMachine m;
  EXPECT_TRUE(create_directory("C:\\new"));
  EXPECT_FALSE(create_directory("C:\\NEW"));
  EXPECT_EQ(last_error(), kErrorAlreadyExists);
  EXPECT_FALSE(create_directory("C:\\a\\b"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
  EXPECT_TRUE(create_directories("C:\\a\\b\\c"));
  EXPECT_TRUE(create_directories("C:\\A\\B"));
  EXPECT_TRUE(folder_exists("c:\\a\\b\\c"));
  EXPECT_TRUE(path_exists("c:\\a\\b\\c"));
  EXPECT_FALSE(file_exists("c:\\a\\b\\c"));
  EXPECT_FALSE(remove_directory("C:\\a"));
  EXPECT_EQ(last_error(), kErrorDirNotEmpty);
  TempMachine::write(m.c() / "file", "");
  EXPECT_FALSE(remove_directory("C:\\file"));
  EXPECT_EQ(last_error(), kErrorDirectory);
  EXPECT_FALSE(delete_file("C:\\new"));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  EXPECT_TRUE(remove_directory("C:\\a\\b\\c"));
  EXPECT_FALSE(folder_exists("C:\\a\\b\\c"));
  EXPECT_EQ(*file_size("C:\\file"), 0u);
  EXPECT_EQ(*file_size("C:\\a"), 0u);
}

TEST(Sharing, DeniedWritersAndExclusiveOpensBetweenProcesses) {
  TempMachine m;
  TempMachine::write(m.c() / "shared.txt", "content");
  // Within one process the share modes hold as well.
  {
    auto reader = File::open("C:\\shared.txt", Access::Read, kShareRead, Disposition::OpenExisting);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(File::open("C:\\shared.txt", Access::Read, kShareAll, Disposition::OpenExisting));
    EXPECT_FALSE(File::open("C:\\shared.txt", Access::Write, kShareAll, Disposition::OpenExisting));
    EXPECT_EQ(last_error(), kErrorSharingViolation);
    EXPECT_FALSE(write_file_atomic("C:\\shared.txt", "x"));
    EXPECT_EQ(last_error(), kErrorSharingViolation);
    EXPECT_FALSE(delete_file("C:\\shared.txt"));
    EXPECT_EQ(last_error(), kErrorSharingViolation);
  }
  // A writer that shares reading blocks a reader that denies writers.
  {
    auto writer = File::open("C:\\shared.txt", Access::Write, kShareRead, Disposition::OpenExisting);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(File::open("C:\\shared.txt", Access::Read, kShareRead, Disposition::OpenExisting));
    EXPECT_TRUE(read_file("C:\\shared.txt"));
  }
  // Another process holds the file exclusively.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto f = File::open("C:\\shared.txt", Access::ReadWrite, kShareNone, Disposition::OpenExisting);
    char c = f ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(read_file("C:\\shared.txt"));
  EXPECT_EQ(last_error(), kErrorSharingViolation);
  EXPECT_FALSE(File::open("C:\\shared.txt", Access::Write, kShareAll, Disposition::TruncateExisting));
  EXPECT_EQ(TempMachine::read(m.c() / "shared.txt"), "content");  // never truncated on refusal
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(*read_file("C:\\shared.txt"), "content");
}

// Reading takes a shorter way for exactly spelled paths without links; every path must still
// end where resolve() would take it, and be refused where resolve() refuses it.
TEST(Open, ReadingFindsAndRefusesWhatResolveDoes) {
  TempMachine m;
  TempMachine::write(m.c() / "Data" / "File.txt", "data");
  fs::create_directories(m.c() / "inside");
  fs::create_directory_symlink("../Data", m.c() / "inside" / "link");
  // D: holds the user's configuration folder; the rest of the outside folder is on no drive.
  TempMachine::write(m.outside() / "d" / "tarnix-pro" / "user-data.key", "secret");
  TempMachine::write(m.outside() / "d" / "away.txt", "on d");
  TempMachine::write(m.outside() / "away.txt", "away");
  fs::create_directory_symlink(m.outside(), m.c() / "out");
  fs::create_symlink("../../outside/away.txt", m.c() / "away.lnk");
  fs::create_directory_symlink(m.outside() / "d", m.root() / "dosdevices" / "d:");
  ::mkfifo((m.c() / "Data" / "pipe").c_str(), 0600);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", (m.outside() / "d").c_str(), 1);

  struct Case {
    const char* path;
    const char* content;  // nullptr: refused
    std::uint32_t error;
  };
  const Case cases[] = {
      {"C:\\Data\\File.txt", "data", 0},
      {"C:\\DATA\\file.TXT", "data", 0},
      {"C:/Data//./File.txt", "data", 0},
      {"C:\\inside\\link\\File.txt", "data", 0},
      {"C:\\out\\away.txt", nullptr, kErrorAccessDenied},
      {"C:\\away.lnk", nullptr, kErrorAccessDenied},
      {"D:\\away.txt", "on d", 0},
      {"D:\\tarnix-pro\\user-data.key", nullptr, kErrorAccessDenied},
      {"D:\\TARNIX-PRO\\user-data.key", nullptr, kErrorAccessDenied},
      {"C:\\Data\\pipe", nullptr, kErrorAccessDenied},
      {"C:\\Data", nullptr, kErrorAccessDenied},
      {"C:\\", nullptr, kErrorAccessDenied},
      {"C:\\Data\\none.txt", nullptr, kErrorFileNotFound},
      {"C:\\none\\File.txt", nullptr, kErrorPathNotFound},
      {"E:\\File.txt", nullptr, kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    set_last_error(12345);
    const auto bytes = read_file(c.path);
    if (c.content) {
      EXPECT_EQ(bytes.value_or("(refused)"), c.content) << c.path;
      EXPECT_EQ(last_error(), kErrorSuccess) << c.path;
      auto f = File::open(c.path, Access::Read, kShareAll, Disposition::OpenExisting);
      ASSERT_TRUE(f) << c.path;
      EXPECT_EQ(f->path(), *full_path(c.path)) << c.path;
    } else {
      EXPECT_FALSE(bytes) << c.path;
      EXPECT_EQ(last_error(), c.error) << c.path;
    }
  }
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Open, Dispositions) {
  TempMachine m;
  auto f = File::open("C:\\new.txt", Access::Write, kShareNone, Disposition::CreateNew);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->write("abc"));
  f->close();
  EXPECT_FALSE(File::open("C:\\NEW.TXT", Access::Write, kShareNone, Disposition::CreateNew));
  EXPECT_EQ(last_error(), kErrorFileExists);
  auto g = File::open("C:\\new.txt", Access::ReadWrite, kShareNone, Disposition::OpenAlways);
  ASSERT_TRUE(g);
  EXPECT_EQ(last_error(), kErrorAlreadyExists);
  EXPECT_EQ(*g->read_all(), "abc");
  g->close();
  EXPECT_FALSE(File::open("C:\\none.txt", Access::Read, kShareAll, Disposition::OpenExisting));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  EXPECT_FALSE(File::open("C:\\windows", Access::Read, kShareAll, Disposition::OpenExisting));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  // Appending writes land at the end; a private file is its owner's alone.
  {
    auto log = File::open("C:\\app.log", Access::Write, kShareAll, Disposition::OpenAlways, kOpenAppend | kOpenPrivate);
    ASSERT_TRUE(log);
    auto other = File::open("C:\\app.log", Access::Write, kShareAll, Disposition::OpenAlways, kOpenAppend);
    ASSERT_TRUE(other);
    EXPECT_TRUE(log->write("one\n"));
    EXPECT_TRUE(other->write("two\n"));
    EXPECT_TRUE(log->write("three\n"));
  }
  EXPECT_EQ(TempMachine::read(m.c() / "app.log"), "one\ntwo\nthree\n");
  EXPECT_EQ(fs::status(m.c() / "app.log").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_file_atomic("C:\\new.txt", "replaced"));
  EXPECT_EQ(*read_file("C:\\new.txt"), "replaced");
  EXPECT_FALSE(write_file_atomic("C:\\nodir\\x.txt", "x"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
}

}  // namespace
}  // namespace platform
