#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/bus.h"
#include "platform/error.h"
#include "testsupport/temp_machine.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testsupport::TempMachine;

class Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = m_.root().parent_path() / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  TempMachine m_;
  fs::path runtime_;
};

TEST_F(Bus, RegisteredNamesAreSharedAndIgnoreCase) {
  const std::uint32_t newitem = register_window_message("WM_TN_TNP_NEWITEM");
  const std::uint32_t config = register_window_message("WM_TN_TNP_CONFIGCHANGE");
  EXPECT_GE(newitem, 0xC000u);
  EXPECT_LE(newitem, 0xFFFFu);
  EXPECT_NE(newitem, config);
  EXPECT_EQ(register_window_message("wm_tn_tnp_newitem"), newitem);
  // Another process sees the same numbers.
  const pid_t child = fork();
  if (child == 0) _exit(register_window_message("WM_TN_TNP_CONFIGCHANGE") == config ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(register_window_message(""), 0u);
  // The folder is the user's own, per machine.
  auto dir = bus_folder();
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->parent_path(), runtime_ / "tarnix-pro");
  EXPECT_EQ(fs::status(*dir).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Bus, ABroadcastReachesTwoOtherProcessesAndTheSender) {
  const std::uint32_t config = register_window_message("WM_TN_TNP_CONFIGCHANGE");
  int ready[2], results[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(results), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto bus = MessageBus::open();
      char c = bus ? 'r' : 'x';
      (void)!write(ready[1], &c, 1);
      std::string line = "none\n";
      if (bus) {
        if (auto msg = bus->receive(10000)) {
          line = std::to_string(msg->message) + " " + std::to_string(msg->wparam) + " " + std::to_string(msg->lparam) +
                 " " + msg->text + " " + (msg->sender == bus->id() ? "self" : "other") + "\n";
        }
      }
      (void)!write(results[1], line.data(), line.size());
      _exit(0);
    }
  }
  for (int i = 0; i < 2; ++i) {
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'r');
  }
  auto bus = MessageBus::open();
  ASSERT_TRUE(bus);
  ASSERT_TRUE(bus->broadcast(config, 7, -3, "Environment"));
  // The sender gets its own broadcast and knows it by its id.
  auto own = bus->receive(5000);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->sender, bus->id());
  EXPECT_EQ(own->sender_pid, static_cast<std::uint32_t>(getpid()));
  std::string received;
  char buf[256];
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(results[1]);
  ssize_t n;
  while ((n = read(results[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<std::size_t>(n));
  const std::string expected = std::to_string(config) + " 7 -3 Environment other\n";
  EXPECT_EQ(received, expected + expected);
  EXPECT_FALSE(bus->receive(0));
}

TEST_F(Bus, EndpointsOfEndedProgramsAreRemoved) {
  auto bus = MessageBus::open();
  ASSERT_TRUE(bus);
  const fs::path dir = *bus_folder();
  // A socket file nobody listens on any more.
  const pid_t child = fork();
  if (child == 0) {
    auto gone = MessageBus::open();
    _exit(gone ? 0 : 1);  // no destructor runs: the socket file stays
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::size_t before = 0;
  for (auto& e : fs::directory_iterator(dir)) before += e.path().extension() == ".bus";
  EXPECT_EQ(before, 2u);
  ASSERT_TRUE(bus->broadcast(kWmWinIniChange, 0, 0, "intl"));
  std::size_t after = 0;
  for (auto& e : fs::directory_iterator(dir)) after += e.path().extension() == ".bus";
  EXPECT_EQ(after, 1u);
  auto msg = bus->receive(1000);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->message, kWmWinIniChange);
  EXPECT_EQ(msg->text, "intl");
}

TEST_F(Bus, UnsafeFolderIsRefused) {
  fs::create_directories(runtime_ / "tarnix-pro");
  fs::permissions(runtime_ / "tarnix-pro", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
  EXPECT_FALSE(bus_folder());
  EXPECT_EQ(last_error(), kErrorAccessDenied);
  EXPECT_FALSE(MessageBus::open());
}

TEST_F(Bus, NamedMutexBetweenProcesses) {
  bool existed = true;
  auto first = NamedMutex::open("TNP_Mutex", &existed);
  ASSERT_TRUE(first);
  EXPECT_FALSE(existed);
  ASSERT_TRUE(first->lock(0));
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  if (child == 0) {
    bool e = false;
    auto second = NamedMutex::open("TNP_Mutex", &e);
    char out[2] = {e ? 'e' : 'n', second && !second->lock(50) ? 'b' : 'l'};
    (void)!write(result[1], out, 2);
    _exit(0);
  }
  char out[2] = {};
  ASSERT_EQ(read(result[0], out, 2), 2);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(out[0], 'e');  // it already existed for the second process
  EXPECT_EQ(out[1], 'b');  // and was locked by the first
  first->unlock();
  first.reset();
  auto again = NamedMutex::open("TNP_Mutex", &existed);
  ASSERT_TRUE(again);
  EXPECT_FALSE(existed);  // nobody holds it any more
}

}  // namespace
}  // namespace platform
