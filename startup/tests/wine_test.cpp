// The registration tool on a real Wine prefix (made by wineboot for the test run, copied here):
// unregistering and registering again leave every key that Wine wrote as it was, byte for byte,
// and the suite's own classes go and come back.
#include "platform/tests/wine_prefix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::testing::WineMachine;

// The keys of a Wine registry file with their values, the "#time=" stamps (which move when a
// key gets a subkey, as on Windows) left out.
std::map<std::string, std::string> Keys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::string* body = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.starts_with("[")) body = &keys[line.substr(0, line.find(']') + 1)];
    else if (body && !line.starts_with("#time=")) *body += line + "\n";
  }
  return keys;
}

std::pair<std::string, int> Shell(const std::string& command) {
  FILE* p = ::popen((command + " </dev/null 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void ExpectWinesKeysKept(const std::map<std::string, std::string>& wine, const std::string& now) {
  const auto keys = Keys(now);
  for (const auto& [key, body] : wine) {
    auto it = keys.find(key);
    ASSERT_NE(it, keys.end()) << key;
    EXPECT_EQ(it->second, body) << key;
  }
}


TEST(CompRegOnWine, UnregisterAndRegisterAgainLeaveWinesOwnClassesUntouched) {
  TNP_NEED_WINE_PREFIX();
  WineMachine wine;
  const auto before = Keys(WineMachine::read(wine.root() / "system.reg"));
  const auto [installed, rc] = Shell(std::string(TNP_BINARY_DIR) + "/bin/tnp-machine install --machine '" + wine.root().string() +
                                   "' --from " + TNP_BINARY_DIR + "/bin --data " + TNP_SOURCE_DIR);
  ASSERT_EQ(rc, 0) << installed;
  const std::string tool = "'" + (wine.c() / "Program Files" / "Tarnix Pro" / "bin" / "tnpCompReg").string() + "'";
  const std::size_t ours = Keys(WineMachine::read(wine.root() / "system.reg")).size();
  ASSERT_GT(ours, before.size());

  const auto [undone, undo_rc] = Shell(tool + " /UNDO");
  EXPECT_EQ(undo_rc, 0) << undone;
  EXPECT_EQ(undone.find("Failed"), std::string::npos) << undone;
  const std::string after_undo = WineMachine::read(wine.root() / "system.reg");
  ExpectWinesKeysKept(before, after_undo);
  // Nothing of ours is left: every key is one that Wine wrote.
  for (const auto& [key, body] : Keys(after_undo)) EXPECT_TRUE(before.count(key)) << key << " stayed behind";

  const auto [again, again_rc] = Shell(tool + " /INSTALL");
  EXPECT_EQ(again_rc, 0) << again;
  EXPECT_NE(again.find("Left unregistered, another program holds its identifiers"), std::string::npos) << again;
  const std::string after = WineMachine::read(wine.root() / "system.reg");
  ExpectWinesKeysKept(before, after);
  EXPECT_EQ(Keys(after).size(), ours);
}

}  // namespace
