#include "common/FileLister.h"
#include "common/NQMultiValueList.h"
#include "common/TarnixOSVersion.h"
#include "platform/file.h"
#include "platform/tests/test_machine.h"
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>

namespace {

using platform::testing::TempMachine;
using Platform = TWindowsVersionInfo::Platform;

TEST(RunningOS, CodesOfTheWindowsVersions) {
  struct Case {
    TWindowsVersionInfo version;
    int code;
  } cases[] = {
      {{Platform::Win9x, 4, 0}, 1},   {{Platform::Win9x, 4, 10}, 3},  {{Platform::Win9x, 4, 90}, 5},
      {{Platform::NT, 4, 0}, 2},      {{Platform::NT, 3, 51}, 2},     {{Platform::NT, 5, 0}, 4},
      {{Platform::NT, 5, 1}, 6},      {{Platform::NT, 5, 2}, 7},
      {{Platform::NT, 5, 2, true}, 7},
      // Later versions count as the newest known one: XP, or 2003 for a server.
      {{Platform::NT, 6, 0}, 6},      {{Platform::NT, 6, 1}, 6},      {{Platform::NT, 10, 0}, 6},
      {{Platform::NT, 6, 0, true}, 7}, {{Platform::NT, 10, 0, true}, 7},
  };
  for (const Case& c : cases) {
    TTarnixOSVersion os(c.version);
    EXPECT_EQ(os.RunningOS(), c.code) << c.version.major << "." << c.version.minor;
    EXPECT_EQ(os.RunningOSString(), std::to_string(c.code));
    EXPECT_EQ(os.GetOSVersionString(), "");
  }
  try {
    TTarnixOSVersion os(TWindowsVersionInfo{Platform::Other, 1, 0});
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not supported (unknown) OS Version detected - unable to continue!");
  }
}

TEST(OSString, CompatibilityWithTheRunningOS) {
  const TTarnixOSVersion xp(TWindowsVersionInfo{Platform::NT, 5, 1});
  const TTarnixOSVersion w2k(TWindowsVersionInfo{Platform::NT, 5, 0});
  const TTarnixOSVersion w95(TWindowsVersionInfo{Platform::Win9x, 4, 0});
  struct Case {
    const char* text;
    bool on_xp, on_2000, on_95;
  } cases[] = {
      {"0000010", true, false, false}, {"", true, true, true},      {"11", false, false, true},
      {"1111111", true, true, true},   {"0001000", false, true, false}, {"xxxxx1x", true, false, false},
      {"000001", true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xp.OSVersionCompatibleWithRunningOS(c.text), c.on_xp) << c.text;
    EXPECT_EQ(w2k.OSVersionCompatibleWithRunningOS(c.text), c.on_2000) << c.text;
    EXPECT_EQ(w95.OSVersionCompatibleWithRunningOS(c.text), c.on_95) << c.text;
  }
}

TEST(OSString, SettingAddsFlagsUntilReset) {
  TTarnixOSVersion os(TWindowsVersionInfo{Platform::NT, 5, 1});
  os.SetOSVersionString("01");
  os.SetOSVersionString("1");
  EXPECT_EQ(os.GetOSVersionString(), "1100000");
  EXPECT_TRUE(os.OS1_Win95());
  EXPECT_TRUE(os.OS2_WinNT());
  os.SetOSVersionString("0000001x1");  // characters after the seventh are ignored
  EXPECT_EQ(os.OSVersion(), "1100001");
  os.SetOSVersionString("");
  EXPECT_EQ(os.OSVersion(), "");
  os.SetOS6_WinXP(true);
  EXPECT_EQ(os.OSVersion(), "0000010");
  os.Reset();
  EXPECT_FALSE(os.OS6_WinXP());
}

// The running Windows comes from the machine's registry.
TEST(RunningOS, OfTheMachine) {
  const std::string header = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
  struct Case {
    const char* name;
    const char* system_reg;  // nullptr: the skeleton; "": the run's Wine prefix (Windows 7)
    int code;
  } cases[] = {
      {"XP skeleton", nullptr, 6},
      {"Windows 7 prefix", "", 6},
      {"98", "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n\"VersionNumber\"=\"4.10.1998\"\n", 3},
      {"Server 2003", "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n\"CurrentVersion\"=\"5.2\"\n", 7},
      {"Server 2008 R2",
       "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n\"CurrentVersion\"=\"6.1\"\n\n"
       "[System\\\\CurrentControlSet\\\\Control\\\\ProductOptions] 1700000000\n\"ProductType\"=\"ServerNT\"\n",
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempMachine m;
    if (c.system_reg && !*c.system_reg) {
      if (!platform::testing::wine_prefix_missing().empty()) continue;  // the Wine tests say why
      platform::testing::copy_wine_registry(m.root());
    } else if (c.system_reg) {
      TempMachine::write(m.root() / "system.reg", header + c.system_reg);
    }
    EXPECT_EQ(TTarnixOSVersion().RunningOS(), c.code);
  }
  TempMachine m;
  TempMachine::write(m.root() / "system.reg", header);
  try {
    TTarnixOSVersion os;
    ADD_FAILURE() << "no error for a machine without a version";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Call to Windows API function GetVersionEx() failed, so the running OS could not be determined - "
                 "unable to continue!");
  }
}

class MachineTest : public ::testing::Test {
 protected:
  TempMachine machine_;
};

TEST_F(MachineTest, MultiValueRowsFromNumberedKeys) {
  const std::string sep = std::string(kMultiValueSeparator);
  TempMachine::write(machine_.c() / "lists.ini",
                     "[Tools]\r\n1=Editor" + sep + "notepad.exe" + sep + "1111111\r\n2=" + sep + "regedit.exe\r\n"
                     "4=after the gap\r\n[Six]\r\n1=a" + sep + "b" + sep + "c" + sep + "d" + sep + "e" + sep + "f" + sep + "g\r\n");
  TNQMultiValueList list;
  list.LoadFromIni("C:\\lists.ini", "tools");
  ASSERT_EQ(list.Count(), 2);  // keys 1 and 2; the list ends at the missing key 3
  EXPECT_EQ(list.GetItemValue(0, 0), "Editor");
  EXPECT_EQ(list.GetItemValue(0, 1), "notepad.exe");
  EXPECT_EQ(list.GetItemValue(0, 2), "1111111");
  EXPECT_EQ(list.GetItemValue(0, 3), "");
  EXPECT_EQ(list.GetItemValue(1, 0), "");
  EXPECT_EQ(list.GetItemValue(1, 1), "regedit.exe");

  list.LoadFromIni("C:\\lists.ini", "Six");  // appends
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItemValue(2, 4), "e");  // "f" and "g" lie after the fifth separator

