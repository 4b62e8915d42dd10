// Messages between the suite's programs on one machine: registered message names, broadcasts to
// every program (the sender included) and named mutexes.
//
// Each program's bus endpoint is a Unix datagram socket in the machine's bus folder:
// $XDG_RUNTIME_DIR/tarnix-pro/<hash of the machine's path>/, or without $XDG_RUNTIME_DIR
// /tmp/tarnix-pro-<uid>/<hash>/, created 0700 and refused unless the user owns it and nobody
// else may enter it. A datagram counts only when the kernel vouches that its sender runs as the
// same user. A named mutex is a lock file in the same folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint32_t kWmWinIniChange = 0x001A;  // WM_WININICHANGE (WM_SETTINGCHANGE)

// The bus folder of the current machine, created when missing; empty optional with the last
// error 5 when it exists but is not safe (another owner, or open to others).
[[nodiscard]] std::optional<std::filesystem::path> bus_folder();

// RegisterWindowMessage: the same name (case ignored) gives the same number, 0xC000-0xFFFF, in
// every program of the machine; 0 with the last error on failure.
[[nodiscard]] std::uint32_t register_window_message(std::string_view name);

struct BusMessage {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  std::string text;       // WM_WININICHANGE's section name, for example
  std::string sender;     // the sender's endpoint id
  std::uint32_t sender_pid = 0;
};

class MessageBus {
 public:
  // Opens this program's endpoint; empty optional with the last error on failure.
  [[nodiscard]] static std::optional<MessageBus> open();
  MessageBus(MessageBus&& other) noexcept;
  MessageBus& operator=(MessageBus&& other) noexcept;
  MessageBus(const MessageBus&) = delete;
  MessageBus& operator=(const MessageBus&) = delete;
  ~MessageBus();

  // Unique per endpoint; a program tells its own broadcasts by it.
  [[nodiscard]] const std::string& id() const { return id_; }
  // The socket to watch for arrivals (a Qt socket notifier, poll).
  [[nodiscard]] int fd() const { return fd_; }

  // Posts to every endpoint of the machine, this one included, without waiting. Endpoints of
  // programs that ended are removed. False with the last error when the folder cannot be read.
  [[nodiscard]] bool broadcast(std::uint32_t message, std::uint64_t wparam = 0, std::int64_t lparam = 0,
                               std::string_view text = {});
  // The next message, waiting up to `timeout_ms` (0: only what is there, -1: for ever).
  // Datagrams that are malformed or come from another user are dropped.
  [[nodiscard]] std::optional<BusMessage> receive(int timeout_ms);

 private:
  MessageBus(int fd, std::filesystem::path path, std::string id);
  int fd_ = -1;
  std::filesystem::path path_;
  std::string id_;
};

// CreateMutex/OpenMutex by name between the suite's processes. The mutex exists while any
// process holds it open.
class NamedMutex {
 public:
  // `already_existed` tells whether another process held it open (ERROR_ALREADY_EXISTS).
  [[nodiscard]] static std::optional<NamedMutex> open(std::string_view name, bool* already_existed = nullptr);
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  // WaitForSingleObject / ReleaseMutex; `timeout_ms` -1 waits for ever. False on time-out (258).
  [[nodiscard]] bool lock(int timeout_ms = -1);
  void unlock();

 private:
  explicit NamedMutex(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace platform
