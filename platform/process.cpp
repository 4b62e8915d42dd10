#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/registry/registry.h"
#include "platform/system.h"
#include "platform/text.h"

extern char** environ;

namespace platform {
namespace fs = std::filesystem;
namespace {

std::string log_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

void log_start(std::string_view kind, std::string_view target, const std::vector<std::string>& args) {
  const char* file = std::getenv("TNP_PROCESS_LOG");
  if (!file || !*file) return;
  std::string line = std::string(kind) + "\t" + log_escape(target);
  for (const auto& a : args) line += "\t" + log_escape(a);
  line += "\n";
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

bool dry_run() {
  const char* e = std::getenv("TNP_PROCESS_DRY_RUN");
  return e && std::string_view(e) == "1";
}

// posix_spawn with a search of PATH for names without "/"; errno-style result.
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
          const std::optional<fs::path>& cwd, pid_t& pid) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_storage;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    bool replaced = false;
    for (const auto& x : extra_env) {
      if (entry.substr(0, entry.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1)) replaced = true;
    }
    if (!replaced) env_storage.emplace_back(entry);
  }
  for (const auto& x : extra_env) env_storage.push_back(x);
  std::vector<char*> env;
  for (auto& e : env_storage) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());
  const int rc = argv[0].find('/') == std::string::npos
                     ? ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data())
                     : ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

std::optional<fs::path> working_folder() {
  const std::uint32_t saved = last_error();
  auto host = to_host(current_directory());
  set_last_error(saved);
  std::error_code ec;
  if (host && fs::is_directory(*host, ec)) return host;
  return std::nullopt;
}

std::optional<std::string> read_head(const fs::path& file, std::size_t n) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string head(n, '\0');
  const ssize_t got = ::read(fd, head.data(), n);
  ::close(fd);
  if (got < 0) return std::nullopt;
  head.resize(static_cast<std::size_t>(got));
  return head;
}

