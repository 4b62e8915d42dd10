// The update tests' machine with the engine's objects made in this process: plugins in
// C:\Plugins\, wizards in C:\Wizards\, and the settings library's options as a table.
#pragma once

#include "engine/Plugin.h"
#include "engine/Wizard.h"
#include "engine/tests/CollectionsTestSupport.h"
#include "platform/com/object.h"
#include "testsupport/fake_global_options.h"

namespace update_testing {

class EngineMachine : public engine_test::CollectionsTest {
 protected:
  EngineMachine() {
    pluginOptions->texts["PluginDir"] = "C:\\Plugins\\";
    pluginOptions->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    pluginOptions->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    pluginOptions->texts["BackupDir"] = "C:\\Backup\\";
    settings = platform::com::make_object<testsupport::FakeGlobalOptions>();
    settings->texts["PluginDir"] = "C:\\Plugins\\";
    settings->texts["WizardDir"] = "C:\\Wizards\\";
    settings->flags["AutoUpd_ShowPlugins"] = true;
    settings->flags["AutoUpd_ShowWizards"] = true;
  }

  // The three creators of a worker, made to hand out this process's objects.
  template <typename Worker>
  void wire(Worker& worker) {
    worker.CreateGlobalOptions = [this] { return platform::com::ComPtr<tnpSettings::IGlobalOptions>(settings); };
    worker.CreatePlugin = [p = pluginOptions] {
      return platform::com::ComPtr<tnpEngine::IPlugin>(platform::com::make_object<TPlugin>(p));
    };
    worker.CreateWizard = [] { return platform::com::ComPtr<tnpEngine::IWizard>(platform::com::make_object<TWizard>()); };
  }
  [[nodiscard]] static std::string plugin_text(const std::string& version) {
    engine_test::PluginText p;
    p.Extra = {"\"VERSION\"=\"" + version + "\""};
    return p.Bytes();
  }
  [[nodiscard]] static std::string wizard_text(const std::string& version) {
    return "\"FILE\"=\"Velmora Systems Tarnix Wizard 4.0\"\r\n\"NAME\"=\"Setup\"\r\n\"VERSION\"=\"" + version + "\"\r\n";
  }

  platform::com::ComPtr<testsupport::FakeGlobalOptions> settings;
  // What the plugin objects read of the options.
  platform::com::ComPtr<testsupport::FakeGlobalOptions> pluginOptions =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
};

}  // namespace update_testing
