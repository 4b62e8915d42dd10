#include "platform/bus.h"

#include "platform/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "platform/error.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr char kMagic[4] = {'T', 'N', 'P', 'B'};
constexpr std::size_t kMaxDatagram = 8192;
constexpr std::size_t kHeader = 4 + 4 + 8 + 8 + 2 + 2;  // magic, message, wparam, lparam, two lengths
constexpr const char* kEndpointSuffix = ".bus";

bool fail(std::uint32_t code) {
  set_last_error(code);
  return false;
}

std::string machine_hash() {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::absolute(Machine::current().root()), ec);
  const std::string s = (ec ? Machine::current().root() : root).string();
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// Creates `dir` 0700 when missing; refuses it unless it is ours and closed to others.
bool private_folder(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(win32_from_errno(errno));
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return fail(win32_from_errno(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return fail(kErrorAccessDenied);
  return true;
}

void put(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

std::string random_hex(std::size_t n) {
  static thread_local std::mt19937_64 gen(std::random_device{}() ^
                                          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += kDigits[gen() & 15];
  return s;
}

bool sockaddr_for(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size());
  return true;
}

std::string hex_name(std::string_view name) {
  std::string out;
  char buf[3];
  for (unsigned char c : name) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

}  // namespace

std::optional<fs::path> bus_folder() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    base = fs::path(xdg) / "tarnix-pro";
  } else {
    base = fs::path("/tmp") / ("tarnix-pro-" + std::to_string(::getuid()));
  }
  if (!private_folder(base)) return std::nullopt;
  const fs::path dir = base / machine_hash();
  if (!private_folder(dir)) return std::nullopt;
  return dir;
}

std::uint32_t register_window_message(std::string_view name) {
  if (name.empty() || name.find_first_of("\n\r") != std::string_view::npos) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  auto dir = bus_folder();
  if (!dir) return 0;
  const fs::path table = *dir / "messages";
  const int fd = ::open(table.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    set_last_error(win32_from_errno(errno));
    return 0;
  }
  ::flock(fd, LOCK_EX);
  std::string content;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
  // One line per name: "<number> <name>", numbers handed out in order from 0xC000.
  std::uint32_t next = 0xC000;
  std::uint32_t found = 0;
  const std::string key = fold_case(name);
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    const std::string_view line(content.data() + pos, end - pos);
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::uint32_t id = static_cast<std::uint32_t>(std::strtoul(std::string(line.substr(0, space)).c_str(), nullptr, 16));
      if (id >= next) next = id + 1;
      if (fold_case(line.substr(space + 1)) == key) found = id;
    }
    pos = end + 1;
  }
  if (!found) {
    if (next > 0xFFFF) {
      ::close(fd);
      set_last_error(kErrorNotEnoughMemory);
      return 0;
    }
    char line[32];
    std::snprintf(line, sizeof line, "%04X ", next);
    const std::string entry = (!content.empty() && content.back() != '\n' ? "\n" : "") + std::string(line) + std::string(name) + "\n";
    if (::lseek(fd, 0, SEEK_END) < 0 || ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
      ::close(fd);
      set_last_error(kErrorCantWrite);
      return 0;
    }
    found = next;
  }
  ::close(fd);
  return found;
}

MessageBus::MessageBus(int fd, fs::path path, std::string id) : fd_(fd), path_(std::move(path)), id_(std::move(id)) {}

MessageBus::MessageBus(MessageBus&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)), id_(std::move(o.id_)) { o.fd_ = -1; }

MessageBus& MessageBus::operator=(MessageBus&& o) noexcept {
  if (this != &o) {
    this->~MessageBus();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    id_ = std::move(o.id_);
    o.fd_ = -1;
  }
  return *this;
}

MessageBus::~MessageBus() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  fd_ = -1;
}

std::optional<MessageBus> MessageBus::open() {
  auto dir = bus_folder();
  if (!dir) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    set_last_error(win32_from_errno(errno));
    return std::nullopt;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string id = std::to_string(::getpid()) + "-" + random_hex(12);
    const fs::path path = *dir / (id + kEndpointSuffix);
    sockaddr_un addr;
    if (!sockaddr_for(path, addr)) break;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      ::chmod(path.c_str(), 0600);
      return MessageBus(fd, path, id);
    }
    if (errno != EADDRINUSE) break;
  }
  set_last_error(errno == 0 ? kErrorFilenameExcedRange : win32_from_errno(errno));
  ::close(fd);
  return std::nullopt;
}

