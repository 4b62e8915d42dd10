#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/error.h"
#include "platform/process.h"
#include "testsupport/temp_machine.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testsupport::TempMachine;

TEST(CommandLine, WindowsSplittingRules) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {"", V{}},
      {"  a   b\tc ", V{"a", "b", "c"}},
      {"/DO_START", V{"/DO_START"}},
      {"\"C:\\Program Files\\x.tnp\" /y", V{"C:\\Program Files\\x.tnp", "/y"}},
      {"a\"b c\"d", V{"ab cd"}},
      {"\"\"", V{""}},
      {"\"a\"\"b\"", V{"a\"b"}},
      {"a\\\\b", V{"a\\\\b"}},
      {"a\\\"b", V{"a\"b"}},
      {"a\\\\\"b c\"", V{"a\\b c"}},
      {"a\\\\\\\"b", V{"a\\\"b"}},
      {"C:\\dir\\ x", V{"C:\\dir\\", "x"}},
      {"\"C:\\dir\\\\\" x", V{"C:\\dir\\", "x"}},
      {"\"unterminated arg", V{"unterminated arg"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(split_command_line(in), out) << in;
  const V tricky{"plain", "with blank", "", "quote\"inside", "trail\\", "back\\\\\"q", "C:\\Program Files\\"};
  EXPECT_EQ(split_command_line(join_command_line(tricky)), tricky);
}

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = m_.root() / "starts.log";
    setenv("TNP_PROCESS_LOG", log_.c_str(), 1);
    // A program of the machine that writes its arguments, one a line, beside itself.
    TempMachine::write(m_.c() / "bin" / "echoargs", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\npwd >> \"$0.out\"\n");
    fs::permissions(m_.c() / "bin" / "echoargs", fs::perms::owner_all);
    TempMachine::write(m_.c() / "bin" / "opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n");
    fs::permissions(m_.c() / "bin" / "opener", fs::perms::owner_all);
    setenv("TNP_OPENER", (m_.c() / "bin" / "opener").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TNP_PROCESS_LOG");
    unsetenv("TNP_OPENER");
    unsetenv("TNP_PROCESS_DRY_RUN");
    unsetenv("TNP_PROGRAM_DIR");
  }
  std::string output(const char* program) { return TempMachine::read(m_.c() / "bin" / (std::string(program) + ".out")); }

  TempMachine m_;
  fs::path log_;
};

TEST_F(Processes, ArgumentListsNeverPassAShell) {
  ASSERT_TRUE(set_current_directory("C:\\windows"));
  auto p = start_program("C:\\BIN\\echoargs.exe", {"/DO_START", "a b", "$(touch pwned)", "x;y"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->wait(), 0);
  EXPECT_EQ(output("echoargs"), "/DO_START\na b\n$(touch pwned)\nx;y\n" + fs::canonical(m_.c() / "windows").string() + "\n");
  EXPECT_FALSE(fs::exists(m_.c() / "windows" / "pwned"));
  EXPECT_EQ(TempMachine::read(log_), "program\tC:\\BIN\\echoargs\t/DO_START\ta b\t$(touch pwned)\tx;y\n");

  EXPECT_FALSE(start_program("C:\\bin\\missing.exe", {}));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  // A Windows program runs only on a machine that Wine made.
  TempMachine::write(m_.c() / "bin" / "setup.exe", "MZ\x90\x00");
  EXPECT_FALSE(start_program("C:\\bin\\setup.exe", {}));
  EXPECT_EQ(last_error(), kErrorBadExeFormat);
  // On a machine that Wine made it goes to wine, when wine is there.
  TempMachine::write(m_.root() / ".update-timestamp", "1700000000\n");
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  fs::remove(log_);
  const bool wine = std::system("command -v wine >/dev/null 2>&1") == 0;
  EXPECT_EQ(start_program("C:\\bin\\setup.exe", {"/S"}).has_value(), wine);
  if (wine) {
    EXPECT_EQ(TempMachine::read(log_), "wine\tC:\\bin\\setup.exe\t/S\n");
  } else {
    EXPECT_EQ(last_error(), kErrorBadExeFormat);
  }
}

TEST_F(Processes, ShellOpenSplitsParametersAndOpensDocuments) {
  ASSERT_TRUE(shell_open("C:\\bin\\echoargs", "/x \"two words\""));
  // shell_open does not wait; the log is written before the start.
  EXPECT_EQ(TempMachine::read(log_), "program\tC:\\bin\\echoargs\t/x\ttwo words\n");

  TempMachine::write(m_.c() / "readme.txt", "read me");
  fs::remove(log_);
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  ASSERT_TRUE(shell_open("C:\\README.TXT"));
  ASSERT_TRUE(shell_open("https://example.org/a?b=c"));
  ASSERT_TRUE(shell_open("www.example.org"));
  ASSERT_TRUE(shell_open("mailto:someone@example.org"));
  EXPECT_EQ(TempMachine::read(log_),
            "open\tC:\\README.TXT\nopen\thttps://example.org/a?b=c\nopen\twww.example.org\nopen\tmailto:someone@example.org\n");
  EXPECT_FALSE(shell_open("C:\\nothing.txt"));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
  EXPECT_FALSE(shell_open(""));
}

TEST_F(Processes, OpenerReceivesTheHostPath) {
  TempMachine::write(m_.c() / "doc.txt", "x");
  ASSERT_TRUE(shell_open("C:\\doc.txt"));
  for (int i = 0; i < 200 && !fs::exists(m_.c() / "bin" / "opener.out"); ++i) usleep(10000);
  usleep(20000);
  EXPECT_EQ(output("opener"), fs::canonical(m_.c() / "doc.txt").string() + "\n");
  setenv("TNP_OPENER", "/nonexistent/opener", 1);
  EXPECT_FALSE(shell_open("http://example.org"));
  EXPECT_EQ(last_error(), kErrorNoAssociation);
}

TEST_F(Processes, NameAloneIsFoundBesideTheRunningProgram) {
  TempMachine::write(m_.c() / "Program Files" / "Tarnix Pro" / "bin" / "tnpStart", "#!/bin/sh\n");
  fs::permissions(m_.c() / "Program Files" / "Tarnix Pro" / "bin" / "tnpStart", fs::perms::owner_all);
  setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
  setenv("TNP_PROCESS_DRY_RUN", "1", 1);
  ASSERT_TRUE(shell_open("tnpStart.exe"));
  EXPECT_EQ(TempMachine::read(log_), "program\tC:\\Program Files\\Tarnix Pro\\bin\\tnpStart\n");
  EXPECT_FALSE(shell_open("notthere.exe"));
  EXPECT_EQ(last_error(), kErrorFileNotFound);
}

}  // namespace
}  // namespace platform
