// libFuzzer: any bytes as a plugin file: the header reader and its checks either accept it or
// raise the suite's exception; the getters and the header search never fault.
#include "engine/NQPlugin.h"
#include "engine/PluginLoader.h"
#include "engine/TarnixException.h"
#include "platform/machine.h"

#include <unistd.h>

#include "platform/tests/fuzz/fuzz_machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& machine_root() { return fuzzing::machine_root("plugin"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(machine_root() / "drive_c" / "p.plugin", std::ios::binary | std::ios::trunc);
    out << text;
  }
  for (bool typeOnly : {false, true}) {
    TPluginLoader loader;
    loader.LoadOnlyTypeInfo = typeOnly;
    try {
      loader.LoadPluginFile("C:\\p.plugin");
    } catch (const ETarnixException&) {
    }
    // Out-of-range indexes raise the range error, as the lists' own checks do.
    auto get = [](auto&& f) {
      try {
        (void)f();
      } catch (const std::exception&) {
      }
    };
    for (int i = -1; i <= 22; ++i) {
      get([&] { return loader.GetUIPath(i); });
      get([&] { return loader.GetElementText(i); });
      get([&] { return loader.GetData(i); });
      get([&] { return loader.GetComment(i); });
      get([&] { return loader.GetDescription(i); });
      get([&] { return loader.GetBodyLine(i); });
    }
  }
  TNQPlugin reader;
  reader.LoadText(text, true);
  std::string key, snippet;
  (void)reader.FindInHeader("a", key, snippet);
  (void)reader.FindInHeader("name", key, snippet);
  (void)reader.ReadIndexedKeys("DESCRIPTION", 20);
  (void)reader.ReadIntKey("TYPE");
  (void)TNQPlugin::StripQuotes(text);
  (void)TPluginLoader::StripBackslashes(text);
  return 0;
}
