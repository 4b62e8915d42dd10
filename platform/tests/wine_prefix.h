// The real Wine prefix of a test run. CTest makes it once per run with `wineboot -i`
// (tools/wine-prefix.sh, the fixture tnp_wine_prefix) at <build>/wine-prefix/prefix
// (TNP_WINE_PREFIX names another folder than <build>/wine-prefix); tests copy
// what they need from it and never change it. Where Wine is missing there is none, and the tests
// that need it skip, saying why:
//   TNP_NEED_WINE_PREFIX();
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform::testing {

// The folder that tools/wine-prefix.sh makes: the prefix in "prefix", or why there is none in "why".
inline std::filesystem::path wine_prefix_place() {
  const char* p = std::getenv("TNP_WINE_PREFIX");
  return p && *p ? std::filesystem::path(p) : std::filesystem::path(TNP_BINARY_DIR) / "wine-prefix";
}

// The run's prefix; empty when there is none (see wine_prefix_missing).
inline std::filesystem::path wine_prefix() {
  std::error_code ec;
  const std::filesystem::path p = wine_prefix_place() / "prefix";
  return std::filesystem::exists(p / "system.reg", ec) ? p : std::filesystem::path();
}

// Why this run has no Wine prefix; "" when it has one.
inline std::string wine_prefix_missing() {
  if (!wine_prefix().empty()) return {};
  const std::filesystem::path p = wine_prefix_place();
  std::ifstream why(p / "why");
  std::string text;
  std::getline(why, text);
  return "no Wine prefix at " + p.string() + ": " +
         (text.empty() ? "CTest makes one with wineboot (the fixture tnp_wine_prefix) for the tests that need it" : text);
}

#define TNP_NEED_WINE_PREFIX()                                                                     \
  do {                                                                                             \
    if (const std::string tnp_why = ::platform::testing::wine_prefix_missing(); !tnp_why.empty()) \
      GTEST_SKIP() << tnp_why;                                                                     \
  } while (0)

// The prefix's user: Wine names the profile folder after the account that made the prefix.
inline std::string wine_prefix_user() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(wine_prefix() / "drive_c" / "users", ec)) {
    const std::string name = e.path().filename().string();
    if (name != "Public" && e.is_directory()) return name;
  }
  return {};
}

// Copies the prefix's registry files (system.reg, user.reg, userdef.reg) into `root`.
inline void copy_wine_registry(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  for (const char* f : {"system.reg", "user.reg", "userdef.reg"}) {
    fs::copy_file(wine_prefix() / f, root / f, fs::copy_options::overwrite_existing);
    fs::permissions(root / f, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// A whole copy of the run's prefix in a temporary folder of this user, which Wine runs in as it
// runs in the original. Wine's large system folders are hard links (Wine only reads them); the
// registry files and everything else are copies. The copy's server is stopped and the folder
// removed at the end.
class WineMachine {
 public:
  WineMachine() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tnp-wine-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    base_ = tmpl;
    root_ = base_ / "prefix";
    copy(wine_prefix(), root_);
  }
  ~WineMachine() {
    (void)wine("wineserver -k; wineserver -w");
    // Debian's Wine leaves the (empty) folder it named in the prefix's file "wineserver".
    std::string name = read(root_ / "wineserver");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
    std::error_code ec;
    struct stat st;
    if (name.starts_with("wine-") && name.find('/') == std::string::npos && ::stat(root_.c_str(), &st) == 0) {
      char server[64];
      std::snprintf(server, sizeof server, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                    static_cast<unsigned long long>(st.st_ino));
      std::vector<std::filesystem::path> folders{std::filesystem::path("/tmp") / name};
      if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) folders.push_back(std::filesystem::path(tmp) / name);
      for (const auto& f : folders) {
        std::filesystem::remove_all(f / server, ec);
        std::filesystem::remove(f, ec);  // only when empty
      }
    }
    std::filesystem::remove_all(base_, ec);
  }
  WineMachine(const WineMachine&) = delete;
  WineMachine& operator=(const WineMachine&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path c() const { return root_ / "drive_c"; }

  // Runs a shell command with WINEPREFIX set to this machine and Wine kept quiet and without a
  // display; its output (standard error included) and exit code.
  [[nodiscard]] std::pair<std::string, int> wine(const std::string& command) const {
    const std::string line = "cd / && WINEPREFIX='" + root_.string() +
                             "' DISPLAY= WAYLAND_DISPLAY= WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " + command +
                             " 2>&1";
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) return {"popen failed", -1};
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
  // Waits until the machine's Wine server has ended (it writes the registry files then).
  void wait_for_server() const { (void)wine("wineserver -w"); }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  static void copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directory(to);
    for (const auto& e : fs::directory_iterator(from)) {
      const fs::path target = to / e.path().filename();
      const std::string name = e.path().filename().string();
      const bool big = from.filename() == "windows" && (name == "system32" || name == "syswow64" || name == "winsxs");
      std::error_code ec;
      // Debian's Wine names its server folder in "wineserver"; the copy gets a folder of its own.
      if (from == wine_prefix() && name == "wineserver") continue;
      if (e.is_symlink()) {
        fs::copy_symlink(e.path(), target);
      } else if (e.is_directory()) {
        if (big) {
          fs::copy(e.path(), target, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
          if (ec) fs::copy(e.path(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        } else {
          copy(e.path(), target);
        }
      } else {
        fs::copy_file(e.path(), target);
      }
    }
  }

  std::filesystem::path base_;
  std::filesystem::path root_;
};

}  // namespace platform::testing
