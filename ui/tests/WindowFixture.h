// A machine of its own with the suite's plugins in C:\Plugins\ and the objects of the main
// window made in this process: the engine's plugin object and filtered header cache, with the
// options they read from the settings library put in place by the test.
#pragma once

#include "engine/Plugin.h"
#include "engine/Plugins.h"
#include "engine/PluginsCacheEx.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/registry/registry.h"
#include "platform/ui/script.h"
#include "runtime/tests/fake_options.h"
#include "ui/MainWindow.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace ui_test {

struct Options : IPluginOptions, IItemOptions {
  std::string PluginDir() override { return "C:\\Plugins\\"; }
  std::string WizardDir() override { return "C:\\Wizards\\"; }
  bool CachePlugins() override { return true; }
  bool CacheWizards() override { return true; }
  bool DisplayWarningMessagePlugins() override { return true; }
  bool DisplayOnlyOSMatchingItems() override { return false; }
  std::string SystemCfgValue(SystemCfgPropertyEnum key) override {
    static const std::map<SystemCfgPropertyEnum, std::string> cfg = {{scpFilesPluginsSpec, "*.tnp"},
                                                                     {scpFilesWizardsSpec, "*.tnw"},
                                                                     {scpCacheFilePlugins, "tnpPlugins.cache"},
                                                                     {scpCacheFileWizards, "tnpWizards.cache"}};
    const auto it = cfg.find(key);
    return it == cfg.end() ? std::string() : it->second;
  }
  bool AllowWarningMessages() override { return false; }
  bool RecordModeConfirm() override { return false; }
  bool RegLoadUserWarning() override { return false; }
  bool RegLoadMachineWarning() override { return false; }
  std::string EditPluginCommand() override { return "C:\\windows\\notepad.exe"; }
};

class WindowMachine {
 public:
  explicit WindowMachine(bool withSuitePlugins = true) {
    machine.MakeFolder("C:\\Logs");
    machine.MakeFolder("C:\\Backup");
    machine.MakeFolder("C:\\Plugins");
    machine.MakeFolder("C:\\windows\\temp");
    engineOptions.data->LogfileDir = "C:\\Logs\\";
    engineOptions.data->LogfileLevel = 2;
    SetPluginOptionsFactory([] { return std::make_unique<Options>(); });
    SetItemOptionsFactory([] { return std::make_unique<Options>(); });
    SetPluginScriptTimeout(5000);
    platform::ui::set_script({});
    platform::ui::clear_shown();
    if (withSuitePlugins)
      for (const auto& e : std::filesystem::directory_iterator(TNP_SOURCE_DIR "/ui/install/plugins"))
        machine.Write("C:\\Plugins\\" + e.path().filename().string(), engine_test::TestMachine::read(e.path()));
  }
  ~WindowMachine() {
    SetPluginOptionsFactory(nullptr);
    SetItemOptionsFactory(nullptr);
    SetPluginScriptTimeout(40000);
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }

  // The window's objects; the lists of favorites and programs are not needed by the tree.
  TMainWindowObjects Objects() {
    TMainWindowObjects o;
    o.GlobalOptions = globalOptions;
    o.PluginsCacheEx = platform::com::make_object<TPluginsCacheEx>();
    o.Plugin = platform::com::make_object<TPlugin>();
    return o;
  }

  [[nodiscard]] std::string Log() const {
    return machine.Exists("C:\\Logs\\tnp.log") ? machine.Read("C:\\Logs\\tnp.log") : std::string();
  }

  engine_test::TestMachine machine;
  engine_test::InstalledOptions engineOptions;
  platform::com::ComPtr<runtime_testing::FakeGlobalOptions> globalOptions =
      platform::com::make_object<runtime_testing::FakeGlobalOptions>();
};

}  // namespace ui_test
