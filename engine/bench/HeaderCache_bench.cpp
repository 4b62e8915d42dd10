// The header caches and the header search over generated plugin folders of 1,000, 10,000 and
// 50,000 files: cold rebuild, warm cache hit, filtered read and full search, beside the two
// baselines that they are measured against (a folder listing with one stat per file plus one
// read of the cache file; one read and split of every plugin file's header).
#include "engine/NQPlugin.h"
#include "engine/PluginLoader.h"
#include "engine/PluginSearch.h"
#include "engine/PluginsCache.h"
#include "engine/PluginsCacheEx.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/system.h"
#include "testsupport/temp_machine.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

struct BenchOptions : IItemOptions {
  std::string dir;
  std::string PluginDir() override { return dir; }
  std::string WizardDir() override { return "C:\\Wizards\\"; }
  bool CachePlugins() override { return true; }
  bool CacheWizards() override { return true; }
  bool DisplayWarningMessagePlugins() override { return false; }
  bool DisplayOnlyOSMatchingItems() override { return true; }
  std::string SystemCfgValue(SystemCfgPropertyEnum key) override {
    if (key == scpFilesPluginsSpec) return "*.tnp";
    if (key == scpCacheFilePlugins) return "bench" + std::to_string(files) + ".cache";
    return {};
  }
  int files = 0;
};

// One machine with a plugin folder per size; the options double points at the folder in use.
struct BenchMachine {
  ~BenchMachine() { SetItemOptionsFactory(nullptr); }
  // Makes the folder of n plugins once and points the options at it.
  void Use(int n) {
    const std::filesystem::path folder = machine.c() / ("p" + std::to_string(n));
    if (!std::filesystem::exists(folder)) {
      std::filesystem::create_directories(folder);
      for (int i = 0; i < n; ++i) {
        std::ofstream out(folder / ("plugin" + std::to_string(i) + ".tnp"), std::ios::binary);
        out << "\"FILE\"=\"Velmora Systems Tarnix Plugin 6.0\"\r\n\"TYPE\"=\"6\"\r\n\"COUNT\"=\"2\"\r\n"
               "\"NAME\"=\"Setting number " << i << "\"\r\n\"UIPATH 1\"=\"\\Area " << i % 37 << "\\Group " << i % 11
            << "\\\"\r\n";
        if (i % 3 == 0) out << "\"UIPATH 2\"=\"Shortcuts\\Group " << i % 7 << "\"\r\n";
        if (i % 10 == 0) out << "\"WARNING\"=\"1\"\r\n";
        if (i % 4 == 0) out << "\"OSVERSION\"=\"" << (i % 8 == 0 ? "0001010" : "1010100") << "\"\r\n";
        out << "\"VERSION\"=\"1.0\"\r\n\"AUTHOR\"=\"Bench\"\r\n\"COPYRIGHT\"=\"(c) Bench\"\r\n";
        for (int d = 1; d <= 8; ++d) out << "\"DESCRIPTION " << d << "\"=\"Line " << d << " describes what setting " << i << " changes\"\r\n";
        out << "\"TEXT 1\"=\"Enable\"\r\n\"TEXT 2\"=\"Disable\"\r\n\r\n";
        for (int c = 0; c < 30; ++c) out << "  SetUIElement 1, RegReadValue(\"HKCU\\Software\\X\\V" << c << "\")\r\n";
      }
    }
    hostFolder = folder;
    auto options = std::make_shared<BenchOptions>();
    options->dir = "C:\\p" + std::to_string(n) + "\\";
    options->files = n;
    cacheHost = *platform::to_host(platform::temp_path() + "bench" + std::to_string(n) + ".cache");
    SetItemOptionsFactory([options] { return std::make_unique<BenchOptions>(*options); });
  }
  testsupport::TempMachine machine;
  std::filesystem::path hostFolder;
  std::filesystem::path cacheHost;
};

BenchMachine& Machine(int n) {
  static BenchMachine machine;
  machine.Use(n);
  return machine;
}

void SizeArgs(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ColdRebuild(benchmark::State& state) {
  BenchMachine& m = Machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::filesystem::remove(m.cacheHost);
    auto cache = platform::com::make_object<TPluginsCache>();
    cache->Read(false);
    if (cache->FromCacheFile()) state.SkipWithError("the cache was used");
    benchmark::DoNotOptimize(cache->get_Count());
  }
}
BENCHMARK(BM_ColdRebuild)->Apply(SizeArgs)->Iterations(3);

// The same rebuild repeated on a folder whose files have been read before, so the one-time costs
// of the first run in a process (fresh files, first collation) drop out.
void BM_ColdRebuildSteady(benchmark::State& state) {
  BenchMachine& m = Machine(static_cast<int>(state.range(0)));
  platform::com::make_object<TPluginsCache>()->Read(true);
  for (auto _ : state) {
    std::filesystem::remove(m.cacheHost);
    auto cache = platform::com::make_object<TPluginsCache>();
    cache->Read(false);
    if (cache->FromCacheFile()) state.SkipWithError("the cache was used");
    benchmark::DoNotOptimize(cache->get_Count());
  }
}
BENCHMARK(BM_ColdRebuildSteady)->Apply(SizeArgs)->Iterations(5);

