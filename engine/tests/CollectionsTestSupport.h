// Fixture of the collection, cache and search tests: a machine of its own with a plugin and a
// wizard folder, and a double of the settings library's options.
#pragma once

#include "common/tnpLocalizer.h"
#include "common/tnpTools.h"
#include "engine/EngineFiles.h"
#include "engine/Plugins.h"
#include "engine/TarnixException.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/registry/registry.h"
#include "platform/system.h"
#include "platform/ui/localizer.h"
#include "platform/ui/script.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine_test {

struct ItemOptionsData {
  std::string PluginDir = "C:\\Plugins\\";
  std::string WizardDir = "C:\\Wizards\\";
  bool CachePlugins = true;
  bool CacheWizards = true;
  bool DisplayWarningMessagePlugins = true;
  bool DisplayOnlyOSMatchingItems = false;
  std::map<SystemCfgPropertyEnum, std::string> SystemCfg = {{scpFilesPluginsSpec, "*.tnp"},
                                                           {scpFilesWizardsSpec, "*.tnw"},
                                                           {scpCacheFilePlugins, "tnpPlugins.cache"},
                                                           {scpCacheFileWizards, "tnpWizards.cache"}};
  bool FailCreation = false;
};

class FakeItemOptions : public IItemOptions {
 public:
  explicit FakeItemOptions(std::shared_ptr<ItemOptionsData> data) : data_(std::move(data)) {}
  std::string PluginDir() override { return data_->PluginDir; }
  std::string WizardDir() override { return data_->WizardDir; }
  bool CachePlugins() override { return data_->CachePlugins; }
  bool CacheWizards() override { return data_->CacheWizards; }
  bool DisplayWarningMessagePlugins() override { return data_->DisplayWarningMessagePlugins; }
  bool DisplayOnlyOSMatchingItems() override { return data_->DisplayOnlyOSMatchingItems; }
  std::string SystemCfgValue(SystemCfgPropertyEnum key) override {
    const auto it = data_->SystemCfg.find(key);
    return it == data_->SystemCfg.end() ? std::string() : it->second;
  }

 private:
  std::shared_ptr<ItemOptionsData> data_;
};

// One plugin file's header lines; Body below the separating empty line.
struct PluginText {
  std::string Name = "Plugin";
  std::string UIPath = "Folder";  // "UIPATH" when not empty
  std::vector<std::string> UIPaths;  // "UIPATH n"
  std::string Warning;
  std::string OSVersion;
  int Count = 1;
  std::vector<std::string> Extra;  // further header lines as written
  std::string Body = "Sub Plugin_Init\r\nEnd Sub\r\n";

  [[nodiscard]] std::string Bytes() const {
    std::string s = "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"" +
                    std::to_string(Count) + "\"\r\n\"NAME\"=\"" + Name + "\"\r\n";
    if (!UIPath.empty()) s += "\"UIPATH\"=\"" + UIPath + "\"\r\n";
    for (std::size_t i = 0; i < UIPaths.size(); ++i)
      s += "\"UIPATH " + std::to_string(i + 1) + "\"=\"" + UIPaths[i] + "\"\r\n";
    if (!Warning.empty()) s += "\"WARNING\"=\"" + Warning + "\"\r\n";
    if (!OSVersion.empty()) s += "\"OSVERSION\"=\"" + OSVersion + "\"\r\n";
    for (const std::string& line : Extra) s += line + "\r\n";
    return s + "\r\n" + Body;
  }
};

class CollectionsTest : public ::testing::Test {
 protected:
  CollectionsTest() : options(std::make_shared<ItemOptionsData>()) {
    SetItemOptionsFactory([d = options]() -> std::unique_ptr<IItemOptions> {
      if (d->FailCreation) throw std::runtime_error("Class not registered");
      return std::make_unique<FakeItemOptions>(d);
    });
    machine.MakeFolder("C:\\Plugins");
    machine.MakeFolder("C:\\Wizards");
    machine.MakeFolder("C:\\Logs");
    engineOptions.data->LogfileDir = "C:\\Logs\\";
    platform::ui::clear_shown();
  }
  ~CollectionsTest() override {
    SetItemOptionsFactory(nullptr);
    if (!CurrentLanguage().empty()) SetLanguage("");
  }

  // A fixed time stamp, so sizes and dates of the fixtures are known.
  static constexpr std::time_t kStamp = 1262347200;  // 2010-01-01 12:00 UTC

  void WritePlugin(const std::string& name, const PluginText& text) const { WriteItem("C:\\Plugins\\" + name, text.Bytes()); }
  void WriteItem(const std::string& path, const std::string& bytes, std::time_t stamp = kStamp) const {
    machine.Write(path, bytes);
    SetStamp(path, stamp);
  }
  void SetStamp(const std::string& path, std::time_t stamp) const {
    std::filesystem::last_write_time(machine.Host(path), std::filesystem::file_time_type::clock::from_sys(
                                                            std::chrono::system_clock::from_time_t(stamp)));
  }
  // The Windows path of the plugin cache file and its host file.
  [[nodiscard]] static std::string CacheFile(const std::string& name = "tnpPlugins.cache") {
    return platform::temp_path() + name;
  }
  [[nodiscard]] static std::filesystem::path CacheHost(const std::string& name = "tnpPlugins.cache") {
    return *platform::to_host(CacheFile(name));
  }

  // The machine's Windows version (NT platform).
  static void SetWindowsVersion(const std::string& version) {
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                                       platform::kKeyAllAccess, key),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(key, "CurrentVersion", platform::RegValue::from_string(version)),
              platform::kErrorSuccess);
  }

  // Stores the interface language and runs the engine's language start-up, as loading the engine
  // does.
  void SetLanguage(const std::string& code) {
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("TNP_MACHINE", machine.root().c_str(), 1);
    tnpResetToolsState();
    machine.MakeFolder("C:\\Program Files\\Tarnix Pro\\bin");
    machine.MakeFolder("C:\\Program Files\\Tarnix Pro\\lang");
    machine.Write("C:\\Program Files\\Tarnix Pro\\cfg\\system.cfg",
                  testsupport::TempMachine::read(TNP_SOURCE_DIR "/common/install/cfg/system.cfg"));
    platform::RegKey key;
    ASSERT_EQ(platform::reg_create_key(platform::HKEY_CURRENT_USER, "Software\\Velmora Systems\\Tarnix Pro\\7.0",
                                       platform::kKeyAllAccess, key),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::reg_set_value(key, "Language", platform::RegValue::from_string(code)), platform::kErrorSuccess);
    LocalizerInit();
    platform::ui::Localizer::instance().reset();
    unsetenv("TNP_PROGRAM_DIR");
    unsetenv("TNP_MACHINE");
    tnpResetToolsState();
  }

  // The error boxes shown so far.
  [[nodiscard]] static std::vector<std::string> ErrorBoxes() {
    std::vector<std::string> texts;
    for (const platform::ui::ShownItem& item : platform::ui::shown())
      if (item.kind == "box error ok") texts.push_back(item.text);
    return texts;
  }

  TestMachine machine;
  InstalledOptions engineOptions;
  std::shared_ptr<ItemOptionsData> options;
};

}  // namespace engine_test
