// Builds ZIP archives byte by byte for the reader's tests: members with any method, flags,
// sizes and names, so that a damaged archive shows exactly the damage a test wants.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

inline void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline std::uint32_t get32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
                                    static_cast<unsigned char>(s[at + 2]) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}

inline std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline std::string raw_deflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// 15 June 2021, 11:30:14.
inline constexpr std::uint32_t kDosTime = (((2021u - 1980) << 9 | 6u << 5 | 15u) << 16) | (11u << 11 | 30u << 5 | 7u);

struct Member {
  std::string name{};
  std::string content{};          // the original bytes
  std::uint16_t method = 0;     // 0 stored, 8 deflated (payload made here), others: payload given
  std::string payload{};        // the data as stored; filled from content for methods 0 and 8
  std::uint16_t flags = 0;
  std::uint8_t attributes = 0x20;
  std::uint8_t host = 0;        // MS-DOS
  std::string local_name{};     // the name in the local header when it differs
  // Lies written into the headers (when set).
  std::int64_t crc = -1, compressed = -1, uncompressed = -1, local_offset = -1, local_name_length = -1;
  bool descriptor_signature = true;
};

// The archive; `offsets` receives where each local header starts.
inline std::string build(std::vector<Member> members, std::vector<std::size_t>* offsets = nullptr) {
  std::string local, central;
  for (auto& m : members) {
    if (m.payload.empty() && m.method == 0) m.payload = m.content;
    if (m.payload.empty() && m.method == 8) m.payload = raw_deflate(m.content);
    const std::uint32_t crc = m.crc >= 0 ? static_cast<std::uint32_t>(m.crc) : crc_of(m.content);
    const std::uint32_t csize = m.compressed >= 0 ? static_cast<std::uint32_t>(m.compressed) : static_cast<std::uint32_t>(m.payload.size());
    const std::uint32_t usize = m.uncompressed >= 0 ? static_cast<std::uint32_t>(m.uncompressed) : static_cast<std::uint32_t>(m.content.size());
    const std::string& lname = m.local_name.empty() ? m.name : m.local_name;
    const std::size_t offset = local.size();
    if (offsets) offsets->push_back(offset);
    const bool after = m.flags & 8;
    local += "PK\x03\x04";
    put16(local, 20);
    put16(local, m.flags);
    put16(local, m.method);
    put32(local, kDosTime);
    put32(local, after ? 0 : crc);
    put32(local, after ? 0 : csize);
    put32(local, after ? 0 : usize);
    put16(local, static_cast<std::uint32_t>(m.local_name_length >= 0 ? m.local_name_length : static_cast<std::int64_t>(lname.size())));
    put16(local, 0);
    local += lname + m.payload;
    if (after) {
      if (m.descriptor_signature) local += "PK\x07\x08";
      put32(local, crc);
      put32(local, csize);
      put32(local, usize);
    }
    central += "PK\x01\x02";
    put16(central, static_cast<std::uint32_t>(m.host) << 8 | 20);
    put16(central, 20);
    put16(central, m.flags);
    put16(central, m.method);
    put32(central, kDosTime);
    put32(central, crc);
    put32(central, csize);
    put32(central, usize);
    put16(central, static_cast<std::uint32_t>(m.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, m.attributes);
    put32(central, m.local_offset >= 0 ? static_cast<std::uint32_t>(m.local_offset) : static_cast<std::uint32_t>(offset));
    central += m.name;
  }
  std::string end = "PK\x05\x06";
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint32_t>(members.size()));
  put16(end, static_cast<std::uint32_t>(members.size()));
  put32(end, static_cast<std::uint32_t>(central.size()));
  put32(end, static_cast<std::uint32_t>(local.size()));
  put16(end, 0);
  return local + central + end;
}

}  // namespace ziptest
