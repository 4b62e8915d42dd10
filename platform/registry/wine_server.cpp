#include "platform/registry/wine_server.h"

#include "platform/machine.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace platform::registry_detail {
namespace {

namespace fs = std::filesystem;

// Does a server answer on the socket of `folder`? Only a folder of the user counts, as Wine
// itself refuses any other.
bool socket_answers(const fs::path& folder) {
  struct stat dst;
  if (::lstat(folder.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode) || dst.st_uid != ::getuid()) return false;
  const std::string path = (folder / "socket").string();
  struct stat sst;
  if (::lstat(path.c_str(), &sst) != 0 || !S_ISSOCK(sst.st_mode)) return false;
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return up;
}

// The folder that Debian's Wine records in the prefix's file "wineserver": a name
// "wine-XXXXXX" in the temporary folder. Anything else in the file is not Wine's.
std::vector<fs::path> debian_folders(const fs::path& root) {
  std::ifstream in(root / "wineserver", std::ios::binary);
  std::string name;
  if (!in || !std::getline(in, name)) return {};
  while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == '\0')) name.pop_back();
  if (name.size() != 11 || !name.starts_with("wine-")) return {};
  for (char c : name.substr(5)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  }
  std::vector<fs::path> folders;
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') folders.push_back(fs::path(tmp) / name);
  if (folders.empty() || folders.front() != fs::path("/tmp") / name) folders.push_back(fs::path("/tmp") / name);
  return folders;
}

// A wineserver process works in its server folder; its name gives the machine folder's device
// and inode, whichever layout it lies in.
bool server_process_of(const std::string& server_name) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  char link[4096];
  while (const dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    const ssize_t n = ::readlink((base + "/cwd").c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = '\0';
    const char* last = std::strrchr(link, '/');
    if (!last || server_name != last + 1) continue;
    std::ifstream comm(base + "/comm");
    std::string command;
    if (std::getline(comm, command) && command.starts_with("wineserver")) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace

std::string wine_server_folder_name(const std::filesystem::path& root) {
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return buf;
}

bool wine_server_running(const std::filesystem::path& root) {
  const std::string name = wine_server_folder_name(root);
  if (name.empty()) return false;
  // Upstream Wine: /tmp/.wine-<uid>/server-<dev>-<inode>/.
  if (socket_answers(fs::path("/tmp/.wine-" + std::to_string(::getuid())) / name)) return true;
  for (const fs::path& folder : debian_folders(root)) {
    if (socket_answers(folder / name)) return true;
  }
  // The look through the processes (about a millisecond) only where Wine has set the folder up.
  std::error_code ec;
  if (!fs::exists(root / ".update-timestamp", ec) && !fs::exists(root / "wineserver", ec)) return false;
  return server_process_of(name);
}

std::string wine_server_running_text() {
  return "Wine is running on this machine and would overwrite the change; close its programs "
         "(wineserver -k) and try again";
}

}  // namespace platform::registry_detail

namespace platform {

bool wine_server_running_on_machine() {
  return registry_detail::wine_server_running(Machine::current().root());
}

}  // namespace platform
