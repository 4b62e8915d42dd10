// The suite installed into a temporary machine: cfg\system.cfg, the settings library's
// installation files, and (for the tests through COM) the server library copied into bin\ and
// registered by its DllRegisterServer. The user's configuration folder lies beside the machine.
#pragma once

#include "common/tnpTools.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"
#include "testsupport/suite_machine.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace settings_testing {

namespace fs = std::filesystem;

inline constexpr const char* kOptionsKey = "Software\\Velmora Systems\\Tarnix Pro\\7.0";
inline constexpr const char* kBase = "C:\\Program Files\\Tarnix Pro\\";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (machine_.outside() / "config").c_str(), 1);
    // The bus folder (named mutexes) beside the machine too.
    fs::create_directories(machine_.outside() / "run");
    setenv("XDG_RUNTIME_DIR", (machine_.outside() / "run").c_str(), 1);
    tnpResetToolsState();
    base_ = machine_.base();
    machine_.InstallSystemCfg();
    for (const char* f : {"cfg/tools.ini", "cfg/favorites.ini", "lang/tools-EN.txt", "lang/tools-DE.txt"})
      install_file(f, std::string(TNP_SOURCE_DIR "/settings/install/") + f);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_RUNTIME_DIR");
  }

  void install_file(const std::string& relative, const std::string& source) {
    const fs::path target = base_ / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  }
  // Replaces one key of cfg\system.cfg (appends it when missing); for in-process tests, whose
  // copy of the tools is reset here.
  void set_cfg(const std::string& key, const std::string& value) {
    const fs::path file = base_ / "cfg" / "system.cfg";
    std::string text = testsupport::TempMachine::read(file), out;
    bool found = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (line.rfind(key + "=", 0) == 0) {
        line = key + "=" + value;
        found = true;
      }
      out += line + "\n";
      pos = end + 1;
    }
    if (!found) out += key + "=" + value + "\n";
    testsupport::TempMachine::write(file, out);
    tnpResetToolsState();
  }

  // Copies the server library into bin\ (once) and registers it.
  void register_server() {
    const fs::path library = base_ / "bin" / "libtnpSettings.so";
    // Copied once: rewriting a loaded library in place would break the mapping.
    if (!fs::exists(library)) fs::copy_file(TNP_SETTINGS_LIBRARY, library);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto reg = reinterpret_cast<platform::com::DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), platform::com::S_OK);
  }

  // The value lines of one key in the machine's user.reg, by value name: the text after "=" as
  // the file holds it ("dword:00000001", "\"C:\\\\x\\\\\"", "hex:...").
  [[nodiscard]] std::map<std::string, std::string> user_reg_values(const std::string& key) const {
    std::string escaped;
    for (char c : key) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string text = testsupport::TempMachine::read(machine_.root() / "user.reg");
    std::map<std::string, std::string> values;
    const std::size_t head = text.find("\n[" + escaped + "]");
    if (head == std::string::npos) return values;
    std::size_t pos = text.find('\n', head + 1) + 1;
    while (pos < text.size() && text[pos] != '[') {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (line.empty() || line[0] != '"') continue;
      const std::size_t close = line.find("\"=");
      if (close == std::string::npos) continue;
      values[line.substr(1, close - 1)] = line.substr(close + 2);
    }
    return values;
  }

  // A value as the registry API gives it back.
  [[nodiscard]] static std::optional<platform::RegValue> value(platform::RegRoot root, const std::string& key,
                                                               const std::string& name) {
    platform::RegKey k;
    if (platform::reg_open_key(root, key, platform::kKeyQueryValue, k) != platform::kErrorSuccess) return std::nullopt;
    platform::RegValue v;
    if (platform::reg_query_value(k, name, v) != platform::kErrorSuccess) return std::nullopt;
    return v;
  }
  static void set_value(platform::RegRoot root, const std::string& key, const std::string& name,
                        const platform::RegValue& v) {
    platform::RegKey k;
    ASSERT_EQ(platform::reg_create_key(root, key, platform::kKeyAllAccess, k), platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(k, name, v), platform::kErrorSuccess);
  }
  static void delete_value(platform::RegRoot root, const std::string& key, const std::string& name) {
    platform::RegKey k;
    ASSERT_EQ(platform::reg_open_key(root, key, platform::kKeyAllAccess, k), platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_delete_value(k, name), platform::kErrorSuccess);
  }

  testsupport::SuiteMachine machine_;
  fs::path base_;
};

}  // namespace settings_testing
