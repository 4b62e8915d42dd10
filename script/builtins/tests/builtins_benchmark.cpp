// Speed of the built-ins that plugins run over whole files and long lists.
#include "platform/com/variant.h"
#include "script/builtins/builtins.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using platform::com::Variant;
using script::BuiltinContext;

// About 100 KB of INI-like text.
std::string sample_text() {
  std::string s;
  for (int i = 0; i < 4000; ++i) s += "Key" + std::to_string(i) + "=Välue " + std::to_string(i) + "\r\n";
  return s;
}

Variant call(BuiltinContext& ctx, std::string_view name, std::vector<Variant> args) {
  return script::find_builtin(name)->fn(ctx, args);
}

void BM_InStrWalk(benchmark::State& state) {
  BuiltinContext ctx;
  const script::Builtin* instr = script::find_builtin("InStr");
  std::vector<Variant> args{Variant::from_i4(1), Variant::from_string(sample_text()),
                            Variant::from_string("\r\n")};
  for (auto _ : state) {
    // The classic loop: each InStr starts after the previous hit.
    std::int32_t pos = 1, hits = 0;
    for (int i = 0; i < 200; ++i) {
      args[0] = Variant::from_i4(pos);
      pos = instr->fn(ctx, args).as_i4();
      if (pos == 0) break;
      ++pos;
      ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_InStrWalk);

void BM_ReplaceText(benchmark::State& state) {
  BuiltinContext ctx;
  const Variant text = Variant::from_string(sample_text());
  const Variant mode = Variant::from_i4(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(call(ctx, "Replace", {text, Variant::from_string("VÄLUE"),
                                                   Variant::from_string("v"), Variant::missing(),
                                                   Variant::missing(), mode}));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.as_string().size()));
}
BENCHMARK(BM_ReplaceText)->Arg(0)->Arg(1);

void BM_SplitJoin(benchmark::State& state) {
  BuiltinContext ctx;
  const Variant text = Variant::from_string(sample_text());
  const Variant sep = Variant::from_string("\r\n");
  for (auto _ : state) {
    const Variant parts = call(ctx, "Split", {text, sep});
    benchmark::DoNotOptimize(call(ctx, "Join", {parts, sep}));
  }
}
BENCHMARK(BM_SplitJoin);

platform::com::DispId id_of(platform::com::IDispatch* d, std::string_view name) {
  platform::com::DispId id = 0;
  (void)d->get_id_of_name(name, &id);
  return id;
}

void BM_RegExpExecuteGlobal(benchmark::State& state) {
  auto re = script::make_regexp();
  std::vector<Variant> pattern{Variant::from_string(R"(^(\w+)=(.*)$)")};
  std::vector<Variant> yes{Variant::from_bool(true)};
  re->invoke(id_of(re.get(), "Pattern"), platform::com::InvokeKind::PropertyPut, pattern, nullptr);
  re->invoke(id_of(re.get(), "Global"), platform::com::InvokeKind::PropertyPut, yes, nullptr);
  re->invoke(id_of(re.get(), "Multiline"), platform::com::InvokeKind::PropertyPut, yes, nullptr);
  std::vector<Variant> subject{Variant::from_string(sample_text())};
  const auto execute = id_of(re.get(), "Execute");
  for (auto _ : state) {
    Variant matches;
    re->invoke(execute, platform::com::InvokeKind::Method, subject, &matches);
    benchmark::DoNotOptimize(matches);
  }
}
BENCHMARK(BM_RegExpExecuteGlobal);

void BM_DictionaryAddAndLookUp(benchmark::State& state) {
  for (auto _ : state) {
    auto d = script::make_dictionary();
    const auto add = id_of(d.get(), "Add"), exists = id_of(d.get(), "Exists");
    for (int i = 0; i < 1000; ++i) {
      std::vector<Variant> args{Variant::from_string("key" + std::to_string(i)), Variant::from_i4(i)};
      d->invoke(add, platform::com::InvokeKind::Method, args, nullptr);
    }
    Variant found;
    for (int i = 0; i < 1000; ++i) {
      std::vector<Variant> args{Variant::from_string("key" + std::to_string(i))};
      d->invoke(exists, platform::com::InvokeKind::Method, args, &found);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DictionaryAddAndLookUp);

}  // namespace

BENCHMARK_MAIN();
