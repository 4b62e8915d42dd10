// Speed of the calls the suite makes most: path resolution, folder listings, INI reads.
#include <benchmark/benchmark.h>

#include <fstream>

#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "testsupport/temp_machine.h"

namespace {
using testsupport::TempMachine;

TempMachine& machine() {
  static TempMachine m;
  static bool filled = [] {
    for (int i = 0; i < 1000; ++i) {
      TempMachine::write(m.c() / "Program Files" / "Tarnix Pro" / "Plugins" / ("Plugin" + std::to_string(i) + ".tnp"), "x");
    }
    std::string ini;
    for (int s = 0; s < 20; ++s) {
      ini += "[Section" + std::to_string(s) + "]\r\n";
      for (int k = 0; k < 50; ++k) ini += "Key" + std::to_string(k) + "=Value " + std::to_string(k) + "\r\n";
    }
    TempMachine::write(m.c() / "windows" / "bench.ini", ini);
    return true;
  }();
  (void)filled;
  return m;
}

void BM_ResolveExactCase(benchmark::State& state) {
  machine();
  for (auto _ : state) benchmark::DoNotOptimize(platform::resolve("C:\\Program Files\\Tarnix Pro\\Plugins\\Plugin500.tnp"));
}
BENCHMARK(BM_ResolveExactCase);

void BM_ResolveOtherCase(benchmark::State& state) {
  machine();
  for (auto _ : state) benchmark::DoNotOptimize(platform::resolve("c:\\PROGRAM FILES\\tarnix pro\\plugins\\plugin500.TNP"));
}
BENCHMARK(BM_ResolveOtherCase);

void BM_ListThousandFiles(benchmark::State& state) {
  machine();
  for (auto _ : state) benchmark::DoNotOptimize(platform::find_files("C:\\Program Files\\Tarnix Pro\\Plugins\\*.tnp"));
}
BENCHMARK(BM_ListThousandFiles)->Unit(benchmark::kMillisecond);

void BM_IniReadLastKey(benchmark::State& state) {
  machine();
  for (auto _ : state) benchmark::DoNotOptimize(platform::ini_read_string("bench.ini", "Section19", "Key49", ""));
}
BENCHMARK(BM_IniReadLastKey);

}  // namespace

BENCHMARK_MAIN();
