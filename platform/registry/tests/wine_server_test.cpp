// Wine's server in Debian's layout: the prefix's file "wineserver" names a folder "wine-XXXXXX" in
// the temporary folder, which holds server-<dev>-<inode>/socket. (Upstream's /tmp/.wine-<uid>/
// is in processes_test.cpp; a real server of either layout in engine/tests/WinePrefix_test.cpp.)
#include "platform/registry/registry.h"
#include "platform/registry/wine_server.h"
#include "test_machine.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::TestMachine;

// A socket that listens in `folder`/socket, as the server's does; removed at the end.
class Listener {
 public:
  explicit Listener(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (folder_ / "socket").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    fs::remove_all(folder_.parent_path(), ec);
  }

 private:
  fs::path folder_;
  int fd_ = -1;
};

RegError write_one() {
  RegKey k;
  return reg_create_key(HKEY_CURRENT_USER, "Software\\Tnp", kKeyAllAccess, k);
}

TEST(WineServer, DebiansLayoutBlocksWrites) {
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved = old_tmpdir ? old_tmpdir : "";
  struct Case {
    const char* name;
    const char* file;  // the prefix's file "wineserver"
    bool own_tmpdir;   // the folder lies in $TMPDIR, not /tmp
    bool blocks;
  } cases[] = {
      {"in /tmp", "wine-Tn0Pq1", false, true},
      {"in TMPDIR", "wine-Tn0Pq2\n", true, true},
      {"a path, not Wine's name", "../../etc/x", false, false},
      {"a longer name", "wine-Tn0Pq3x", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m;
    m.write("user.reg", "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n");
    m.write("wineserver", c.file);
    const fs::path tmp = c.own_tmpdir ? m.root() / "tmp" : fs::path("/tmp");
    if (c.own_tmpdir) setenv("TMPDIR", tmp.c_str(), 1);
    std::string name = c.file;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    {
      Listener server(tmp / fs::path(name).filename() / registry_detail::wine_server_folder_name(m.root()));
      const std::string before = m.read("user.reg");
      if (c.blocks) {
        EXPECT_EQ(write_one(), kErrorSharingViolation);
        EXPECT_NE(reg_error_detail().find("wineserver -k"), std::string::npos) << reg_error_detail();
        EXPECT_EQ(m.read("user.reg"), before);
      } else {
        EXPECT_EQ(write_one(), kErrorSuccess);
      }
    }
    if (saved.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_EQ(write_one(), kErrorSuccess) << "no server, no refusal";
  }
}

// Wine uses only a server folder of the user; so does the check.
TEST(WineServer, AFolderOfAnotherUserDoesNotCount) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  TestMachine m;
  m.write("user.reg", "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n");
  m.write("wineserver", "wine-Tn0Pq4");
  const fs::path folder = fs::path("/tmp/wine-Tn0Pq4") / registry_detail::wine_server_folder_name(m.root());
  Listener server(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EQ(write_one(), kErrorSuccess);
}

}  // namespace
}  // namespace platform
