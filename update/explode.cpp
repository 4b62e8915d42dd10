// Method 6, imploding: a 4 KB or 8 KB sliding dictionary whose output is coded with two or
// three Shannon-Fano trees (literals when flag bit 2 is set, lengths, distances), the trees'
// bit lengths stored run-length coded in front of the data.
#include <algorithm>
#include <numeric>
#include <vector>

#include "update/zipstream.h"

namespace zipstream {
namespace {

// A decoding table indexed by the next 16 bits of the input as they arrive (first bit lowest):
// each entry holds the symbol in its low byte and the code length above.
using Tree = std::vector<std::uint16_t>;

unsigned reverse_bits(unsigned value, int bits) {
  unsigned r = 0;
  for (int i = 0; i < bits; ++i, value >>= 1) r = (r << 1) | (value & 1);
  return r;
}

int read_tree(BitReader& in, std::size_t values, Tree& tree) {
  unsigned bytes = 0;
  if (!in.bits(8, bytes)) return kZipReadFailed;
  std::vector<int> lengths;
  lengths.reserve(values);
  for (unsigned i = 0; i <= bytes; ++i) {
    unsigned b = 0;
    if (!in.bits(8, b)) return kZipReadFailed;
    const std::size_t count = (b >> 4) + 1;
    if (lengths.size() + count > values) return kZipBadData;
    lengths.insert(lengths.end(), count, static_cast<int>(b & 15) + 1);
  }
  if (lengths.size() != values) return kZipBadData;

  // The codes as the format assigns them: lengths sorted ascending (equal lengths keep their
  // order), then from the longest code up, each code the previous one plus 2^(16 - length)
  // of the previous length; a complete tree ends exactly at 2^16.
  std::vector<std::size_t> order(values);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
  std::vector<std::uint32_t> codes(values);
  std::uint32_t code = 0, increment = 0;
  int last_length = 0;
  for (std::size_t i = values; i-- > 0;) {
    code += increment;
    if (code >= 0x10000) return kZipBadData;
    const int length = lengths[order[i]];
    if (length != last_length) {
      last_length = length;
      increment = 1u << (16 - length);
    }
    codes[order[i]] = code;
  }
  if (code + increment != 0x10000) return kZipBadData;

  // The code's first bit (its highest) comes first in the input.
  tree.assign(0x10000, 0);
  for (std::size_t s = 0; s < values; ++s) {
    const int length = lengths[s];
    const unsigned first = reverse_bits(codes[s] >> (16 - length), length);
    const auto entry = static_cast<std::uint16_t>(length << 8 | s);
    for (unsigned rest = 0; rest < (1u << (16 - length)); ++rest) tree[first | rest << length] = entry;
  }
  return kZipOk;
}

bool decode(BitReader& in, const Tree& tree, unsigned& symbol) {
  const std::uint16_t entry = tree[in.peek16()];
  symbol = entry & 0xFF;
  return in.drop(entry >> 8);
}

}  // namespace

int Explode(BitReader& in, Output& out, const Progress& progress, std::uint16_t flags) {
  const bool big_dictionary = flags & 2;
  const bool literal_tree = flags & 4;
  const int low_bits = big_dictionary ? 7 : 6;
  const unsigned min_match = literal_tree ? 3 : 2;

  Tree literals, lengths, distances;
  if (literal_tree)
    if (int rc = read_tree(in, 256, literals)) return rc;
  if (int rc = read_tree(in, 64, lengths)) return rc;
  if (int rc = read_tree(in, 64, distances)) return rc;

  // Bytes before the start of the output count as zeros.
  std::vector<unsigned char> window(kWindowSize, 0);
  std::size_t pos = 0;
  std::uint64_t left = out.room();
  auto put = [&](unsigned char c) -> int {
    window[pos++] = c;
    --left;
    if (pos == kWindowSize) {
      pos = 0;
      return out.write(window.data(), kWindowSize);
    }
    return kZipOk;
  };

  while (left > 0) {
    if (progress.abort) return kZipAborted;
    unsigned flag = 0;
    if (!in.bits(1, flag)) return kZipReadFailed;
    if (flag) {
      unsigned c = 0;
      if (!(literal_tree ? decode(in, literals, c) : in.bits(8, c))) return kZipReadFailed;
      if (int rc = put(static_cast<unsigned char>(c))) return rc;
      continue;
    }
    unsigned low = 0, high = 0, length = 0;
    if (!in.bits(low_bits, low) || !decode(in, distances, high) || !decode(in, lengths, length))
      return kZipReadFailed;
    const unsigned distance = (high << low_bits | low) + 1;
    if (length == 63) {
      unsigned extra = 0;
      if (!in.bits(8, extra)) return kZipReadFailed;
      length += extra;
    }
    length += min_match;
    std::size_t from = (pos + kWindowSize - distance) % kWindowSize;
    for (unsigned i = 0; i < length && left > 0; ++i) {
      const unsigned char c = window[from];
      from = (from + 1) % kWindowSize;
      if (int rc = put(c)) return rc;
    }
  }
  if (pos > 0) return out.write(window.data(), pos);
  return kZipOk;
}

}  // namespace zipstream
