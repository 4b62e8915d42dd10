// Registry speed on the real prefix of the test data, with the ratios to the plain file work that
// bounds it: loading system.reg against reading and splitting it into lines, one value write
// against writing the same bytes to a new file with fsync.
#include "platform/machine.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace platform;
namespace fs = std::filesystem;

fs::path g_machine;

fs::path system_reg() { return g_machine / "system.reg"; }

std::string read_all(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  std::string s;
  if (fd < 0) return s;
  s.resize(static_cast<std::size_t>(fs::file_size(p)));
  std::size_t got = 0;
  while (got < s.size()) {
    const ssize_t n = ::read(fd, s.data() + got, s.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  s.resize(got);
  return s;
}

void BM_ReadAndSplitLines(benchmark::State& state) {
  for (auto _ : state) {
    const std::string text = read_all(system_reg());
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const char* nl = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
      const std::size_t end = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
      lines.emplace_back(text.data() + pos, end - pos);
      pos = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
  }
}

// Opening the file, reading it and building the tree; freeing the tree is not part of loading.
void BM_LoadSystemReg(benchmark::State& state) {
  for (auto _ : state) {
    auto hive = std::make_unique<registry_detail::Hive>(system_reg(), registry_detail::HiveFormat::WineText, true,
                                                        "REGISTRY\\Machine");
    if (hive->refresh() != kErrorSuccess) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(hive->root());
    state.PauseTiming();
    hive.reset();
    state.ResumeTiming();
  }
}

// What a program that starts, reads one value and ends pays (the cache is dropped each time).
void BM_QueryOneValueFresh(benchmark::State& state) {
  for (auto _ : state) {
    reg_reset_cache();
    RegKey k;
    RegValue v;
    if (reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyRead, k) ||
        reg_query_value(k, "CurrentVersion", v))
      state.SkipWithError("query failed");
  }
}

void BM_SerializeSystemReg(benchmark::State& state) {
  registry_detail::TextHive hive;
  hive.text = read_all(system_reg());
  std::string error;
  if (!registry_detail::parse_wine_hive(hive, error)) state.SkipWithError(error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(registry_detail::serialize_wine_hive(hive).data());
}

// The same in a forked process of its own (fork and exit included).
void BM_QueryOneValueForkedProcess(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      reg_reset_cache();
      RegKey k;
      RegValue v;
      const bool ok = reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyRead, k) ==
                          kErrorSuccess &&
                      reg_query_value(k, "CurrentVersion", v) == kErrorSuccess;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("query failed");
  }
}

void BM_QueryOneValueWarm(benchmark::State& state) {
  RegKey k;
  if (reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyRead, k))
    state.SkipWithError("open failed");
  for (auto _ : state) {
    RegValue v;
    if (reg_query_value(k, "CurrentVersion", v)) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(v.data.data());
  }
}

void BM_WriteSameBytesWithFsync(benchmark::State& state) {
  const std::string bytes = read_all(system_reg());
  const fs::path target = g_machine / "plain-copy";
  for (auto _ : state) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
  }
}

void BM_SetOneValue(benchmark::State& state) {
  RegKey k;
  if (reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyAllAccess, k))
    state.SkipWithError("open failed");
  std::uint32_t i = 0;
  for (auto _ : state)
    if (reg_set_value(k, "BenchCounter", RegValue::from_dword(++i))) state.SkipWithError(reg_error_detail().c_str());
}

void BM_EnumerateSoftware(benchmark::State& state) {
  RegKey k;
  if (reg_open_key(HKEY_LOCAL_MACHINE, "Software", kKeyRead, k)) state.SkipWithError("open failed");
  for (auto _ : state) {
    std::vector<std::string> names;
    if (reg_enum_key_names(k, names)) state.SkipWithError("enumeration failed");
    for (const auto& n : names) {
      RegKey sub;
      std::vector<std::string> values;
      if (reg_open_key(k, n, kKeyRead, sub) == kErrorSuccess) (void)reg_enum_value_names(sub, values);
    }
    benchmark::DoNotOptimize(names.data());
  }
}

