// The machine's facts read from its registry files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/locale.h"
#include "platform/system.h"
#include "platform/tests/test_machine.h"
#include "platform/tests/wine_prefix.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testing::TempMachine;

std::string hive(std::string_view relative_to, std::string_view body) {
  return "WINE REGISTRY Version 2\n;; All keys relative to " + std::string(relative_to) + "\n\n" + std::string(body);
}

TEST(Facts, VersionIdentities) {
  struct Case {
    const char* name;
    const char* system_reg;  // body of system.reg; nullptr: the run's Wine prefix (Windows 7)
    OsPlatform platform;
    std::uint32_t major, minor, build;
  };
  const Case cases[] = {
      {"XP skeleton", "", OsPlatform::WindowsNt, 5, 1, 2600},
      {"2000",
       "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n\"CurrentVersion\"=\"5.0\"\n"
       "\"CurrentBuildNumber\"=\"2195\"\n\"CSDVersion\"=\"Service Pack 4\"\n",
       OsPlatform::WindowsNt, 5, 0, 2195},
      {"98",
       "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n\"VersionNumber\"=\"4.10.1998\"\n",
       OsPlatform::Windows9x, 4, 10, 1998},
      {"95", "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n\"VersionNumber\"=\"4.00.950\"\n",
       OsPlatform::Windows9x, 4, 0, 950},
      {"Windows 7 prefix", nullptr, OsPlatform::WindowsNt, 6, 1, 7601},
      {"Windows 10",
       "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n\"CurrentVersion\"=\"6.3\"\n"
       "\"CurrentMajorVersionNumber\"=dword:0000000a\n\"CurrentMinorVersionNumber\"=dword:00000000\n"
       "\"CurrentBuildNumber\"=\"19045\"\n",
       OsPlatform::WindowsNt, 10, 0, 19045},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempMachine m;
    if (!c.system_reg) {
      if (!testing::wine_prefix_missing().empty()) continue;  // Facts.UserProfileAndEnvironmentOfTheWinePrefix says why
      testing::copy_wine_registry(m.root());
    } else if (*c.system_reg) {
      TempMachine::write(m.root() / "system.reg", hive("REGISTRY\\\\Machine", c.system_reg));
    }
    auto v = windows_version();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->platform, c.platform);
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->build, c.build);
  }
  // Neither key: the version call fails.
  TempMachine m;
  TempMachine::write(m.root() / "system.reg", hive("REGISTRY\\\\Machine", ""));
  set_last_error(0);
  EXPECT_FALSE(windows_version());
  EXPECT_NE(last_error(), 0u);
}

TEST(Facts, UserProfileAndEnvironmentOfTheWinePrefix) {
  TNP_NEED_WINE_PREFIX();
  TempMachine m;
  testing::copy_wine_registry(m.root());
  // Wine names the prefix's user after the account that made it.
  const std::string user = testing::wine_prefix_user();
  const std::string profile = "C:\\users\\" + user;
  fs::create_directories(m.c() / "users" / user / "Temp");
  EXPECT_EQ(user_profile(), profile);
  EXPECT_EQ(user_name(), user);
  const Environment env = environment();
  EXPECT_EQ(env.at("ComSpec"), "C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(env.at("WINDIR"), "C:\\windows");
  EXPECT_EQ(env.at("userprofile"), profile);
  EXPECT_EQ(env.at("TEMP"), profile + "\\Temp");  // HKCU\Environment over the system's
  EXPECT_TRUE(env.at("PATH").starts_with("C:\\windows\\system32;C:\\windows;")) << env.at("PATH");
  EXPECT_EQ(expand_environment("%SystemRoot%\\win.ini|%USERPROFILE%|%NoSuch%"),
            "C:\\windows\\win.ini|" + profile + "|%NoSuch%");
  EXPECT_EQ(temp_path(), profile + "\\Temp\\");
  // Version 6: the Vista layout of the profile.
  EXPECT_EQ(special_folder(kFolderAppData), profile + "\\AppData\\Roaming");
  EXPECT_EQ(special_folder(kFolderCommonAppData), "C:\\ProgramData");
  EXPECT_EQ(special_folder(kFolderDesktopDirectory), profile + "\\Desktop");
}

TEST(Facts, SkeletonUserAndLocale) {
  TempMachine m;
  EXPECT_EQ(user_name(), "User");
  EXPECT_EQ(user_profile(), "C:\\users\\User");
  EXPECT_EQ(special_folder(kFolderAppData), "C:\\users\\User\\Application Data");
  EXPECT_EQ(*environment_variable("APPDATA"), "C:\\users\\User\\Application Data");
  EXPECT_EQ(*environment_variable("ALLUSERSPROFILE"), "C:\\users\\All Users");
  EXPECT_FALSE(environment_variable("NOT_SET_ANYWHERE"));
  EXPECT_EQ(last_error(), kErrorEnvVarNotFound);
  EXPECT_EQ(machine_locale().name, "en-US");

  // A German machine.
  TempMachine de;
  TempMachine::write(de.root() / "user.reg",
                     hive("REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000",
                          "[Control Panel\\\\International] 1700000000\n\"LocaleName\"=\"de-DE\"\n"
                          "\"sDecimal\"=\",\"\n\"sThousand\"=\".\"\n\"sShortDate\"=\"dd.MM.yyyy\"\n"
                          "\"sTimeFormat\"=\"HH:mm:ss\"\n\"iNegNumber\"=\"bad\"\n\n"
                          "[Volatile Environment] 1700000000\n\"USERNAME\"=\"Anna\"\n"));
  load_machine_locale();
  const Locale& l = current_locale();
  EXPECT_EQ(l.name, "de-DE");
  EXPECT_EQ(l.decimal, ",");
  EXPECT_EQ(l.thousands, ".");
  EXPECT_EQ(l.short_date, "dd.MM.yyyy");
  EXPECT_EQ(l.time_format, "HH:mm:ss");
  EXPECT_EQ(l.long_date, "dddd, MMMM d, yyyy");  // missing: en-US
  EXPECT_EQ(l.negative_number, 1);              // not a number: en-US
  EXPECT_EQ(user_name(), "Anna");
  set_current_locale(Locale{});
}

}  // namespace
}  // namespace platform
