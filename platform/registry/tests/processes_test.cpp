// Several processes on one machine: locked writes, atomic saves, a crash while saving, Wine's server.
#include "platform/registry/wine_format.h"
#include "platform/registry/registry.h"

#include "platform/host_file.h"

#include "generated_prefix.h"
#include "test_machine.h"
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

namespace platform {
namespace {

using testing::TestMachine;

// Runs `body` in a child process; its exit code is 0 when it returned true.
pid_t spawn(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  return pid;
}

int wait_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(RegistryProcesses, EightWritersLoseNoWrite) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  m.copy_wine_prefix();
  constexpr int kWriters = 8, kWrites = 200;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w)
    pids.push_back(spawn([w] {
      for (int i = 0; i < kWrites; ++i) {
        RegKey k;
        const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
        RegError e = reg_create_key(HKEY_CURRENT_USER, "Software\\Stress\\Shared", kKeyAllAccess, k);
        if (!e) e = reg_set_value(k, name, RegValue::from_dword(static_cast<std::uint32_t>(w * 1000 + i)));
        if (e) {
          std::fprintf(stderr, "writer %d, write %d: error %u: %s\n", w, i, e, reg_error_detail().c_str());
          return false;
        }
      }
      return true;
    }));
  // A reader meanwhile always finds a whole file.
  const pid_t reader = spawn([] {
    for (int i = 0; i < 300; ++i) {
      RegKey k;
      const RegError e = reg_open_key(HKEY_CURRENT_USER, "Software\\Stress\\Shared", kKeyRead, k);
      if (e != kErrorSuccess && e != kErrorFileNotFound) return false;
      RegKey env;
      if (reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyRead, env) != kErrorSuccess) return false;
    }
    return true;
  });
  for (pid_t p : pids) EXPECT_EQ(wait_exit(p), 0);
  EXPECT_EQ(wait_exit(reader), 0);

  RegKey k;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Stress\\Shared", kKeyRead, k), kErrorSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(reg_enum_value_names(k, names), kErrorSuccess);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters * kWrites));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kWrites; ++i) {
      RegValue v;
      ASSERT_EQ(reg_query_value(k, "w" + std::to_string(w) + "_" + std::to_string(i), v), kErrorSuccess);
      EXPECT_EQ(v.as_dword(), static_cast<std::uint32_t>(w * 1000 + i));
    }
  // The rest of the prefix is still there.
  RegKey env;
  EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyRead, env), kErrorSuccess);
}

TEST(RegistryProcesses, AWriterKilledWhileSavingLeavesTheOldFileWhole) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  m.copy_wine_prefix();
  std::mt19937 rng(12345);
  int last_seen = -1;
  for (int round = 0; round < 8; ++round) {
    const pid_t writer = spawn([] {
      RegKey k;
      if (reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyAllAccess, k)) return false;
      for (std::uint32_t i = 0;; ++i)
        if (reg_set_value(k, "Counter", RegValue::from_dword(i))) return false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
    ::kill(writer, SIGKILL);
    EXPECT_EQ(wait_exit(writer), 128 + SIGKILL);

    // The file parses completely and holds the whole prefix.
    registry_detail::TextHive h;
    h.text = m.read("system.reg");
    std::string error;
    ASSERT_TRUE(registry_detail::parse_wine_hive(h, error)) << error;
    reg_reset_cache();
    RegKey k;
    ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyRead, k), kErrorSuccess);
    RegValue v;
    if (reg_query_value(k, "Counter", v) == kErrorSuccess) last_seen = static_cast<int>(*v.as_dword());
    RegKey classes;
    EXPECT_EQ(reg_open_key(HKEY_CLASSES_ROOT, "CLSID", kKeyRead, classes), kErrorSuccess);
  }
  EXPECT_GE(last_seen, 0) << "no save ever completed";
  // The next write clears what a killed writer left behind.
  RegKey k;
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "Software\\After", kKeyAllAccess, k), kErrorSuccess);
  for (const auto& e : std::filesystem::directory_iterator(m.root()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".tnp-system.reg.")) << e.path();
}

