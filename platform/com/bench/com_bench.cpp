// Coercions and late-bound calls, the two paths every script statement takes.
#include "platform/com/tests/counter.h"

#include <benchmark/benchmark.h>

namespace {

using platform::com::Variant;

void TextToDouble(benchmark::State& state) {
  const Variant v = Variant::from_string(" -1,234.5678E2 ");
  for (auto _ : state) benchmark::DoNotOptimize(platform::com::to_r8(v));
}
BENCHMARK(TextToDouble);

void DoubleToText(benchmark::State& state) {
  const Variant v = Variant::from_r8(1.0 / 3);
  for (auto _ : state) benchmark::DoNotOptimize(platform::com::to_string(v));
}
BENCHMARK(DoubleToText);

void TextToDate(benchmark::State& state) {
  const Variant v = Variant::from_string("12/31/2020 11:59:59 PM");
  for (auto _ : state) benchmark::DoNotOptimize(platform::com::to_date(v));
}
BENCHMARK(TextToDate);

void LateBoundCall(benchmark::State& state) {
  auto counter = platform::com::make_object<comtest::Counter>();
  Variant args[] = {Variant::from_i4(1)};
  for (auto _ : state) {
    platform::com::DispId id = 0;
    (void)counter->get_id_of_name("add", &id);
    Variant result;
    (void)counter->invoke(id, platform::com::InvokeKind::Method, args, &result);
    if (result.as_i4() > 1000000) counter->Reset();
  }
}
BENCHMARK(LateBoundCall);

}  // namespace

BENCHMARK_MAIN();