  list.LoadFromIni("C:\\missing.ini", "Tools");
  list.LoadFromIni("C:\\lists.ini", "Missing");
  EXPECT_EQ(list.Count(), 3);

  EXPECT_EQ(list.AddItem(), 3);
  list.SetItemValue(3, 4, "last");
  EXPECT_EQ(list.GetItemValue(3, 4), "last");
  EXPECT_THROW((void)list.GetItemValue(0, 5), std::out_of_range);
  EXPECT_THROW((void)list.GetItemValue(0, -1), std::out_of_range);
  try {
    (void)list.GetItemValue(4, 0);
    ADD_FAILURE();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (4)");
  }
}

// Folder signatures use local time; the test fixes the zone so the sum is known.
class FileListerTest : public MachineTest {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void file(const std::string& name, std::size_t size, std::time_t mtime) {
    const auto path = machine_.c() / "plugins" / name;
    TempMachine::write(path, std::string(size, 'x'));
    struct utimbuf times{mtime, mtime};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(FileListerTest, SignatureSumsSizesAndStamps) {
  // 2001-06-15 12:30:10 UTC: DOS date (21 << 9 | 6 << 5 | 15), time (12 << 11 | 30 << 5 | 5).
  const std::time_t t1 = 992608210;
  const std::int64_t stamp1 = (std::int64_t{(21 << 9) | (6 << 5) | 15} << 16) | ((12 << 11) | (30 << 5) | 5);
  // 1998-01-01 00:00:00 UTC, before the base stamp: its part of the sum is negative.
  const std::time_t t2 = 883612800;
  const std::int64_t stamp2 = (std::int64_t{(18 << 9) | (1 << 5) | 1} << 16);
  file("b.tnp", 300, t1);
  file("A.tnp", 2, t2);
  file("tiny.tnp", 1, t1);  // 0- and 1-byte files are left out
  file("empty.tnp", 0, t1);
  file("other.txt", 50, t1);
  std::filesystem::create_directories(machine_.c() / "plugins" / "folder.tnp");

  TFileLister lister;
  EXPECT_EQ(lister.GetCacheValue(), "");
  lister.ListFiles("C:\\plugins\\", "*.tnp");
  ASSERT_EQ(lister.Count(), 2);
  EXPECT_EQ(lister.GetFile(1), "A.tnp");  // sorted by upper-cased name
  EXPECT_EQ(lister.GetFile(2), "b.tnp");
  const std::int64_t sum = (300 + stamp1 - 0x26210000) + (2 + stamp2 - 0x26210000);
  EXPECT_EQ(lister.GetCacheValue(), "/FOLDER:C:\\plugins\\/CACHEVALUE:" + std::to_string(sum) + "/");

  // Re-dating one file changes the signature.
  file("b.tnp", 300, t1 + 2);
  lister.ListFiles("C:\\plugins\\", "*.tnp");
  EXPECT_EQ(lister.GetCacheValue(), "/FOLDER:C:\\plugins\\/CACHEVALUE:" + std::to_string(sum + 1) + "/");

  EXPECT_THROW((void)lister.GetFile(0), std::out_of_range);
  EXPECT_THROW((void)lister.GetFile(3), std::out_of_range);
}

TEST_F(FileListerTest, ANewListingThatFindsNothingHasTheSumZero) {
  file("a.tnp", 10, 992608210);
  TFileLister lister;
  lister.ListFiles("C:\\plugins\\", "*.tnp");
  EXPECT_EQ(lister.Count(), 1);
  std::filesystem::remove(machine_.c() / "plugins" / "a.tnp");
  lister.ListFiles("C:\\plugins\\", "*.tnp");
  EXPECT_EQ(lister.Count(), 0);
  // A stale signature would keep deleted plugins in the header cache.
  EXPECT_EQ(lister.GetCacheValue(), "/FOLDER:C:\\plugins\\/CACHEVALUE:0/");
  lister.ListFiles("C:\\missing\\", "*.tnp");
  EXPECT_EQ(lister.GetCacheValue(), "/FOLDER:C:\\missing\\/CACHEVALUE:0/");
}

}  // namespace
