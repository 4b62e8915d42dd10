// Header reading as the header caches do it: type-information loads of many plugin files.
#include "engine/PluginLoader.h"
#include "engine/RecordMode.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "testsupport/temp_machine.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct BenchMachine {
  BenchMachine() {
    std::filesystem::create_directories(machine.c() / "plugins");
    for (int i = 0; i < 200; ++i) {
      std::ofstream out(machine.c() / "plugins" / ("p" + std::to_string(i) + ".plugin"), std::ios::binary);
      out << "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"2\"\r\n"
             "\"NAME\"=\"Plugin " << i << "\"\r\n\"UIPATH\"=\"\\Folder\\Sub\\\"\r\n";
      for (int d = 1; d <= 20; ++d) out << "\"DESCRIPTION " << d << "\"=\"Line " << d << " of the description\"\r\n";
      out << "\r\n";
      for (int c = 0; c < 100; ++c) out << "  SetUIElement 1, RegReadValue(\"HKCU\\Software\\X\\V" << c << "\")\r\n";
    }
  }
  testsupport::TempMachine machine;
};

void BM_TypeInfoLoad(benchmark::State& state) {
  static BenchMachine machine;
  const bool typeInfo = state.range(0) != 0;
  int i = 0;
  for (auto _ : state) {
    TPluginLoader loader;
    loader.LoadOnlyTypeInfo = typeInfo;
    loader.LoadPluginFile("C:\\plugins\\p" + std::to_string(i++ % 200) + ".plugin");
    benchmark::DoNotOptimize(loader.Name);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeInfoLoad)->Arg(1)->Arg(0);

void BM_RecordText(benchmark::State& state) {
  TRecordREGFile rec;
  rec.SetRecording(true);
  for (int i = 0; i < 1000; ++i)
    rec.AddValueWrite("HKEY_CURRENT_USER\\Software\\Example", "Value" + std::to_string(i), "dword:00000001");
  for (auto _ : state) benchmark::DoNotOptimize(rec.RecordModeFileBytes());
}
BENCHMARK(BM_RecordText);

}  // namespace

BENCHMARK_MAIN();