// A batch is saved whole or not at all: its values always come from one batch.
TEST(RegistryProcesses, AWriterKilledInsideABatchLeavesTheOldFileWhole) {
  TestMachine m;
  m.write("system.reg", testing::generated_system_reg());
  reg_reset_cache();
  constexpr int kValues = 50;
  std::mt19937 rng(6789);
  for (int round = 0; round < 20; ++round) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t writer = spawn([&saved] {
      ::close(saved[0]);
      reg_reset_cache();
      RegKey k;
      if (reg_create_key(HKEY_LOCAL_MACHINE, "Software\\Batch", kKeyAllAccess, k)) return false;
      for (std::uint32_t n = 1;; ++n) {
        RegWriteBatch batch;
        for (int i = 0; i < kValues; ++i)
          if (reg_set_value(k, "B" + std::to_string(i), RegValue::from_dword(n))) return false;
        if (batch.commit()) return false;
        if (n == 1) ::close(saved[1]);  // the parent waits for one whole batch, however slow the machine
      }
    });
    ::close(saved[1]);
    char c;
    (void)!::read(saved[0], &c, 1);  // returns at the first batch's end (or the writer's)
    ::close(saved[0]);
    // Then anywhere inside the following batches: applying, writing, renaming.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    ::kill(writer, SIGKILL);
    EXPECT_EQ(wait_exit(writer), 128 + SIGKILL);

    registry_detail::TextHive h;
    h.text = m.read("system.reg");
    std::string error;
    ASSERT_TRUE(registry_detail::parse_wine_hive(h, error)) << error;
    reg_reset_cache();
    RegKey k;
    ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Batch", kKeyRead, k), kErrorSuccess);
    RegValue first;
    ASSERT_EQ(reg_query_value(k, "B0", first), kErrorSuccess);
    for (int i = 1; i < kValues; ++i) {
      RegValue v;
      ASSERT_EQ(reg_query_value(k, "B" + std::to_string(i), v), kErrorSuccess) << "round " << round;
      EXPECT_EQ(v.as_dword(), first.as_dword()) << "B" << i << " in round " << round;
    }
    RegKey classes;
    EXPECT_EQ(reg_open_key(HKEY_CLASSES_ROOT, "CLSID", kKeyRead, classes), kErrorSuccess);
  }
}

// Wine's server listens on /tmp/.wine-<uid>/server-<dev>-<inode>/socket for a prefix.
class FakeWineServer {
 public:
  explicit FakeWineServer(const std::filesystem::path& prefix) {
    struct stat st;
    ::stat(prefix.c_str(), &st);
    char dir[128];
    std::snprintf(dir, sizeof dir, "/tmp/.wine-%u/server-%llx-%llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    dir_ = dir;
    created_parent_ = !std::filesystem::exists(dir_.parent_path());
    std::filesystem::create_directories(dir_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (dir_ / "socket").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  void stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  ~FakeWineServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    if (created_parent_) std::filesystem::remove(dir_.parent_path(), ec);  // only when empty
  }

 private:
  std::filesystem::path dir_;
  bool created_parent_ = false;
  int fd_ = -1;
};

TEST(RegistryProcesses, ARunningWineServerBlocksWrites) {
  TNP_NEED_WINE_PREFIX();
  TestMachine m;
  m.copy_wine_prefix();
  const std::string before = m.read("user.reg");
  FakeWineServer server(m.root());
  RegKey k;
  EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Blocked", kKeyAllAccess, k), kErrorSharingViolation);
  EXPECT_NE(reg_error_detail().find("Wine is running"), std::string::npos) << reg_error_detail();
  RegKey env;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyAllAccess, env), kErrorSuccess);  // reads go on
  EXPECT_EQ(reg_set_value(env, "X", RegValue::from_string("y")), kErrorSharingViolation);
  EXPECT_EQ(m.read("user.reg"), before);
  // A socket left behind by a server that has ended does not block.
  server.stop();
  EXPECT_EQ(reg_set_value(env, "X", RegValue::from_string("y")), kErrorSuccess);
}

