// A machine of its own with the suite's plugins in C:\Plugins\ and the objects of the main
// window made in this process: the engine's plugin object and filtered header cache, with the
// options they read from the settings library put in place by the test.
#pragma once

#include "engine/Plugin.h"
#include "engine/Plugins.h"
#include "engine/PluginSearch.h"
#include "engine/PluginsCacheEx.h"
#include "settings/Executer.h"
#include "typelib/tnpSettings_server.h"
#include "engine/tests/EngineTestSupport.h"
#include "platform/registry/registry.h"
#include "platform/ui/script.h"
#include "testsupport/fake_global_options.h"
#include "ui/MainWindow.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace ui_test {

struct Options : IItemOptions {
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
};

// The favorites or the external programs as the settings library lists them: rows of a name and
// a file or program, 1-based, separators ("-") and empty rows counted.
template <class Impl>
struct FakeList : platform::com::Object<Impl> {
  std::vector<std::pair<std::string, std::string>> rows;
  std::int32_t get_Count() override { return static_cast<std::int32_t>(rows.size()); }
  std::string ItemName(std::int32_t i) override { return rows.at(i - 1).first; }
  std::string Second(std::int32_t i) { return rows.at(i - 1).second; }
  void Delete(std::int32_t i) override { rows.erase(rows.begin() + (i - 1)); }
  void Update(std::int32_t i, const std::string& a, const std::string& b) override { rows.at(i - 1) = {a, b}; }
  void Add(const std::string& a, const std::string& b) override { rows.emplace_back(a, b); }
  bool MovePosition(std::int32_t, tnpSettings::MovePositionEnum) override { return false; }
  // IFavorites
  std::string ItemFileName(std::int32_t i) { return Second(i); }
  // IExternalPrograms
  std::string ItemEXE(std::int32_t i) { return Second(i); }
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
    pluginOptions->numbers["LogfileLevel"] = 2;
    pluginOptions->texts["PluginDir"] = "C:\\Plugins\\";
    pluginOptions->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    pluginOptions->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    pluginOptions->texts["BackupDir"] = "C:\\Backup\\";
    pluginOptions->texts["EditPluginCommand"] = "C:\\windows\\notepad.exe";
    SetItemOptionsFactory([] { return std::make_unique<Options>(); });
    SetPluginScriptTimeout(5000);
    platform::ui::set_script({});
    platform::ui::clear_shown();
    if (withSuitePlugins)
      for (const auto& e : std::filesystem::directory_iterator(TNP_SOURCE_DIR "/ui/install/plugins"))
        machine.Write("C:\\Plugins\\" + e.path().filename().string(), engine_test::TestMachine::read(e.path()));
  }
  ~WindowMachine() {
    SetItemOptionsFactory(nullptr);
    SetPluginScriptTimeout(40000);
    platform::ui::clear_script();
    platform::reg_reset_cache();
  }

  // The window's objects, made in this process.
  TMainWindowObjects Objects() {
    TMainWindowObjects o;
    o.GlobalOptions = globalOptions;
    o.PluginsCacheEx = platform::com::make_object<TPluginsCacheEx>();
    o.Plugin = platform::com::make_object<TPlugin>(pluginOptions);
    o.ExternalPrograms = programs;
    o.Favorites = favorites;
    o.NewPluginSearch = [] { return platform::com::make_object<TPluginSearch>(); };
    o.NewPlugins = [] { return platform::com::make_object<TPlugins>(); };
    o.NewPlugin = [p = pluginOptions] { return platform::com::make_object<TPlugin>(p); };
    o.NewExecuter = [] { return platform::com::make_object<TExecuter>(); };
    return o;
  }

  [[nodiscard]] std::string Log() const {
    return machine.Exists("C:\\Logs\\tnp.log") ? machine.Read("C:\\Logs\\tnp.log") : std::string();
  }

  engine_test::TestMachine machine;
  engine_test::InstalledOptions engineOptions;
  platform::com::ComPtr<testsupport::FakeGlobalOptions> globalOptions =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
  // What the plugin objects read of the options.
  platform::com::ComPtr<testsupport::FakeGlobalOptions> pluginOptions =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
  platform::com::ComPtr<FakeList<tnpSettings::IFavoritesImpl>> favorites =
      platform::com::make_object<FakeList<tnpSettings::IFavoritesImpl>>();
  platform::com::ComPtr<FakeList<tnpSettings::IExternalProgramsImpl>> programs =
      platform::com::make_object<FakeList<tnpSettings::IExternalProgramsImpl>>();
};

}  // namespace ui_test
