// The plugin object as its clients drive it: header-only loads through one object (the header
// cache), and a whole load, initialise and apply of the fixture plugins.
#include "engine/Plugin.h"
#include "engine/tests/EngineTestSupport.h"
#include "testsupport/fake_global_options.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Setup {
  Setup() {
    machine.MakeFolder("C:\\Logs");
    options.data->LogfileDir = "C:\\Logs\\";
    options.data->LogfileLevel = 0;
    pluginOptions->numbers["LogfileLevel"] = 0;
    pluginOptions->texts["PluginDir"] = "C:\\Plugins\\";
    pluginOptions->texts["BasePath"] = "C:\\Program Files\\Tarnix Pro\\";
    pluginOptions->texts["RegistryBasePath"] = "Software\\Velmora Systems\\Tarnix Pro";
    pluginOptions->texts["BackupDir"] = "C:\\Backup\\";
    for (const auto& entry : std::filesystem::directory_iterator(TNP_SOURCE_DIR "/testdata/plugins")) {
      if (entry.path().extension() != ".plugin") continue;
      const std::string path = "C:\\Plugins\\" + entry.path().filename().string();
      machine.Write(path, engine_test::TestMachine::read(entry.path()));
      files.push_back(path);
    }
  }
  engine_test::TestMachine machine;
  engine_test::InstalledOptions options;
  platform::com::ComPtr<testsupport::FakeGlobalOptions> pluginOptions =
      platform::com::make_object<testsupport::FakeGlobalOptions>();
  std::vector<std::string> files;
};

void BM_HeaderOnlyLoads(benchmark::State& state) {
  Setup setup;
  auto plugin = platform::com::make_object<TPlugin>(setup.pluginOptions);
  plugin->put_LoadOnlyTypeInfo(true);
  for (auto _ : state)
    for (const std::string& file : setup.files) plugin->Load(file);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(setup.files.size()));
}
BENCHMARK(BM_HeaderOnlyLoads);

void BM_LoadInitApply(benchmark::State& state) {
  Setup setup;
  auto plugin = platform::com::make_object<TPlugin>(setup.pluginOptions);
  const platform::com::Variant zero = platform::com::Variant::from_i4(0);
  for (auto _ : state) {
    for (const std::string& file : setup.files) {
      plugin->Load(file);
      (void)plugin->Exec(tnpEngine::pexecInit, zero, zero);
      (void)plugin->Exec(tnpEngine::pexecApply, zero, zero);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(setup.files.size()));
}
BENCHMARK(BM_LoadInitApply);

}  // namespace

BENCHMARK_MAIN();
