// The suite on a real Wine prefix (made by wineboot for the test run, copied for each test): the
// install, an apply through the installed servers seen by Wine's own tools, Wine's running server
// refusing every write, and the Windows versions that winecfg sets.
#include "common/TarnixOSVersion.h"
#include "common/tnpTools.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "platform/registry/wine_server.h"
#include "platform/tests/wine_prefix.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"
#include "typelib/ScriptControl.h"
#include "typelib/tnpEngine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::com::Variant;
using platform::testing::WineMachine;

const std::string kScriptControlKey = "[Software\\\\Classes\\\\CLSID\\\\{0E59F1D5-1FBE-11D0-8FF2-00A0D10038BC}";
const std::string kScriptInterfaceKey = "[Software\\\\Classes\\\\Interface\\\\{0E59F1D3-1FBE-11D0-8FF2-00A0D10038BC}";
const std::string kAdvanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// The key blocks of a Wine registry file by key line (without its time stamp): the lines after it.
std::map<std::string, std::string> blocks(const std::string& text) {
  std::map<std::string, std::string> out;
  std::string key;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.starts_with("[")) {
      key = line.substr(0, line.find(']') + 1);
      out[key];
    } else if (!key.empty()) {
      out[key] += line + "\n";
    }
  }
  return out;
}

// A key block without its "#time=" line.
std::string without_time(const std::string& body) {
  if (!body.starts_with("#time=")) return body;
  const std::size_t end = body.find('\n');
  return end == std::string::npos ? std::string() : body.substr(end + 1);
}

// The blocks whose key line starts with `prefix`, joined.
std::string blocks_under(const std::string& text, const std::string& prefix) {
  std::string out;
  for (const auto& [k, v] : blocks(text))
    if (k.starts_with(prefix)) out += k + "\n" + v;
  return out;
}

std::string run(const std::string& command) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  return out + "\n[exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "]";
}

class WinePrefixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TNP_NEED_WINE_PREFIX();
    wine_ = std::make_unique<WineMachine>();
    bin_ = wine_->c() / "Program Files" / "Tarnix Pro" / "bin";
  }
  void TearDown() override {
    platform::ui::clear_script();
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
  }

  std::string Install() {
    return run(std::string(TNP_BINARY_DIR) + "/bin/tnp-machine install --machine '" + wine_->root().string() +
               "' --from " + TNP_BINARY_DIR + "/bin --data " + TNP_SOURCE_DIR);
  }
  // This test program as a program of the installed suite on the prefix.
  void UseInstalledSuite() {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", wine_->root().c_str(), 1);
    tnpResetToolsState();
    platform::reg_reset_cache();
    platform::ui::Localizer::instance().reset();
    platform::ui::set_script({});
    platform::ui::clear_shown();
  }

  std::unique_ptr<WineMachine> wine_;
  fs::path bin_;
};

