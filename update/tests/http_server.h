// The tests' web server (http_server.py) as a child process on 127.0.0.1, serving a folder.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace update_testing {

class HttpServer {
 public:
  // Serves `root`; every request line is appended to `log` when given.
  explicit HttpServer(const std::filesystem::path& root, const std::filesystem::path& log = {}) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = TNP_SOURCE_DIR "/update/tests/http_server.py";
    std::string program = "python3", path = script, root_text = root.string(), log_text = log.string();
    char* argv[] = {program.data(), path.data(), root_text.data(), log.empty() ? nullptr : log_text.data(), nullptr};
    const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      throw std::runtime_error("python3 cannot be started");
    }
    FILE* in = ::fdopen(out[0], "r");
    char line[32] = {};
    if (!std::fgets(line, sizeof line, in)) {
      std::fclose(in);
      throw std::runtime_error("the test server did not start");
    }
    std::fclose(in);
    port_ = std::stoi(line);
  }
  ~HttpServer() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace update_testing
