#include "platform/registry/wine_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform::registry_detail {

bool wine_server_running(const std::filesystem::path& root) {
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) return false;
  char buf[100];
  std::snprintf(buf, sizeof buf, "/tmp/.wine-%u/server-%llx-%llx/socket", static_cast<unsigned>(::getuid()),
                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  struct stat sst;
  if (::stat(buf, &sst) != 0 || !S_ISSOCK(sst.st_mode)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, buf, std::strlen(buf) + 1);
  const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return up;
}

}  // namespace platform::registry_detail