TEST(RegistryProcesses, AStuckLockHolderFailsTheWriterInBoundedTime) {
  TestMachine m;
  m.copy_wine_prefix();
  const std::string before = m.read("user.reg");
  // Another process takes the hive's lock and never gives it up.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = spawn([&] {
    FileLock lock;
    if (lock.lock_beside(m.root() / "user.reg") != 0) return false;
    (void)!::write(ready[1], "x", 1);
    ::pause();
    return true;
  });
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  FileLock::set_wait_limit(std::chrono::milliseconds(300));
  RegKey k;
  const RegError rc = reg_create_key(HKEY_CURRENT_USER, "Software\\Waiting", kKeyAllAccess, k);
  const std::string detail = reg_error_detail();
  FileLock::set_wait_limit(FileLock::kDefaultWait);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(rc, kErrorLockViolation);
  EXPECT_NE(detail.find(".user.reg.lock"), std::string::npos) << detail;
  EXPECT_EQ(m.read("user.reg"), before);
  // Once the holder is gone the same write goes through.
  EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Waiting", kKeyAllAccess, k), kErrorSuccess) << reg_error_detail();
}

TEST(RegistryProcesses, AReadOnlyMachineHiveIsNotRewritten) {
  TestMachine m;
  m.copy_wine_prefix();
  const std::string before = m.read("user.reg");
  std::filesystem::permissions(m.root() / "user.reg", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  RegKey env;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Environment", kKeyAllAccess, env), kErrorSuccess);  // reads go on
  EXPECT_EQ(reg_set_value(env, "X", RegValue::from_string("y")), kErrorAccessDenied);
  EXPECT_NE(reg_error_detail().find("read-only"), std::string::npos) << reg_error_detail();
  RegKey k;
  EXPECT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\New", kKeyAllAccess, k), kErrorAccessDenied);
  {
    RegWriteBatch batch;
    EXPECT_EQ(reg_set_value(env, "X", RegValue::from_string("y")), kErrorAccessDenied);
    EXPECT_EQ(batch.commit(), kErrorSuccess);
  }
  EXPECT_EQ(m.read("user.reg"), before);
  EXPECT_EQ(std::filesystem::status(m.root() / "user.reg").permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(RegistryProcesses, AReaderSeesWhatAnotherProcessWrote) {
  testing::TestMachine m;
  RegKey k;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Shared", kKeyAllAccess, k), kErrorSuccess);
  ASSERT_EQ(reg_set_value(k, "v", RegValue::from_dword(1)), kErrorSuccess);
  RegValue v;
  ASSERT_EQ(reg_query_value(k, "v", v), kErrorSuccess);  // loaded and cached here
  const pid_t child = spawn([] {
    RegKey c;
    return reg_open_key(HKEY_CURRENT_USER, "Software\\Shared", kKeyAllAccess, c) == kErrorSuccess &&
           reg_set_value(c, "v", RegValue::from_dword(2)) == kErrorSuccess &&
           reg_create_key(HKEY_CURRENT_USER, "Software\\Shared\\New", kKeyAllAccess, c) == kErrorSuccess;
  });
  ASSERT_EQ(wait_exit(child), 0);
  ASSERT_EQ(reg_query_value(k, "v", v), kErrorSuccess);
  EXPECT_EQ(v.as_dword(), 2u);
  std::string name;
  EXPECT_EQ(reg_enum_key(k, 0, name), kErrorSuccess);
  EXPECT_EQ(name, "New");
  // And a write of ours keeps what the other process wrote.
  ASSERT_EQ(reg_set_value(k, "w", RegValue::from_dword(3)), kErrorSuccess);
  reg_reset_cache();
  RegKey again;
  ASSERT_EQ(reg_open_key(HKEY_CURRENT_USER, "Software\\Shared\\New", kKeyRead, again), kErrorSuccess);
}

}  // namespace
}  // namespace platform
