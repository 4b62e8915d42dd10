// Option reads and writes (one registry access each) and the list's stamp check, on a machine in
// a temporary folder.
#include "common/tnpTools.h"
#include "platform/machine.h"
#include "platform/registry/registry.h"
#include "settings/GlobalOptions.h"
#include "settings/SimpleRegValList.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct BenchMachine {
  BenchMachine() {
    std::string tmpl = (fs::temp_directory_path() / "tnp-settings-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root = tmpl;
    platform::Machine::create(root / "machine");
    platform::Machine::set_current(root / "machine");
    const fs::path base = root / "machine" / "drive_c" / "Program Files" / "Tarnix Pro";
    fs::create_directories(base / "cfg");
    fs::create_directories(base / "bin");
    fs::copy_file(TNP_SOURCE_DIR "/common/install/cfg/system.cfg", base / "cfg" / "system.cfg");
    setenv("TNP_PROGRAM_DIR", "C:\\Program Files\\Tarnix Pro\\bin", 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    fs::create_directories(root / "run");
    tnpResetToolsState();
    platform::reg_reset_cache();
  }
  ~BenchMachine() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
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
