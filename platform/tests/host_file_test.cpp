// The atomic writer and the file lock on host files.
#include "platform/host_file.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

class HostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tnp-hostfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  [[nodiscard]] std::string read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  [[nodiscard]] std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

TEST_F(HostFileTest, ReplacesWholeAndKeepsThePermissions) {
  const fs::path f = dir_ / "a.txt";
  ASSERT_EQ(replace_file(f, "first"), 0);
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  AtomicWriteOptions synced;
  synced.sync_folder = true;
  ASSERT_EQ(replace_file(f, "second", synced), 0);
  EXPECT_EQ(read(f), "second");
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), 1u) << "no temporary file is left";

  AtomicWriteOptions owner_only;
  owner_only.mode = 0600;
  ASSERT_EQ(replace_file(dir_ / "secret", "k", owner_only), 0);
  ASSERT_EQ(::stat((dir_ / "secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(HostFileTest, AnUncommittedWriteLeavesTheTarget) {
  const fs::path f = dir_ / "a.txt";
  ASSERT_EQ(replace_file(f, "old"), 0);
  {
    AtomicFile out;
    ASSERT_EQ(out.open(f), 0);
    ASSERT_EQ(out.write("half"), 0);
    EXPECT_TRUE(fs::exists(out.temp_path()));
    EXPECT_TRUE(out.temp_path().filename().string().starts_with(temp_prefix_of(f)));
  }
  EXPECT_EQ(read(f), "old");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(HostFileTest, WithoutReplaceTheFirstWriterWins) {
  const fs::path f = dir_ / "key";
  AtomicWriteOptions once;
  once.replace = false;
  ASSERT_EQ(replace_file(f, "one", once), 0);
  EXPECT_EQ(replace_file(f, "two", once), EEXIST);
  EXPECT_EQ(read(f), "one");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(HostFileTest, StaleTemporaryFilesGoUnderTheLock) {
  const fs::path f = dir_ / "system.reg";
  std::ofstream(dir_ / (temp_prefix_of(f) + "999-1")) << "left by a killed writer";
  std::ofstream(dir_ / ".tnp-other.reg.1-1") << "another file's";
  remove_stale_temps(f);
  EXPECT_FALSE(fs::exists(dir_ / (temp_prefix_of(f) + "999-1")));
  EXPECT_TRUE(fs::exists(dir_ / ".tnp-other.reg.1-1"));
}

TEST_F(HostFileTest, TheLockExcludesOtherProcesses) {
  const fs::path f = dir_ / "hive";
  FileLock lock;
  ASSERT_EQ(lock.lock_beside(f), 0);
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    FileLock other;
    const int e = other.lock_beside(f);
    const char c = e == 0 ? 'y' : 'n';
    (void)!::write(pipefd[1], &c, 1);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  // The child waits on the lock; it gets it once this process lets go.
  ::usleep(100 * 1000);
  pollfd p{pipefd[0], POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "the child got the lock while this process held it";
  lock.unlock();
  char got = 0;
  ASSERT_EQ(::read(pipefd[0], &got, 1), 1);
  EXPECT_EQ(got, 'y');
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace platform