// The targets as paired measurements: each iteration times the operation and its bound back to
// back, so that other work on the machine weighs on both alike.
double read_and_split_ms() {
  const auto t0 = std::chrono::steady_clock::now();
  const std::string text = read_all(system_reg());
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char* nl = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
    const std::size_t end = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
    lines.emplace_back(text.data() + pos, end - pos);
    pos = end + 1;
  }
  benchmark::DoNotOptimize(lines.data());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RatioLoadToReadAndSplit(benchmark::State& state) {
  double load = 0, split = 0;
  for (auto _ : state) {
    split += read_and_split_ms();
    const auto t0 = std::chrono::steady_clock::now();
    auto hive = std::make_unique<registry_detail::Hive>(system_reg(), registry_detail::HiveFormat::WineText, true,
                                                        "REGISTRY\\Machine");
    if (hive->refresh() != kErrorSuccess) state.SkipWithError("load failed");
    load += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    hive.reset();
  }
  state.counters["load_ms"] = load / static_cast<double>(state.iterations());
  state.counters["split_ms"] = split / static_cast<double>(state.iterations());
  state.counters["ratio"] = load / split;
}

void BM_RatioSetToWriteWithFsync(benchmark::State& state) {
  const std::string bytes = read_all(system_reg());
  const fs::path target = g_machine / "plain-copy";
  RegKey k;
  if (reg_open_key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", kKeyAllAccess, k))
    state.SkipWithError("open failed");
  double set = 0, plain = 0;
  std::uint32_t i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    plain += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fs::remove(target);
    t0 = std::chrono::steady_clock::now();
    if (reg_set_value(k, "BenchCounter", RegValue::from_dword(++i))) state.SkipWithError(reg_error_detail().c_str());
    set += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["set_ms"] = set / static_cast<double>(state.iterations());
  state.counters["write_fsync_ms"] = plain / static_cast<double>(state.iterations());
  state.counters["ratio"] = set / plain;
}

BENCHMARK(BM_RatioLoadToReadAndSplit)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RatioSetToWriteWithFsync)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSystemReg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryOneValueFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryOneValueForkedProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeSystemReg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryOneValueWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSameBytesWithFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetOneValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumerateSoftware)->Unit(benchmark::kMicrosecond);

// Prints the ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of repetitions when there are some (other work on the machine makes outliers).
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.function_name))
        times_[r.run_name.function_name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        medians_.insert(r.run_name.function_name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    auto ratio = [&](const char* a, const char* b) {
      const auto ia = times_.find(a), ib = times_.find(b);
      return ia == times_.end() || ib == times_.end() || ib->second == 0 ? 0.0 : ia->second / ib->second;
    };
    std::cout << "\nload system.reg / read + split lines: " << ratio("BM_LoadSystemReg", "BM_ReadAndSplitLines")
              << " (target < 5)\n"
              << "set one value / write same bytes + fsync: " << ratio("BM_SetOneValue", "BM_WriteSameBytesWithFsync")
              << " (target < 2)\n"
              << "fresh query / read + split lines: " << ratio("BM_QueryOneValueFresh", "BM_ReadAndSplitLines") << "\n";
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Big buffers stay in the heap: otherwise glibc maps and unmaps them, and whether a run pays
  // the page faults of a fresh 1.7 MB buffer depends on what ran before.
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::string tmpl = (fs::temp_directory_path() / "tnp-registry-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  g_machine = tmpl;
  // The registry of a real Wine prefix: TNP_WINE_PREFIX names the folder that
  // `bash tools/wine-prefix.sh make DIR` makes.
  const char* prefix = std::getenv("TNP_WINE_PREFIX");
  const fs::path data = prefix ? fs::path(prefix) / "prefix" : fs::path();
  if (data.empty() || !fs::exists(data / "system.reg")) {
    std::fprintf(stderr, "registry_bench: set TNP_WINE_PREFIX to a Wine prefix (bash tools/wine-prefix.sh make DIR)\n");
    fs::remove_all(g_machine);
    return 1;
  }
  for (const char* f : {"system.reg", "user.reg", "userdef.reg"}) {
    fs::copy_file(data / f, g_machine / f);
    fs::permissions(g_machine / f, fs::perms::owner_read | fs::perms::owner_write);
  }
  Machine::set_current(g_machine);
  // Five repetitions unless asked otherwise; the ratios use their medians.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5";
  bool has_reps = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--benchmark_repetitions")) has_reps = true;
  if (!has_reps) args.push_back(reps.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  reg_reset_cache();
  fs::remove_all(g_machine);
  return 0;
}
