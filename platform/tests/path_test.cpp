#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/tests/test_machine.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testing::TempMachine;

TEST(FullPath, FormsAndRefusals) {
  TempMachine m;
  fs::create_directories(m.c() / "work" / "sub");
  ASSERT_TRUE(set_current_directory("C:\\work"));
  struct Case {
    const char* in;
    const char* out;     // nullptr: refused
    std::uint32_t code;  // the refusal's Win32 code
  };
  const Case cases[] = {
      {"C:\\windows\\win.ini", "C:\\windows\\win.ini", 0},
      {"c:/windows//system32/", "C:\\windows\\system32", 0},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c", 0},
      {"C:\\..\\..\\x", "C:\\x", 0},
      {"C:\\dir.\\name. . ", "C:\\dir\\name", 0},
      {"C:", "C:\\work", 0},
      {"C:sub\\f.txt", "C:\\work\\sub\\f.txt", 0},
      {"D:sub", "D:\\sub", 0},
      {"\\rooted", "C:\\rooted", 0},
      {"sub\\f", "C:\\work\\sub\\f", 0},
      {"..\\up", "C:\\up", 0},
      {"C:\\", "C:\\", 0},
      {"", nullptr, kErrorPathNotFound},
      {"\\\\?\\C:\\x", nullptr, kErrorInvalidName},
      {"\\\\.\\PhysicalDrive0", nullptr, kErrorInvalidName},
      {"\\\\server\\share\\f", nullptr, kErrorBadNetpath},
      {"C:\\a<b", nullptr, kErrorInvalidName},
      {"C:\\a|b", nullptr, kErrorInvalidName},
      {"C:\\a\"b", nullptr, kErrorInvalidName},
      {"C:\\a:b", nullptr, kErrorInvalidName},
      {"C:\\a*", nullptr, kErrorInvalidName},
      {"C:\\a\x01", nullptr, kErrorInvalidName},
      {"C:\\x\\NUL", nullptr, kErrorInvalidName},
      {"C:\\x\\con.txt", nullptr, kErrorInvalidName},
      {"C:\\x\\Com1", nullptr, kErrorInvalidName},
      {"LPT9", nullptr, kErrorInvalidName},
      {"C:\\x\\COM0", nullptr, kErrorInvalidName},
      {"C:\\x\\lpt0.log", nullptr, kErrorInvalidName},
      {"C:\\x\\COM\xC2\xB9", nullptr, kErrorInvalidName},
      {"C:\\x\\com\xC2\xB2.txt", nullptr, kErrorInvalidName},
      {"C:\\x\\LPT\xC2\xB3", nullptr, kErrorInvalidName},
      {"C:\\x\\LPT\xC2\xB9 .txt", nullptr, kErrorInvalidName},
      {"C:\\x\\COM\xC2\xB4", "C:\\x\\COM\xC2\xB4", 0},  // only one to three are reserved
      {"C:\\x\\COM10", "C:\\x\\COM10", 0},
      {"C:\\x\\console", "C:\\x\\console", 0},
  };
  for (const Case& c : cases) {
    set_last_error(0);
    auto r = full_path(c.in);
    if (c.out) {
      ASSERT_TRUE(r) << c.in;
      EXPECT_EQ(*r, c.out) << c.in;
    } else {
      EXPECT_FALSE(r) << c.in << " gave " << r.value_or("");
      EXPECT_EQ(last_error(), c.code) << c.in;
    }
  }
  EXPECT_EQ(*full_path("C:\\x\\*.*", true), "C:\\x\\*.*");
  EXPECT_EQ(*full_path("C:\\x\\*.", true), "C:\\x\\*.");
  EXPECT_FALSE(full_path("C:\\*\\x", true));
}

