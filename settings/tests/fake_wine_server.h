// Wine's server listening for a prefix (/tmp/.wine-<uid>/server-<dev>-<inode>/socket): while it
// runs, the registry refuses writes to the machine's hives.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace settings_testing {

class FakeWineServer {
 public:
  explicit FakeWineServer(const std::filesystem::path& prefix) {
    struct stat st {};
    ::stat(prefix.c_str(), &st);
    char dir[128];
    std::snprintf(dir, sizeof dir, "/tmp/.wine-%u/server-%llx-%llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    dir_ = dir;
    std::filesystem::create_directories(dir_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (dir_ / "socket").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  ~FakeWineServer() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FakeWineServer(const FakeWineServer&) = delete;
  FakeWineServer& operator=(const FakeWineServer&) = delete;

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
};

}  // namespace settings_testing
