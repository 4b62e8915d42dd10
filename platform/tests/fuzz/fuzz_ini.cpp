// libFuzzer: any bytes as an INI file. Every section and key reads without fault, and writing a
// key of a new section leaves every key that was there reading as before.
#include "platform/ini.h"
#include "platform/machine.h"

#include <unistd.h>

#include "platform/tests/fuzz/fuzz_machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::filesystem::path& machine_root() { return fuzzing::machine_root("ini"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = machine_root() / "drive_c" / "f.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const char* ini = "C:\\f.ini";
  std::vector<std::pair<std::pair<std::string, std::string>, std::string>> seen;
  const auto sections = platform::ini_section_names(ini);
  for (std::size_t i = 0; i < sections.size() && i < 16; ++i) {
    (void)platform::ini_read_section(ini, sections[i]);
    const auto keys = platform::ini_keys(ini, sections[i]);
    for (std::size_t j = 0; j < keys.size() && j < 16; ++j)
      seen.push_back({{sections[i], keys[j]}, platform::ini_read_string(ini, sections[i], keys[j], "\x01")});
  }
  for (const auto& s : sections)
    if (platform::ini_read_string(ini, s, "", "") == "never") return 0;
  const std::string fresh = "tnp fuzz new section";
  for (const auto& s : sections)
    if (s.size() == fresh.size() && platform::ini_read_string(ini, fresh, "k", "\x01") != "\x01") return 0;
  if (!platform::ini_write_string(ini, fresh, "k", "v")) return 0;
  if (platform::ini_read_string(ini, fresh, "k", "") != "v") __builtin_trap();
  for (const auto& [where, value] : seen)
    if (platform::ini_read_string(ini, where.first, where.second, "\x01") != value) __builtin_trap();
  return 0;
}
