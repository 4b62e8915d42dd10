// libFuzzer: any bytes as a Windows "regf" hive file, loaded as reg_load_key loads one: it loads
// or is refused, in time, and a loaded one answers the enumeration of every key.
#include "platform/registry/hive.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace rd = platform::registry_detail;

namespace {

std::size_t walk(const rd::Key& k) {
  std::size_t n = 1 + k.values().size();
  for (const rd::Key* c : k.children) n += walk(*c);
  return n;
}

const std::filesystem::path& scratch() {
  static const std::filesystem::path file = [] {
    const char* shm = "/dev/shm";
    const std::filesystem::path dir = std::filesystem::exists(shm) ? shm : std::filesystem::temp_directory_path();
    return dir / ("tnp-fuzz-regf-" + std::to_string(::getpid()) + ".dat");
  }();
  static const bool cleanup = [] {
    std::atexit([] { std::filesystem::remove(scratch()); });
    return true;
  }();
  (void)cleanup;
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rd::Hive hive(scratch(), rd::HiveFormat::Regf, false, "REGISTRY\\Machine");
  if (hive.refresh() == platform::kErrorSuccess && hive.root()) {
    // Every key is read once: no more keys and values than the file has bytes.
    if (walk(*hive.root()) > size) __builtin_trap();
  }
  return 0;
}