TEST_F(WinePrefixTest, InstallKeepsWinesScriptControlAndTheWindowStarts) {
  const std::string before = WineMachine::read(wine_->root() / "system.reg");
  const std::string out = Install();
  ASSERT_NE(out.find("[exit 0]"), std::string::npos) << out;
  // The Script Control is Wine's here; our library is named with the class that kept it apart.
  EXPECT_NE(out.find("libtnpScriptControl.so: the class ScriptControl {0E59F1D5-1FBE-11D0-8FF2-00A0D10038BC} is "
                     "registered by another program: C:\\windows\\system32\\msscript.ocx"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("libtnpEngine.so"), std::string::npos) << out;
  const std::string after = WineMachine::read(wine_->root() / "system.reg");
  EXPECT_EQ(blocks_under(after, kScriptControlKey), blocks_under(before, kScriptControlKey));
  EXPECT_EQ(blocks_under(after, kScriptInterfaceKey), blocks_under(before, kScriptInterfaceKey));
  // Every key Wine wrote keeps its values, byte for byte; only the last-write times of the keys
  // that got a new subkey (CLSID, Interface, TypeLib) move on, as on Windows.
  const auto old_blocks = blocks(before), new_blocks = blocks(after);
  for (const auto& [key, body] : old_blocks) {
    auto it = new_blocks.find(key);
    ASSERT_NE(it, new_blocks.end()) << key;
    EXPECT_EQ(without_time(it->second), without_time(body)) << key;
  }

  // The programs get our Script Control all the same, the launcher's two checks included.
  UseInstalledSuite();
  {
    auto c = ScriptControl::CoScriptControl::Create();
    EXPECT_EQ(c->Language(), "");
    c->set_Language("VBScript");
    c->Reset();
    c->set_Language("VBScript");
    EXPECT_EQ(c->Language(), "VBScript");
  }

  // The installed main window starts offscreen and fills its tree: it reads every plugin's
  // header and keeps them in its header cache; it shows no error.
  const fs::path log = wine_->root().parent_path() / "ui.log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Its own process group, output to a file: nothing it starts outlives the test or holds
    // the test's output open. Programs it would start (the tip window) are only recorded.
    ::setpgid(0, 0);
    const std::string out = (wine_->root().parent_path() / "ui.out").string();
    if (std::FILE* f = std::freopen(out.c_str(), "w", stdout)) ::dup2(::fileno(f), 2);
    std::freopen("/dev/null", "r", stdin);
    ::setenv("TNP_PROCESS_DRY_RUN", "1", 1);
    ::setenv("TNP_PROCESS_LOG", (wine_->root().parent_path() / "starts.log").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TNP_UI_LOG", log.c_str(), 1);
    ::unsetenv("TNP_PROGRAM_DIR");
    ::unsetenv("TNP_MACHINE");
    const std::string program = (bin_ / "tnpUI").string();
    ::execl(program.c_str(), program.c_str(), "/DO_START", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  fs::path cache;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 300 && cache.empty() && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(wine_->c() / "users", ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().filename() == "tnpPlugins.cache") cache = it->path();
    }
  }
  if (!ended) {
    ::kill(-pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_FALSE(ended) << "tnpUI ended by itself; what it showed:\n" << WineMachine::read(log);
  ASSERT_FALSE(cache.empty()) << "no header cache; what it showed:\n" << WineMachine::read(log);
  EXPECT_NE(WineMachine::read(cache).find("explorer-hidden-files.tnp"), std::string::npos);
  EXPECT_EQ(WineMachine::read(log), "") << "tnpUI showed a box";
}

TEST_F(WinePrefixTest, ApplySeenByWineAndRefusedWhileWineRuns) {
  ASSERT_NE(Install().find("[exit 0]"), std::string::npos);
  wine_->wait_for_server();
  UseInstalledSuite();
  const std::string plugin = "C:\\Program Files\\Tarnix Pro\\plugins\\explorer-hidden-files.tnp";
  const fs::path user_reg = wine_->root() / "user.reg";
  std::string before;
  {
    auto p = tnpEngine::CoPlugin::Create();
    p->Load(plugin);
    ASSERT_TRUE(p->Exec(tnpEngine::pexecInit, Variant(), Variant()));
    // The suite's own settings have their defaults by now; the apply changes one key.
    before = WineMachine::read(user_reg);
    p->SetUIElement(1, Variant::from_bool(true));
    ASSERT_TRUE(p->Exec(tnpEngine::pexecApply, Variant::from_i4(0), Variant::from_i4(0)));
    EXPECT_FALSE(p->Error());
  }
  // The hive differs only in the changed key.
  const std::string after = WineMachine::read(user_reg);
  auto a = blocks(before), b = blocks(after);
  std::string changed = "[";
  for (char ch : kAdvanced) changed += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  changed += "]";
  EXPECT_NE(b[changed].find("\"Hidden\"=dword:00000001"), std::string::npos) << b[changed];
  a.erase(changed);
  b.erase(changed);
  for (const auto& [key, body] : b) {
    auto it = a.find(key);
    EXPECT_TRUE(it != a.end() && it->second == body) << key << " changed:\n" << body;
  }
  for (const auto& [key, body] : a) EXPECT_TRUE(b.count(key)) << key << " is gone";

  // Wine's own tools read the change, and Wine still runs.
  auto [query, rc] = wine_->wine("wine reg query 'HKCU\\" + kAdvanced + "' /v Hidden");
  EXPECT_EQ(rc, 0) << query;
  EXPECT_NE(query.find("Hidden"), std::string::npos) << query;
  EXPECT_NE(query.find("0x1"), std::string::npos) << query;
  auto [ver, rc2] = wine_->wine("wine cmd /c ver");
  EXPECT_EQ(rc2, 0) << ver;
  EXPECT_NE(ver.find("Windows"), std::string::npos) << ver;
  wine_->wait_for_server();

  // With Wine's server running the apply is refused, saying why, and user.reg keeps every byte.
  auto [started, rc3] = wine_->wine("wineserver -p >/dev/null 2>&1 </dev/null");
  ASSERT_EQ(rc3, 0) << started;
  const std::string held = WineMachine::read(user_reg);
  {
    auto p = tnpEngine::CoPlugin::Create();
    p->Load(plugin);
    ASSERT_TRUE(p->Exec(tnpEngine::pexecInit, Variant(), Variant()));
    p->SetUIElement(1, Variant::from_bool(false));
    // The plugin's error text, which the main window shows in its error box, says why.
    std::string text;
    try {
      (void)p->Exec(tnpEngine::pexecApply, Variant::from_i4(0), Variant::from_i4(0));
    } catch (const std::exception& e) {
      text = e.what();
    }
    EXPECT_NE(text.find("could not be written to the registry path"), std::string::npos) << text;
    EXPECT_NE(text.find("Wine is running on this machine"), std::string::npos) << text;
    EXPECT_NE(text.find("wineserver -k"), std::string::npos) << text;
  }
  EXPECT_EQ(WineMachine::read(user_reg), held);
  // tnp-machine refuses to install and says why, before it changes anything.
  const std::string system_held = WineMachine::read(wine_->root() / "system.reg");
  const std::string refused = Install();
  EXPECT_NE(refused.find("[exit 1]"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Wine is running on this machine"), std::string::npos) << refused;
  EXPECT_EQ(WineMachine::read(wine_->root() / "system.reg"), system_held);

  // The server is found by its process as well, when its socket is gone.
  platform::RegKey key;
  ASSERT_EQ(platform::reg_open_key(platform::HKEY_CURRENT_USER, kAdvanced, platform::kKeyAllAccess, key),
            platform::kErrorSuccess);
  EXPECT_EQ(platform::reg_set_value(key, "Hidden", platform::RegValue::from_dword(2)), platform::kErrorSharingViolation);
  {
    // The server folder of either layout: /tmp/.wine-<uid>/, or the one that Debian's Wine names
    // in the prefix's file "wineserver", in $TMPDIR or /tmp.
    const std::string server = platform::registry_detail::wine_server_folder_name(wine_->root());
    std::vector<fs::path> folders{fs::path("/tmp/.wine-" + std::to_string(::getuid()))};
    std::string debian = WineMachine::read(wine_->root() / "wineserver");
    while (!debian.empty() && (debian.back() == '\n' || debian.back() == '\0')) debian.pop_back();
    if (!debian.empty()) {
      if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) folders.push_back(fs::path(tmp) / debian);
      folders.push_back(fs::path("/tmp") / debian);
    }
    int removed = 0;
    for (const fs::path& f : folders) {
      std::error_code ec;
      if (fs::remove(f / server / "socket", ec)) ++removed;
    }
    ASSERT_EQ(removed, 1) << "no socket of the server found";
  }
  EXPECT_EQ(platform::reg_set_value(key, "Hidden", platform::RegValue::from_dword(2)), platform::kErrorSharingViolation);
  EXPECT_EQ(WineMachine::read(user_reg), held);
  // Once it has ended, writes go through again.
  (void)wine_->wine("wineserver -k");
  wine_->wait_for_server();
  for (int i = 0; i < 50 && platform::wine_server_running_on_machine(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(platform::reg_set_value(key, "Hidden", platform::RegValue::from_dword(2)), platform::kErrorSuccess);
}

TEST_F(WinePrefixTest, WindowsVersionsOfWinecfg) {
  struct Case {
    const char* version;
    int code;
  };
  for (const Case& c : {Case{"win10", 6}, Case{"win2003", 7}, Case{"win7", 6}}) {
    SCOPED_TRACE(c.version);
    auto [out, rc] = wine_->wine(std::string("winecfg -v ") + c.version);
    ASSERT_EQ(rc, 0) << out;
    wine_->wait_for_server();
    platform::Machine::set_current(wine_->root());
    platform::reg_reset_cache();
    EXPECT_EQ(TTarnixOSVersion().RunningOS(), c.code);
  }
}

}  // namespace
