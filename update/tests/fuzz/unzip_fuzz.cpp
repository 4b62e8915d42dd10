// libFuzzer over the ZIP reader: the input is an archive as it stands, or, when it does not
// begin with "PK", the compressed data of one member (method and flags from its first bytes)
// wrapped in a valid archive, so the decoders see the input directly. Every member is
// extracted; failures are expected, crashes and writes outside the target folder are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "platform/path.h"
#include "update/tests/zip_builder.h"
#include "update/unzip.h"

namespace fs = std::filesystem;

namespace {

const fs::path& machine_root() {
  static const fs::path root = [] {
    std::string base = (fs::temp_directory_path() / "tnp-unzip-fuzz-XXXXXX").string();
    if (!::mkdtemp(base.data())) std::abort();
    fs::path r = fs::path(base) / "machine";
    platform::Machine::create(r);
    platform::Machine::set_current(r);
    return r;
  }();
  return root;
}

// Entries of the drive outside the target folder.
std::size_t count_entries(const fs::path& drive) {
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "out") it.disable_recursion_pending();
    else ++n;
  }
  return n;
}

std::string wrap(const std::uint8_t* data, std::size_t size) {
  const std::uint16_t methods[] = {0, 1, 6, 8};
  ziptest::Member m;
  m.name = "m.bin";
  m.method = methods[data[0] & 3];
  m.flags = static_cast<std::uint16_t>(data[1] & 0x0E);  // implode options, sizes after the data
  m.uncompressed = data[2] | data[3] << 8 | (data[4] & 0x0F) << 16;
  m.payload.assign(reinterpret_cast<const char*>(data) + 5, size - 5);
  m.content = "";  // the CRC is wrong unless the fuzzer finds it; decoding is what counts
  m.crc = data[1] & 1 ? 0 : 0x12345678;
  if (m.method == 0 && m.payload.empty()) m.payload = "x";
  return ziptest::build({m});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = machine_root();
  const fs::path drive = root / "drive_c";
  std::string bytes;
  if (size >= 2 && data[0] == 'P' && data[1] == 'K') bytes.assign(reinterpret_cast<const char*>(data), size);
  else if (size >= 6) bytes = wrap(data, size);
  else return 0;
  {
    std::ofstream(drive / "in.zip", std::ios::binary | std::ios::trunc) << bytes;
  }
  (void)ExtractMatching("C:\\in.zip", "C:\\out\\", "*.*");
  // Nothing may land beside the target folder.
  static const std::size_t skeleton = count_entries(drive);
  if (count_entries(drive) != skeleton) std::abort();
  std::error_code ec;
  fs::remove_all(drive / "out", ec);
  return 0;
}
