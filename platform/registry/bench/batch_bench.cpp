// Write batches against single writes on a prefix-sized machine (a generated 1.7 MB system.reg):
// the registry work of an install (COM registration: class, server, type library and name keys)
// and a plugin's apply event setting 10 values, each with the hive rewrites it costs.
#include "platform/machine.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

#include "../tests/generated_prefix.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace platform;
namespace fs = std::filesystem;

fs::path g_machine;
std::uint32_t g_round = 0;

void set_text(const std::string& subkey, const std::string& name, const std::string& value) {
  RegKey k;
  if (reg_create_key(HKEY_CLASSES_ROOT, subkey, kKeyWrite, k) ||
      reg_set_value(k, name, RegValue::from_string(value)))
    std::abort();
}

// What registering the suite's servers writes: 38 classes of 10 writes, a type library.
void install_writes(std::uint32_t round) {
  const std::string libid = "{7D1C0000-0000-0000-0000-00000000" + std::to_string(1000 + round % 9000) + "}";
  set_text("TypeLib\\" + libid + "\\1.0", "", "Tarnix type library " + std::to_string(round));
  for (int c = 0; c < 38; ++c) {
    const std::string id = "{7D1C" + std::to_string(1000 + c) + "-0000-0000-0000-000000000000}";
    const std::string key = "CLSID\\" + id;
    const std::string progid = "tnpBench.Class" + std::to_string(c);
    set_text(key, "", "Class " + std::to_string(c) + " " + std::to_string(round));
    set_text(key + "\\InprocServer32", "", "C:\\Program Files\\Tarnix\\bin\\libtnp" + std::to_string(round) + ".so");
    set_text(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    set_text(key + "\\TypeLib", "", libid);
    set_text(key + "\\Version", "", "1.0");
    set_text(key + "\\ProgID", "", progid);
    set_text(progid, "", "Class " + std::to_string(c) + " " + std::to_string(round));
    set_text(progid + "\\CLSID", "", id);
    set_text("Interface\\" + id, "", "IClass" + std::to_string(c) + " " + std::to_string(round));
    set_text("Interface\\" + id + "\\TypeLib", "", libid);
  }
}

void apply_writes(std::uint32_t round) {
  RegKey k;
  if (reg_create_key(HKEY_CURRENT_USER, "Software\\Tarnix\\Plugin", kKeyAllAccess, k)) std::abort();
  for (std::uint32_t i = 0; i < 10; ++i)
    if (reg_set_value(k, "Value" + std::to_string(i), RegValue::from_dword(round * 10 + i))) std::abort();
}

template <void (*Writes)(std::uint32_t)>
void run(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  const auto saves = registry_detail::hive_saves();
  for (auto _ : state) {
    std::optional<RegWriteBatch> batch;
    if (batched) batch.emplace();
    Writes(++g_round);  // new data every round: a write that changes nothing would cost nothing
    if (batch && batch->commit()) state.SkipWithError(reg_error_detail().c_str());
  }
  state.counters["hive_rewrites"] =
      static_cast<double>(registry_detail::hive_saves() - saves) / static_cast<double>(state.iterations());
}

void BM_Install(benchmark::State& state) { run<install_writes>(state); }
void BM_ApplyTenValues(benchmark::State& state) { run<apply_writes>(state); }

BENCHMARK(BM_Install)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplyTenValues)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  std::string tmpl = (fs::temp_directory_path() / "tnp-batch-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  g_machine = tmpl;
  std::ofstream(g_machine / "system.reg", std::ios::binary) << testing::generated_system_reg();
  Machine::set_current(g_machine);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  reg_reset_cache();
  fs::remove_all(g_machine);
  return 0;
}