TEST(Paths, RoundTripBetweenWindowsAndHost) {
  TempMachine m;
  fs::create_directories(m.c() / "Program Files" / "Tarnix Pro");
  const char* windows[] = {"C:\\", "C:\\Program Files\\Tarnix Pro", "C:\\new folder\\new file.txt",
                           "C:\\windows\\system32"};
  for (const char* w : windows) {
    auto host = to_host(w);
    ASSERT_TRUE(host) << w;
    auto back = to_windows(*host);
    ASSERT_TRUE(back) << host->string();
    EXPECT_EQ(*back, w);
  }
  EXPECT_EQ(*to_host("c:\\PROGRAM FILES\\tarnix pro"), fs::canonical(m.c()) / "Program Files" / "Tarnix Pro");
  // A host path outside every drive has no Windows form.
  fs::create_directories(m.outside());
  set_last_error(0);
  EXPECT_FALSE(to_windows(m.outside() / "x"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
  // A drive the machine does not define.
  EXPECT_FALSE(to_host("Q:\\x"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
}

TEST(Paths, NestedDrivesPreferTheDeepest) {
  TempMachine m;
  fs::create_directories(m.outside());
  fs::create_directory_symlink("/", m.root() / "dosdevices" / "z:");
  const auto drives = Machine::current().drives();
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[1].letter, 'Z');
  EXPECT_EQ(*to_windows(m.c() / "windows"), "C:\\windows");
  const std::string z = *to_windows(m.outside());
  EXPECT_TRUE(z.starts_with("Z:\\")) << z;
  EXPECT_EQ(*to_host(z), fs::canonical(m.outside()));
}

TEST(Resolve, IgnoresCaseOneComponentAtATime) {
  TempMachine m;
  TempMachine::write(m.c() / "Data" / "Sub Folder" / "File.TXT", "x");
  auto r = resolve("C:\\DATA\\sub folder\\file.txt");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->exists);
  EXPECT_EQ(r->host, fs::canonical(m.c()) / "Data" / "Sub Folder" / "File.TXT");
  EXPECT_EQ(r->long_name, "C:\\Data\\Sub Folder\\File.TXT");
  EXPECT_EQ(*long_path_name("c:\\data\\SUB FOLDER\\file.txt"), "C:\\Data\\Sub Folder\\File.TXT");
  EXPECT_FALSE(long_path_name("C:\\data\\none.txt"));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  // A missing last name keeps its spelling under the folder found.
  r = resolve("C:\\data\\SUB FOLDER\\New.txt");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->exists);
  EXPECT_TRUE(r->parent_exists);
  EXPECT_EQ(r->host, fs::canonical(m.c()) / "Data" / "Sub Folder" / "New.txt");
  // A missing folder in between.
  r = resolve("C:\\data\\missing\\x.txt");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->parent_exists);
  // A file used as a folder.
  EXPECT_FALSE(resolve("C:\\data\\sub folder\\file.txt\\x"));
  EXPECT_EQ(last_error(), kErrorPathNotFound);
  // An exact match wins over another spelling.
  TempMachine::write(m.c() / "Data" / "case", "lower");
  TempMachine::write(m.c() / "Data" / "CASE", "upper");
  EXPECT_EQ(resolve("C:\\data\\CASE")->host.filename(), "CASE");
  EXPECT_EQ(resolve("C:\\data\\case")->host.filename(), "case");
}

TEST(Resolve, LinksStayInsideTheDrives) {
  TempMachine m;
  fs::create_directories(m.outside() / "secret");
  TempMachine::write(m.outside() / "secret" / "key.txt", "k");
  fs::create_directories(m.c() / "inside" / "target");
  TempMachine::write(m.c() / "inside" / "target" / "f.txt", "f");
  fs::create_directory_symlink(m.outside() / "secret", m.c() / "out");
  fs::create_directory_symlink("../inside/target", m.c() / "users" / "in");
  fs::create_symlink("../../outside/secret/key.txt", m.c() / "key.lnk");

  set_last_error(0);
  EXPECT_FALSE(resolve("C:\\OUT\\key.txt"));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  EXPECT_FALSE(resolve("C:\\key.lnk"));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  // ".." is applied to the Windows path, so it cannot climb out through a link either.
  EXPECT_EQ(*full_path("C:\\out\\..\\..\\x"), "C:\\x");

  auto in = resolve("C:\\users\\IN\\F.TXT");
  ASSERT_TRUE(in);
  EXPECT_TRUE(in->exists);
  EXPECT_EQ(in->host, fs::canonical(m.c() / "inside" / "target" / "f.txt"));
  // Not following the last link names the link itself (deleting it is harmless).
  auto link = resolve("C:\\key.lnk", false);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->host.filename(), "key.lnk");

  // A link that points nowhere is checked on the entry a write through it would create: outside
  // the drives it is refused, as a file, as a folder on the way and through a chain of links.
  fs::create_symlink(m.outside() / "new.txt", m.c() / "dangling.txt");
  fs::create_directory_symlink(m.outside() / "newdir", m.c() / "dangling-dir");
  fs::create_symlink("dangling.txt", m.c() / "chain.txt");
  fs::create_symlink("loop-b", m.c() / "loop-a");
  fs::create_symlink("loop-a", m.c() / "loop-b");
  for (const char* p : {"C:\\dangling.txt", "C:\\Dangling-Dir\\x.txt", "C:\\chain.txt", "C:\\loop-a"}) {
    set_last_error(0);
    EXPECT_FALSE(resolve(p)) << p << " gave " << resolve(p)->host;
    EXPECT_EQ(last_error(), kErrorAccessDenied) << p;
  }
  // One that points to a new name inside a drive names that target.
  fs::create_symlink(m.c() / "inside" / "made.txt", m.c() / "inside.lnk");
  auto made = resolve("C:\\inside.lnk");
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->exists);
  EXPECT_EQ(made->host, fs::canonical(m.c() / "inside") / "made.txt");
}

