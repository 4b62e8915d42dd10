#include "platform/registry/regf_create.h"

#include "platform/host_file.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kBaseBlock = 0x1000;
constexpr std::size_t kBinSize = 0x1000;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t filetime_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return (static_cast<std::uint64_t>(s) + 11644473600ULL) * 10000000ULL;
}

// A self-relative security descriptor: owner Administrators, group SYSTEM, a DACL that gives
// Everyone full access to the key and what is created below it.
std::vector<std::uint8_t> security_descriptor() {
  const std::uint8_t owner[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};  // S-1-5-32-544
  const std::uint8_t group[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};                     // S-1-5-18
  const std::uint8_t dacl[] = {2, 0, 28, 0, 1, 0, 0, 0,                                  // ACL, one ACE
                               0, 0x03, 20, 0, 0x3F, 0x00, 0x0F, 0x00,                   // allow, inherit, KEY_ALL_ACCESS
                               1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};                      // S-1-1-0
  std::vector<std::uint8_t> sd(20);
  sd[0] = 1;
  put16(sd, 2, 0x8004);  // self-relative, DACL present
  const std::size_t owner_at = sd.size();
  sd.insert(sd.end(), std::begin(owner), std::end(owner));
  const std::size_t group_at = sd.size();
  sd.insert(sd.end(), std::begin(group), std::end(group));
  const std::size_t dacl_at = sd.size();
  sd.insert(sd.end(), std::begin(dacl), std::end(dacl));
  put32(sd, 4, static_cast<std::uint32_t>(owner_at));
  put32(sd, 8, static_cast<std::uint32_t>(group_at));
  put32(sd, 12, 0);
  put32(sd, 16, static_cast<std::uint32_t>(dacl_at));
  return sd;
}

}  // namespace

bool create_empty_regf(const std::filesystem::path& file, std::string& error, const std::string& root_name) {
  if (root_name.empty() || root_name.size() > 255) {
    error = "root key name must have 1 to 255 characters";
    return false;
  }
  const std::uint64_t now = filetime_now();
  std::vector<std::uint8_t> b(kBaseBlock + kBinSize, 0);

  // Base block.
  std::memcpy(b.data(), "regf", 4);
  put32(b, 0x04, 1);  // sequence numbers equal: a clean hive
  put32(b, 0x08, 1);
  put64(b, 0x0C, now);
  put32(b, 0x14, 1);  // format 1.3
  put32(b, 0x18, 3);
  put32(b, 0x1C, 0);  // primary file
  put32(b, 0x20, 1);  // direct memory load
  put32(b, 0x24, 0x20);  // root cell
  put32(b, 0x28, static_cast<std::uint32_t>(kBinSize));
  put32(b, 0x2C, 1);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 0x1FC; i += 4)
    sum ^= static_cast<std::uint32_t>(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24));
  put32(b, 0x1FC, sum);

  // The one hive bin.
  const std::size_t bin = kBaseBlock;
  std::memcpy(b.data() + bin, "hbin", 4);
  put32(b, bin + 4, 0);
  put32(b, bin + 8, static_cast<std::uint32_t>(kBinSize));
  put64(b, bin + 0x14, now);

  auto round8 = [](std::size_t n) { return (n + 7) & ~std::size_t{7}; };

  // Root key (nk).
  const std::size_t nk = 0x20;
  const std::size_t nk_size = round8(4 + 76 + root_name.size());
  const std::size_t sk = nk + nk_size;
  const auto sd = security_descriptor();
  const std::size_t sk_size = round8(4 + 20 + sd.size());
  const std::size_t free_at = sk + sk_size;
  if (free_at + 8 > kBinSize) {
    error = "root key name too long for the hive bin";
    return false;
  }
  const std::size_t k = bin + nk;
  put32(b, k, static_cast<std::uint32_t>(-static_cast<std::int32_t>(nk_size)));
  std::memcpy(b.data() + k + 4, "nk", 2);
  put16(b, k + 6, 0x2C);  // hive entry, no delete, ASCII name
  put64(b, k + 8, now);
  put32(b, k + 0x10, 0);      // access bits
  put32(b, k + 0x14, kNone);  // parent
  put32(b, k + 0x18, 0);      // subkeys
  put32(b, k + 0x1C, 0);      // volatile subkeys
  put32(b, k + 0x20, kNone);
  put32(b, k + 0x24, kNone);
  put32(b, k + 0x28, 0);      // values
  put32(b, k + 0x2C, kNone);
  put32(b, k + 0x30, static_cast<std::uint32_t>(sk));
  put32(b, k + 0x34, kNone);  // class name
  put16(b, k + 0x4C, static_cast<std::uint16_t>(root_name.size()));
  put16(b, k + 0x4E, 0);
  std::memcpy(b.data() + k + 0x50, root_name.data(), root_name.size());

  // Security (sk), a ring of one.
  const std::size_t s = bin + sk;
  put32(b, s, static_cast<std::uint32_t>(-static_cast<std::int32_t>(sk_size)));
  std::memcpy(b.data() + s + 4, "sk", 2);
  put32(b, s + 8, static_cast<std::uint32_t>(sk));
  put32(b, s + 12, static_cast<std::uint32_t>(sk));
  put32(b, s + 16, 1);
  put32(b, s + 20, static_cast<std::uint32_t>(sd.size()));
  std::memcpy(b.data() + s + 24, sd.data(), sd.size());

  // The rest of the bin is one free cell.
  put32(b, bin + free_at, static_cast<std::uint32_t>(kBinSize - free_at));

  if (const int e = replace_file(file, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))) {
    error = "cannot write " + file.string() + ": " + std::strerror(e);
    return false;
  }
  return true;
}

}  // namespace platform
