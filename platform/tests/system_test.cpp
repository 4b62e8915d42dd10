#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fonts.h"
#include "platform/system.h"
#include "testsupport/temp_machine.h"
#include "platform/text.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testsupport::TempMachine;

TEST(ErrorText, SystemMessagesWithTheirCode) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {2, "The system cannot find the file specified. (rc: 2)"},
      {3, "The system cannot find the path specified. (rc: 3)"},
      {5, "Access is denied. (rc: 5)"},
      {32, "The process cannot access the file because it is being used by another process. (rc: 32)"},
      {87, "The parameter is incorrect. (rc: 87)"},
      {183, "Cannot create a file when that file already exists. (rc: 183)"},
      {1009, "The configuration registry database is corrupt. (rc: 1009)"},
      {1314, "A required privilege is not held by the client. (rc: 1314)"},
      {0, "The operation completed successfully. (rc: 0)"},
      {126, "The specified module could not be found. (rc: 126)"},
      {4294967295u, "(rc: 4294967295)"},  // no system text: the code alone
      {77777, "(rc: 77777)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(error_string(code), text);
  // The message table itself keeps the line end (the applet shows it that way).
  EXPECT_EQ(system_message(5), "Access is denied.\r\n");
  EXPECT_EQ(system_message(77777), "");
}

TEST(LastError, IsPerThread) {
  set_last_error(5);
  std::uint32_t seen = 99;
  std::thread([&] {
    seen = last_error();
    set_last_error(32);
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(last_error(), 5u);
  try {
    throw_last_error("Opening x");
  } catch (const Win32Error& e) {
    EXPECT_EQ(e.code(), 5u);
    EXPECT_STREQ(e.what(), "Opening x: Access is denied. (rc: 5)");
  }
}

TEST(DebugOutput, GoesToTheFileTestsRead) {
  TempMachine m;
  const fs::path log = m.root() / "debug.log";
  setenv("TNP_DEBUG_FILE", log.c_str(), 1);
  debug_output("[tnTNX] first - ");
  debug_output("second");
  unsetenv("TNP_DEBUG_FILE");
  debug_output("not recorded");
  EXPECT_EQ(TempMachine::read(log), "[tnTNX] first - \nsecond\n");
}

TEST(Environment, Expansion) {
  Environment env;
  env["SystemRoot"] = "C:\\windows";
  env["USERPROFILE"] = "C:\\users\\User";
  const std::pair<const char*, const char*> cases[] = {
      {"%SystemRoot%\\system32", "C:\\windows\\system32"},
      {"%SYSTEMROOT%;%userprofile%", "C:\\windows;C:\\users\\User"},
      {"%Unknown%\\x", "%Unknown%\\x"},
      {"100% sure", "100% sure"},
      {"%%SystemRoot%", "%C:\\windows"},
      {"%Unknown%SystemRoot%", "%UnknownC:\\windows"},
      {"no variables", "no variables"},
      {"%", "%"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(expand_environment(in, env), out) << in;
}

TEST(Folders, TempFolderAndExclusiveTempFiles) {
  TempMachine m;
  EXPECT_EQ(temp_path(), "C:\\windows\\temp\\");
  EXPECT_EQ(windows_directory(), "C:\\windows");
  EXPECT_EQ(system_directory(), "C:\\windows\\system32");
  const std::string a = temp_file_name(temp_path(), "TAUpdate");
  const std::string b = temp_file_name(temp_path(), "TAU");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with("C:\\windows\\temp\\TAU")) << a;
  EXPECT_TRUE(a.ends_with(".tmp"));
  EXPECT_EQ(*file_size(a), 0u);
  EXPECT_TRUE(fs::exists(*to_host(a)));
  EXPECT_TRUE(temp_file_name("C:\\missing", "x").empty());
  EXPECT_EQ(last_error(), kErrorPathNotFound);
}

TEST(Folders, SpecialFoldersInsideTheMachine) {
  TempMachine m;
  EXPECT_EQ(special_folder(kFolderWindows), "C:\\windows");
  EXPECT_EQ(special_folder(kFolderSystem), "C:\\windows\\system32");
  EXPECT_EQ(special_folder(kFolderProgramFiles), "C:\\Program Files");
  const std::string desktop = special_folder(kFolderDesktopDirectory);
  EXPECT_TRUE(desktop.starts_with("C:\\users\\")) << desktop;
  EXPECT_TRUE(folder_exists(desktop)) << desktop;
  EXPECT_TRUE(special_folder(kFolderAppData).starts_with(special_folder(kFolderProfile) + "\\"));
  EXPECT_EQ(special_folder(0x7777), "");
  EXPECT_EQ(last_error(), kErrorInvalidParameter);
}

TEST(ProgramFile, TestSettingNamesTheInstalledFolder) {
  TempMachine m;
  setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
  EXPECT_EQ(program_file(), "C:\\Program Files\\Tarnix Pro\\bin\\platform_tests");
  fs::create_directories(m.c() / "Program Files" / "Tarnix Pro" / "bin");
  setenv("TNP_PROGRAM_DIR", (m.c() / "Program Files" / "Tarnix Pro" / "bin").c_str(), 1);
  EXPECT_EQ(program_file(), "C:\\Program Files\\Tarnix Pro\\bin\\platform_tests");
  unsetenv("TNP_PROGRAM_DIR");
  // The test program itself lies outside the machine.
  EXPECT_EQ(program_file(), "");
}

}  // namespace
}  // namespace platform


namespace platform {
namespace {

TEST(Fonts, LookupIgnoresCase) {
  EXPECT_FALSE(font_installed("No Such Font Family 7f3a"));
  EXPECT_FALSE(font_installed(""));
  const auto families = font_families();
  if (families.empty()) GTEST_SKIP() << "fontconfig knows no fonts on this machine";
  EXPECT_TRUE(font_installed(families.front()));
  EXPECT_TRUE(font_installed(to_upper(families.front())));
}

}  // namespace
}  // namespace platform