bool wine_installed() {
  const char* path = std::getenv("PATH");
  std::string_view p = path ? path : "/usr/bin:/bin";
  while (!p.empty()) {
    const std::size_t colon = p.find(':');
    const std::string dir(p.substr(0, colon));
    if (!dir.empty() && ::access((fs::path(dir) / "wine").c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    p.remove_prefix(colon + 1);
  }
  return false;
}

// The Windows program: the exact file, else "name" for "name.exe".
std::optional<HostPath> find_program(std::string_view program) {
  auto r = resolve(program);
  if (!r) return std::nullopt;
  if (!r->exists && r->windows.size() > 4 && iequals(std::string_view(r->windows).substr(r->windows.size() - 4), ".exe")) {
    auto bare = resolve(std::string_view(r->windows).substr(0, r->windows.size() - 4));
    if (bare && bare->exists) return bare;
  }
  if (!r->exists) {
    set_last_error(r->parent_exists ? kErrorFileNotFound : kErrorPathNotFound);
    return std::nullopt;
  }
  return r;
}

std::optional<Process> launch(std::string_view kind, std::string_view target, std::vector<std::string> argv,
                              const std::vector<std::string>& logged_args, const std::vector<std::string>& extra_env,
                              std::uint32_t missing_code) {
  log_start(kind, target, logged_args);
  if (dry_run()) return Process(-1);
  (void)reg_save_batch();  // the program (Wine above all) reads the registry as the files hold it
  pid_t pid = -1;
  const int rc = spawn(argv, extra_env, working_folder(), pid);
  if (rc != 0) {
    set_last_error(rc == ENOENT ? missing_code : win32_from_errno(rc));
    return std::nullopt;
  }
  return Process(pid);
}

std::optional<Process> open_with_opener(std::string_view target, const std::string& host_argument) {
  const char* opener = std::getenv("TNP_OPENER");
  const std::string program = opener && *opener ? opener : "xdg-open";
  return launch("open", target, {program, host_argument}, {}, {}, kErrorNoAssociation);
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < s.size()) {
      const char c = s[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t n = 0;
        while (i < s.size() && s[i] == '\\') {
          ++n;
          ++i;
        }
        if (i < s.size() && s[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out.push_back(std::move(arg));
  }
  return out;
}

std::string join_command_line(const std::vector<std::string>& arguments) {
  std::string out;
  for (const auto& a : arguments) {
    if (!out.empty()) out += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      out += a;
      continue;
    }
    out += '"';
    std::size_t backslashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') out.append(backslashes * 2 + 1, '\\');
      else out.append(backslashes, '\\');
      backslashes = 0;
      out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
  }
  return out;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    this->~Process();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

Process::~Process() {
  if (pid_ > 0) {
    const pid_t pid = pid_;
    std::thread([pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

std::optional<int> Process::wait() {
  if (pid_ <= 0) {
    set_last_error(kErrorInvalidHandle);
    return std::nullopt;
  }
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  if (r < 0) {
    set_last_error(win32_from_errno(errno));
    return std::nullopt;
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

bool is_address(std::string_view text) {
  if (text.size() >= 4 && iequals(text.substr(0, 4), "www.")) return true;
  std::size_t i = 0;
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' ||
                             text[i] == '.')) {
    ++i;
  }
  // "C:" is a drive, not a scheme.
  return i >= 2 && i < text.size() && text[i] == ':';
}

std::optional<Process> start_program(std::string_view program, const std::vector<std::string>& arguments) {
  auto found = find_program(program);
  if (!found) return std::nullopt;
  struct stat st;
  if (::stat(found->host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_last_error(kErrorAccessDenied);
    return std::nullopt;
  }
  const auto head = read_head(found->host, 2).value_or("");
  if (head == "MZ") {
    const Machine& machine = Machine::current();
    if (!machine.made_by_wine() || !wine_installed()) {
      set_last_error(kErrorBadExeFormat);
      return std::nullopt;
    }
    std::vector<std::string> argv{"wine", found->host.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return launch("wine", found->windows, argv, arguments, {"WINEPREFIX=" + machine.root().string()}, kErrorBadExeFormat);
  }
  if (::access(found->host.c_str(), X_OK) != 0) {
    set_last_error(kErrorBadExeFormat);
    return std::nullopt;
  }
  std::vector<std::string> argv{found->host.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return launch("program", found->windows, argv, arguments, {}, kErrorFileNotFound);
}

std::optional<Process> start_wine_program(std::string_view program, const std::vector<std::string>& arguments) {
  const Machine& machine = Machine::current();
  if (!machine.made_by_wine() || !wine_installed()) {
    set_last_error(kErrorBadExeFormat);
    return std::nullopt;
  }
  std::vector<std::string> argv{"wine", std::string(program)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return launch("wine", program, argv, arguments, {"WINEPREFIX=" + machine.root().string()}, kErrorBadExeFormat);
}

bool wine_on_path() { return wine_installed(); }

bool shell_open(std::string_view file, std::string_view parameters) {
  if (file.empty()) {
    set_last_error(kErrorFileNotFound);
    return false;
  }
  if (is_address(file)) return open_with_opener(file, std::string(file)).has_value();

  std::optional<HostPath> found;
  if (file.find_first_of("\\/:") == std::string_view::npos) {
    std::vector<std::string> folders;
    if (const std::string self = program_file(); !self.empty()) folders.push_back(folder_part(self));
    folders.push_back(current_directory());
    folders.push_back(system_directory());
    folders.push_back(windows_directory());
    for (const auto& folder : folders) {
      found = find_program(join_path(folder, file));
      if (found) break;
    }
    if (!found) {
      set_last_error(kErrorFileNotFound);
      return false;
    }
  } else {
    found = find_program(file);
    if (!found) return false;
  }
  struct stat st;
  if (::stat(found->host.c_str(), &st) != 0) {
    set_last_error(win32_from_errno(errno));
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    const auto head = read_head(found->host, 4).value_or("");
    const bool program = head.starts_with("MZ") || (::access(found->host.c_str(), X_OK) == 0 &&
                                                    (head == "\x7f" "ELF" || head.starts_with("#!")));
    if (program) return start_program(found->windows, split_command_line(parameters)).has_value();
  }
  return open_with_opener(found->windows, found->host.string()).has_value();
}

}  // namespace platform