void BM_WarmHit(benchmark::State& state) {
  BenchMachine& m = Machine(static_cast<int>(state.range(0)));
  platform::com::make_object<TPluginsCache>()->Read(true);
  for (auto _ : state) {
    auto cache = platform::com::make_object<TPluginsCache>();
    cache->Read(false);
    if (!cache->FromCacheFile()) state.SkipWithError("the cache was rebuilt");
    benchmark::DoNotOptimize(cache->get_Count());
  }
  (void)m;
}
BENCHMARK(BM_WarmHit)->Apply(SizeArgs);

void BM_FilteredRead(benchmark::State& state) {
  (void)Machine(static_cast<int>(state.range(0)));
  platform::com::make_object<TPluginsCache>()->Read(true);
  for (auto _ : state) {
    auto cache = platform::com::make_object<TPluginsCacheEx>();
    cache->Read(false);
    benchmark::DoNotOptimize(cache->get_Count());
  }
}
BENCHMARK(BM_FilteredRead)->Apply(SizeArgs);

void BM_FullSearch(benchmark::State& state) {
  (void)Machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto search = platform::com::make_object<TPluginSearch>();
    const int count = search->StartSearch("changes");
    int hits = 0;
    for (int i = 0; i < count; ++i) hits += search->NextItem() ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_FullSearch)->Apply(SizeArgs)->Iterations(3);

std::string ReadHost(const std::filesystem::path& file) {
  std::string bytes;
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return bytes;
}

// Baseline of the warm hit: the folder listed with one stat per file, and the cache file read once.
void BM_BaselineListAndReadCache(benchmark::State& state) {
  BenchMachine& m = Machine(static_cast<int>(state.range(0)));
  platform::com::make_object<TPluginsCache>()->Read(true);
  for (auto _ : state) {
    long long sum = 0;
    DIR* d = ::opendir(m.hostFolder.c_str());
    while (dirent* e = ::readdir(d)) {
      struct stat st;
      if (::stat((m.hostFolder / e->d_name).c_str(), &st) == 0) sum += st.st_size + st.st_mtime;
    }
    ::closedir(d);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(ReadHost(m.cacheHost).size());
  }
}
BENCHMARK(BM_BaselineListAndReadCache)->Apply(SizeArgs);

// Baseline of the rebuild: every plugin file read once and its header split into lines.
void BM_BaselineReadAndSplitHeaders(benchmark::State& state) {
  BenchMachine& m = Machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t lines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m.hostFolder)) {
      const std::string bytes = ReadHost(entry.path());
      std::vector<std::string> header;
      std::size_t start = 0;
      while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        if (end == start) break;  // the separating empty line
        header.emplace_back(bytes, start, end - start);
        start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      }
      lines += header.size();
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_BaselineReadAndSplitHeaders)->Apply(SizeArgs)->Iterations(3);

// The parts of a hit and of a rebuild, to see where the time goes.
void BM_PartListing(benchmark::State& state) {
  (void)Machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto plugins = platform::com::make_object<TPlugins>();
    plugins->Read();
    benchmark::DoNotOptimize(plugins->CurrentCacheValue());
  }
}
BENCHMARK(BM_PartListing)->Apply(SizeArgs);

void BM_PartLoadCacheFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  (void)Machine(n);
  auto warm = platform::com::make_object<TPluginsCache>();
  warm->Read(true);
  const std::string key = warm->Table().Key();
  for (auto _ : state) {
    TNQCacheFile file("bench" + std::to_string(n) + ".cache");
    if (!file.IsValid(key) || !file.LoadCache()) state.SkipWithError("invalid");
    benchmark::DoNotOptimize(file.Count());
  }
}
BENCHMARK(BM_PartLoadCacheFile)->Apply(SizeArgs);

void BM_PartHeaderLoads(benchmark::State& state) {
  (void)Machine(static_cast<int>(state.range(0)));
  auto plugins = platform::com::make_object<TPlugins>();
  plugins->Read();
  const std::string dir = "C:\\p" + std::to_string(state.range(0)) + "\\";
  for (auto _ : state) {
    TPluginLoader loader;
    for (int i = 1; i <= plugins->get_Count(); ++i) {
      loader.ResetDefaults();
      loader.LoadOnlyTypeInfo = true;
      loader.LoadPluginFile(dir + plugins->Item(i));
    }
    benchmark::DoNotOptimize(loader.Name);
  }
}
BENCHMARK(BM_PartHeaderLoads)->Apply(SizeArgs)->Iterations(3);

void BM_PartSortAndSave(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  (void)Machine(n);
  auto warm = platform::com::make_object<TPluginsCache>();
  warm->Read(true);
  for (auto _ : state) {
    TNQCacheFile file = warm->Table();
    file.Sort();
    if (!file.SaveCache()) state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_PartSortAndSave)->Apply(SizeArgs)->Iterations(3);

// The header reader's own work on bytes already read (no path lookup, no sharing locks).
void BM_PartParseOnly(benchmark::State& state) {
  BenchMachine& m = Machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TNQPlugin reader;
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m.hostFolder)) {
      reader.LoadText(ReadHost(entry.path()), false);
      n += reader.ReadKey("NAME").size() + reader.ReadKey("UIPATH 1").size() + reader.ReadKey("OSVERSION").size();
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PartParseOnly)->Apply(SizeArgs)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
