// Speed of the engine on the kinds of work plugins do. Each iteration runs one statement that
// loops inside the script; the counters give the rate of the loop body.
#include "script/script_control.h"
#include "script/tests/fixture.h"

#include <benchmark/benchmark.h>

namespace {

using platform::com::ComPtr;
using platform::com::IDispatch;

constexpr int kLoop = 100000;

void run(benchmark::State& state, const char* code) {
  script::ScriptControl c;
  c.set_language("VBScript");
  c.set_timeout(script::ScriptControl::kNoTimeout);
  c.add_object("nqset", ComPtr<IDispatch>(new script::testing::HostObject), true);
  c.add_code(code);
  for (auto _ : state) c.execute_statement("Work");
  state.counters["body/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLoop,
                                                benchmark::Counter::kIsRate);
}

void IntegerLoop(benchmark::State& s) {
  run(s, "Sub Work\n  Dim i, t\n  For i = 1 To 100000\n    t = t + i Mod 7\n  Next\nEnd Sub\n");
}
void StringBuilding(benchmark::State& s) {
  run(s, "Sub Work\n  Dim i, t\n  For i = 1 To 100000\n    t = t & \"ab\"\n  Next\n"
         "  If Len(t) <> 200000 Then Err.Raise 5\nEnd Sub\n");
}
void FunctionCalls(benchmark::State& s) {
  run(s, "Function Add(a, b)\n  Add = a + b\nEnd Function\n"
         "Sub Work\n  Dim i, t\n  For i = 1 To 100000\n    t = Add(t, i)\n  Next\nEnd Sub\n");
}
void ArrayWork(benchmark::State& s) {
  run(s, "Sub Work\n  Dim i, t, a()\n  ReDim a(99999)\n  For i = 0 To 99999\n    a(i) = i * 2\n  Next\n"
         "  For Each v In a\n    t = t + v\n  Next\nEnd Sub\n");
}
void AddedObjectCalls(benchmark::State& s) {
  run(s, "Sub Work\n  Dim i, t\n  For i = 1 To 50000\n    t = nqset.Twice(i)\n    t = Twice(t)\n  Next\nEnd Sub\n");
}
void ClassMembers(benchmark::State& s) {
  run(s, "Class Counter\n  Public Count\n  Public Sub Bump : Count = Count + 1 : End Sub\nEnd Class\n"
         "Sub Work\n  Dim c, i : Set c = New Counter\n  For i = 1 To 100000\n    c.Bump\n  Next\nEnd Sub\n");
}

BENCHMARK(IntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(FunctionCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(ArrayWork)->Unit(benchmark::kMillisecond);
BENCHMARK(AddedObjectCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(ClassMembers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