bool MessageBus::broadcast(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam, std::string_view text) {
  (void)reg_save_batch();  // who hears of a change reads the registry as the files hold it
  if (text.size() > kMaxDatagram - kHeader - id_.size()) return fail(kErrorInvalidParameter);
  std::string datagram;
  put(datagram, kMagic, 4);
  put(datagram, &message, 4);
  put(datagram, &wparam, 8);
  put(datagram, &lparam, 8);
  const std::uint16_t id_len = static_cast<std::uint16_t>(id_.size());
  const std::uint16_t text_len = static_cast<std::uint16_t>(text.size());
  put(datagram, &id_len, 2);
  put(datagram, &text_len, 2);
  datagram += id_;
  datagram += text;

  const fs::path dir = path_.parent_path();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return fail(win32_from_errno(errno));
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!name.ends_with(kEndpointSuffix)) continue;
    const fs::path target = dir / name;
    sockaddr_un addr;
    if (!sockaddr_for(target, addr)) continue;
    const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Nobody listens there any more: the program ended without closing its endpoint.
    if (sent < 0 && errno == ECONNREFUSED) ::unlink(target.c_str());
  }
  ::closedir(d);
  return true;
}

std::optional<BusMessage> MessageBus::receive(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int wait = timeout_ms < 0 ? -1 : 0;
    if (timeout_ms > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      set_last_error(kErrorWaitTimeout);
      return std::nullopt;
    }
    char buf[kMaxDatagram];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      set_last_error(win32_from_errno(errno));
      return std::nullopt;
    }
    const ucred* cred = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) cred = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    }
    // Only the same user may send, and only well-formed messages count.
    if (!cred || cred->uid != ::getuid() || (msg.msg_flags & MSG_TRUNC)) continue;
    const std::size_t size = static_cast<std::size_t>(n);
    if (size < kHeader || std::memcmp(buf, kMagic, 4) != 0) continue;
    BusMessage m;
    std::uint16_t id_len, text_len;
    std::memcpy(&m.message, buf + 4, 4);
    std::memcpy(&m.wparam, buf + 8, 8);
    std::memcpy(&m.lparam, buf + 16, 8);
    std::memcpy(&id_len, buf + 24, 2);
    std::memcpy(&text_len, buf + 26, 2);
    if (kHeader + id_len + text_len != size) continue;
    m.sender.assign(buf + kHeader, id_len);
    m.text.assign(buf + kHeader + id_len, text_len);
    m.sender_pid = static_cast<std::uint32_t>(cred->pid);
    return m;
  }
}

NamedMutex::NamedMutex(NamedMutex&& o) noexcept : fd_(o.fd_), locked_(o.locked_) {
  o.fd_ = -1;
  o.locked_ = false;
}

NamedMutex& NamedMutex::operator=(NamedMutex&& o) noexcept {
  if (this != &o) {
    this->~NamedMutex();
    fd_ = o.fd_;
    locked_ = o.locked_;
    o.fd_ = -1;
    o.locked_ = false;
  }
  return *this;
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<NamedMutex> NamedMutex::open(std::string_view name, bool* already_existed) {
  if (name.empty() || name.size() > 200) {
    set_last_error(kErrorInvalidParameter);
    return std::nullopt;
  }
  auto dir = bus_folder();
  if (!dir) return std::nullopt;
  const fs::path file = *dir / ("mutex-" + hex_name(name));
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    set_last_error(win32_from_errno(errno));
    return std::nullopt;
  }
  // Holders keep a shared lock on the whole file; a free exclusive lock means nobody held it.
  const bool first = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::flock(fd, LOCK_SH);
  if (already_existed) *already_existed = !first;
  set_last_error(first ? kErrorSuccess : kErrorAlreadyExists);
  return NamedMutex(fd);
}

bool NamedMutex::lock(int timeout_ms) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  if (timeout_ms < 0) {
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
      if (errno != EINTR) return fail(win32_from_errno(errno));
    }
    locked_ = true;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      locked_ = true;
      return true;
    }
    if (errno != EAGAIN && errno != EACCES) return fail(win32_from_errno(errno));
    if (std::chrono::steady_clock::now() >= deadline) return fail(kErrorWaitTimeout);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void NamedMutex::unlock() {
  if (!locked_) return;
  struct flock fl{};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  locked_ = false;
}

}  // namespace platform
