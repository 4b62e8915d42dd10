#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/file.h"
#include "platform/install.h"
#include "testsupport/temp_machine.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testsupport::TempMachine;

// Runs the tool; its standard output and exit code.
std::pair<std::string, int> tool(const std::string& args) {
  const std::string command = std::string(TNP_BINARY_DIR) + "/bin/tnp-machine " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  return {out, WEXITSTATUS(status)};
}

TEST(Machine, SkeletonOfANewMachine) {
  TempMachine m;
  for (const char* folder : {"windows/system32/config", "windows/temp", "users/User/Desktop", "Program Files"}) {
    EXPECT_TRUE(fs::is_directory(m.c() / folder)) << folder;
  }
  EXPECT_EQ(fs::read_symlink(m.root() / "dosdevices" / "c:"), "../drive_c");
  const std::string system = TempMachine::read(m.root() / "system.reg");
  EXPECT_TRUE(system.starts_with("WINE REGISTRY Version 2\n"));
  EXPECT_NE(system.find("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] "), std::string::npos);
  EXPECT_NE(system.find("\"CurrentVersion\"=\"5.1\""), std::string::npos);
  EXPECT_NE(system.find("ProfileList\\\\S-1-5-21-0-0-0-1000]"), std::string::npos);
  EXPECT_NE(system.find("\"ProfileImagePath\"=\"C:\\\\users\\\\User\""), std::string::npos);
  EXPECT_NE(TempMachine::read(m.root() / "user.reg").find("[Control Panel\\\\International]"), std::string::npos);
  EXPECT_TRUE(TempMachine::read(m.root() / "userdef.reg").starts_with("WINE REGISTRY Version 2\n"));
  EXPECT_FALSE(Machine(m.root()).made_by_wine());
  // Creating again keeps what is there.
  TempMachine::write(m.root() / "system.reg", "WINE REGISTRY Version 2\n");
  Machine::create(m.root());
  EXPECT_EQ(TempMachine::read(m.root() / "system.reg"), "WINE REGISTRY Version 2\n");
  // Only the drives the machine defines exist; a link that leads nowhere is no drive.
  fs::create_directory_symlink("/nonexistent-drive", m.root() / "dosdevices" / "d:");
  EXPECT_EQ(Machine(m.root()).drives().size(), 1u);
}

TEST(Install, ProgramsAndInstallationTreesIntoTheMachine) {
  TempMachine base;
  const fs::path bin = base.outside() / "build" / "bin";
  const fs::path repo = base.outside() / "repo";
  TempMachine::write(bin / "tnpUI", "program");
  fs::permissions(bin / "tnpUI", fs::perms::owner_all);
  TempMachine::write(bin / "libtnpPlatform.so", "library");
  TempMachine::write(bin / "platform_tests", "test");
  fs::permissions(bin / "platform_tests", fs::perms::owner_all);
  TempMachine::write(bin / "notes.txt", "not a program");
  TempMachine::write(repo / "common" / "install" / "cfg" / "system.cfg", "Check=1\r\n");
  TempMachine::write(repo / "common" / "install" / "lang" / "chkfail-EN.txt", "en");
  TempMachine::write(repo / "engine" / "install" / "Plugins" / "a.tnp", "plugin");
  TempMachine::write(repo / "engine" / "notinstall.txt", "no");

  const fs::path target = base.outside() / "new machine";
  auto [out, rc] = tool("install --machine '" + target.string() + "' --from " + bin.string() + " --data " + repo.string());
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("Created machine"), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\Program Files\\Tarnix Pro\\"), std::string::npos) << out;
  const fs::path installed = target / "drive_c" / "Program Files" / "Tarnix Pro";
  EXPECT_EQ(TempMachine::read(installed / "bin" / "tnpUI"), "program");
  EXPECT_TRUE(fs::exists(installed / "bin" / "libtnpPlatform.so"));
  EXPECT_FALSE(fs::exists(installed / "bin" / "platform_tests"));
  EXPECT_FALSE(fs::exists(installed / "bin" / "notes.txt"));
  EXPECT_EQ(TempMachine::read(installed / "cfg" / "system.cfg"), "Check=1\r\n");
  EXPECT_TRUE(fs::exists(installed / "lang" / "chkfail-EN.txt"));
  EXPECT_TRUE(fs::exists(installed / "Plugins" / "a.tnp"));
  EXPECT_FALSE(fs::exists(installed / "notinstall.txt"));

  // Installing again merges into folders whatever their letter case.
  fs::rename(installed / "cfg", installed / "CFG");
  TempMachine::write(repo / "common" / "install" / "cfg" / "system.cfg", "Check=2\r\n");
  Machine m(target);
  const InstallReport r = install_suite(m, bin, repo);
  EXPECT_FALSE(r.machine_created);
  EXPECT_EQ(TempMachine::read(installed / "CFG" / "system.cfg"), "Check=2\r\n");
  EXPECT_FALSE(fs::exists(installed / "cfg"));
  EXPECT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.programs.size(), 2u);
}

TEST(Tool, DrivesAndPathConversions) {
  TempMachine m;
  const std::string machine = " --machine " + m.root().string() + " ";
  auto [drives, rc1] = tool("drives" + machine);
  EXPECT_EQ(rc1, 0);
  EXPECT_EQ(drives, "C:\t" + fs::canonical(m.c()).string() + "\n");
  auto [host, rc2] = tool("path-to-host" + machine + "'C:\\WINDOWS\\new.txt'");
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(host, (fs::canonical(m.c()) / "windows" / "new.txt").string() + "\n");
  auto [win, rc3] = tool("path-to-windows" + machine + (m.c() / "users").string());
  EXPECT_EQ(win, "C:\\users\n");
  auto [outside, rc4] = tool("path-to-windows" + machine + "/etc");
  EXPECT_EQ(rc4, 1);
  EXPECT_NE(outside.find("outside every drive"), std::string::npos);
  auto [bad, rc5] = tool("path-to-host" + machine + "'C:\\a|b'");
  EXPECT_EQ(rc5, 1);
  EXPECT_NE(bad.find("(rc: 123)"), std::string::npos) << bad;
  EXPECT_EQ(tool("frobnicate").second, 2);
}

}  // namespace
}  // namespace platform