TEST(CurrentDirectory, FollowsTheWorkingFolderOnADrive) {
  TempMachine m;
  fs::create_directories(m.c() / "Work");
  EXPECT_TRUE(set_current_directory("c:\\work"));
  EXPECT_EQ(current_directory(), "C:\\work");
  EXPECT_EQ(fs::current_path(), fs::canonical(m.c() / "Work"));
  EXPECT_FALSE(set_current_directory("C:\\missing"));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  TempMachine::write(m.c() / "file", "");
  EXPECT_FALSE(set_current_directory("C:\\file"));
  EXPECT_EQ(last_error(), kErrorDirectory);
  // Outside the drives the current folder is C:\.
  fs::create_directories(m.outside());
  fs::current_path(m.outside());
  TempMachine other;
  fs::current_path(m.outside());
  Machine::set_current(m.root());  // another machine: the current folder is determined again
  EXPECT_EQ(current_directory(), "C:\\");
}

TEST(Resolve, TheUsersSecretsStayOutOfReach) {
  // A Wine prefix often maps a drive to "/", which would reach the key of the stored password.
  TempMachine m;
  TempMachine::write(m.outside() / "tarnix-pro" / "user-data.key", "secret");
  TempMachine::write(m.outside() / "other.txt", "fine");
  fs::create_directory_symlink(m.outside(), m.root() / "dosdevices" / "d:");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", m.outside().c_str(), 1);

  set_last_error(0);
  EXPECT_FALSE(resolve("D:\\Tarnix-Pro\\user-data.key"));
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  EXPECT_FALSE(resolve("D:\\tarnix-pro"));
  auto other = resolve("D:\\other.txt");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->exists);

  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Resolve, TheMachinesOwnFilesStayOutOfReach) {
  // Every Wine prefix maps Z: to "/": its hives, mount tables and lock files are reachable as
  // plain files there, around the registry's guard.
  TempMachine m;
  fs::create_directory_symlink("/", m.root() / "dosdevices" / "z:");
  fs::create_directory_symlink(m.root(), m.root() / "dosdevices" / "y:");
  TempMachine::write(m.root() / "user.reg", "WINE REGISTRY Version 2\n");
  TempMachine::write(m.root() / ".tnp-hive-mounts", "");
  TempMachine::write(m.root() / ".user.reg.lock", "");
  TempMachine::write(m.c() / "windows" / "f.txt", "f");
  fs::create_directory_symlink(m.root(), m.c() / "prefix");
  const std::string z = *to_windows(m.outside()) + "\\..\\machine";
  for (const std::string& p : {z, z + "\\user.reg", z + "\\USER.REG", z + "\\.tnp-hive-mounts", z + "\\.user.reg.lock",
                               z + "\\new.reg", z + "\\dosdevices", z + "\\*.reg",
                               std::string("Y:\\system.reg"), std::string("Y:\\"), std::string("C:\\prefix\\user.reg")}) {
    set_last_error(0);
    EXPECT_FALSE(resolve(p)) << p;
    EXPECT_EQ(last_error(), kErrorAccessDenied) << p;
  }
  // Its drives stay open through every spelling.
  for (const std::string& p : {z + "\\drive_c\\windows\\f.txt", std::string("Y:\\drive_c\\windows\\f.txt"),
                               std::string("C:\\prefix\\drive_c\\windows\\f.txt")}) {
    auto r = resolve(p);
    ASSERT_TRUE(r) << p;
    EXPECT_TRUE(r->exists) << p;
  }
}

}  // namespace
}  // namespace platform
