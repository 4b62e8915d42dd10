// The suite installed into a machine of its own, once per test program, and a runner for its
// installed programs as real processes: headless, their boxes answered from a script and logged,
// their program starts logged.
#pragma once

#include "common/tnpTools.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "platform/tests/test_machine.h"
#include "platform/ui/script.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace startup_testing {

namespace fs = std::filesystem;

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::vector<platform::ui::ShownItem> shown;
  std::vector<std::string> starts;  // lines of the process log
};

inline std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class InstalledSuite {
 public:
  InstalledSuite() {
    Use();
    const auto report = platform::install_suite(platform::Machine::current(), TNP_BINARY_DIR "/bin", TNP_SOURCE_DIR);
    if (!report.com_failed.empty()) throw std::runtime_error("registering failed: " + report.com_failed.front());
    base = machine.c() / "Program Files" / "Tarnix Pro";
    bin = base / "bin";
    runtime = machine.root().parent_path() / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
  }
  ~InstalledSuite() {
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
    platform::reg_reset_cache();
  }
  // This process acts in the machine as an installed program does.
  void Use() {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine.root().c_str(), 1);
    platform::Machine::set_current(machine.root());
    tnpResetToolsState();
    platform::reg_reset_cache();
  }

  // Runs an installed program (offscreen, its own environment) and waits up to `seconds`.
  ProgramRun Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& script,
            const std::map<std::string, std::string>& env = {}, int seconds = 60) {
    const fs::path dir = machine.root().parent_path();
    const fs::path script_file = dir / "ui-script.txt", log = dir / "ui-log.txt", starts = dir / "starts.txt";
    {
      std::ofstream s(script_file);
      s << "# answers\n";
      for (const auto& e : script) s << e << "\n";
    }
    fs::remove(log);
    fs::remove(starts);
    std::map<std::string, std::string> vars = {{"QT_QPA_PLATFORM", "offscreen"},
                                               {"TNP_UI_SCRIPT", script_file.string()},
                                               {"TNP_UI_LOG", log.string()},
                                               {"TNP_PROCESS_LOG", starts.string()},
                                               {"TNP_PROCESS_DRY_RUN", "1"},
                                               {"XDG_RUNTIME_DIR", runtime.string()},
                                               {"HOME", dir.string()}};
    for (const auto& [k, v] : env) vars[k] = v;
    int out_pipe[2];
    if (::pipe(out_pipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out_pipe[1], 1);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::close(out_pipe[0]);
      for (const char* v : {"TNP_PROGRAM_DIR", "TNP_MACHINE", "TNP_TEST", "TNP_DEBUG_STDERR"}) ::unsetenv(v);
      for (const auto& [k, v] : vars) {
        if (v.empty()) ::unsetenv(k.c_str());
        else ::setenv(k.c_str(), v.c_str(), 1);
      }
      const std::string path = (bin / program).string();
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    ProgramRun r;
    char buf[4096];
    ssize_t n;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    for (;;) {
      while ((n = ::read(out_pipe[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << program << " did not end within " << seconds << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    while ((n = ::read(out_pipe[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(out_pipe[0]);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const auto& line : Lines(log))
      if (auto item = platform::ui::parse_log_line(line)) r.shown.push_back(*item);
    r.starts = Lines(starts);
    return r;
  }

  // Sets (or with an empty value removes) a line of the installed cfg\system.cfg.
  void SetCfg(const std::string& key, const std::string& value) {
    const fs::path cfg = base / "cfg" / "system.cfg";
    std::string text = platform::testing::TempMachine::read(cfg), out;
    std::size_t pos = 0;
    bool done = false;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (line.starts_with(key + "=")) {
        done = true;
        if (value.empty()) continue;
        line = key + "=" + value + (line.ends_with("\r") ? "\r" : "");
      }
      out += line + "\n";
    }
    if (!done) out += key + "=" + value + "\r\n";
    platform::testing::TempMachine::write(cfg, out);
    tnpResetToolsState();
  }

  platform::testing::TempMachine machine;
  fs::path base, bin, runtime;
};

}  // namespace startup_testing
