// Option reads and writes (one registry access each) and the list's stamp check, on a machine in
// a temporary folder.
#include "common/tnpTools.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "settings/GlobalOptions.h"
#include "settings/SimpleRegValList.h"
#include "testsupport/suite_machine.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct BenchMachine {
  BenchMachine() {
    suite.InstallSystemCfg();
    setenv("XDG_CONFIG_HOME", (suite.outside() / "config").c_str(), 1);
    fs::create_directories(suite.outside() / "run");
    setenv("XDG_RUNTIME_DIR", (suite.outside() / "run").c_str(), 1);
    tnpResetToolsState();
  }
  testsupport::SuiteMachine suite;
};

void BM_OptionGet(benchmark::State& state) {
  BenchMachine machine;
  auto options = platform::com::make_object<TGlobalOptions>();
  for (auto _ : state) benchmark::DoNotOptimize(options->get_LogfileLevel());
}
BENCHMARK(BM_OptionGet);

void BM_OptionPut(benchmark::State& state) {
  BenchMachine machine;
  auto options = platform::com::make_object<TGlobalOptions>();
  std::int32_t level = 0;
  for (auto _ : state) options->put_LogfileLevel(++level % 3);
}
BENCHMARK(BM_OptionPut);

void BM_ListCountUnchanged(benchmark::State& state) {
  BenchMachine machine;
  TSimpleRegValList list("Velmora Systems", "Tarnix Pro", "Tools");
  for (int i = 0; i < 20; ++i) list.Add("Program " + std::to_string(i), "program.exe");
  for (auto _ : state) benchmark::DoNotOptimize(list.Count());
}
BENCHMARK(BM_ListCountUnchanged);

}  // namespace

BENCHMARK_MAIN();
