// Method 1, shrinking: LZW with codes of 9 to 13 bits whose width the compressor raises
// (code 256, then 1) and whose leaf codes it frees (code 256, then 2, the partial clearing);
// freed codes are used again from the lowest up.
#include <array>
#include <vector>

#include "update/zipstream.h"

namespace zipstream {
namespace {

constexpr int kFirstFree = 257;
constexpr int kCodes = 8192;      // 13 bits
constexpr std::int16_t kUnused = -1;
constexpr std::size_t kOutBlock = 767;

struct Table {
  std::vector<std::int16_t> prefix = std::vector<std::int16_t>(kCodes, kUnused);
  std::vector<unsigned char> suffix = std::vector<unsigned char>(kCodes, 0);
  int free_code = kFirstFree;

  [[nodiscard]] bool used(int code) const { return code < 256 || (code >= kFirstFree && prefix[code] != kUnused); }
  void advance() {
    while (free_code < kCodes && prefix[free_code] != kUnused) ++free_code;
  }
  void partial_clear() {
    std::vector<bool> has_child(kCodes, false);
    for (int c = kFirstFree; c < kCodes; ++c)
      if (prefix[c] >= kFirstFree) has_child[prefix[c]] = true;
    for (int c = kFirstFree; c < kCodes; ++c)
      if (!has_child[c]) prefix[c] = kUnused;
    free_code = kFirstFree;
    advance();
  }
};

}  // namespace

int Unshrink(BitReader& in, Output& out, const Progress& progress) {
  Table table;
  std::vector<unsigned char> stack(kCodes + 1);
  std::array<unsigned char, kOutBlock> block{};
  std::size_t block_fill = 0;
  int width = 9;
  int last = -1;

  while (out.room() > block_fill) {
    if (progress.abort) return kZipAborted;
    unsigned code = 0;
    if (!in.bits(width, code)) return kZipReadFailed;
    if (code == 256) {
      unsigned control = 0;
      if (!in.bits(width, control)) return kZipReadFailed;
      if (control == 1) {
        if (++width > 13) return kZipBadData;
      } else if (control == 2) {
        table.partial_clear();
      } else {
        return kZipBadData;
      }
      continue;
    }

    // The string of the code, built backwards on the stack.
    std::size_t sp = stack.size();
    int c = static_cast<int>(code);
    if (!table.used(c)) {
      // The code the decoder is about to define (the string of the last code plus its own
      // first character); any other unused code is damage.
      if (c != table.free_code || last < 0) return kZipBadData;
      int first = last;
      for (int steps = 0; first >= kFirstFree; ++steps) {
        if (steps == kCodes || !table.used(first)) return kZipBadData;
        first = table.prefix[first];
      }
      stack[--sp] = static_cast<unsigned char>(first);
      c = last;
    }
    while (c >= kFirstFree) {
      if (sp == 0) return kZipBadData;  // a loop of prefixes
      stack[--sp] = table.suffix[c];
      c = table.prefix[c];
      if (c == 256 || c == kUnused || !table.used(c)) return kZipBadData;
    }
    stack[--sp] = static_cast<unsigned char>(c);

    if (last >= 0 && table.free_code < kCodes) {
      table.prefix[table.free_code] = static_cast<std::int16_t>(last);
      table.suffix[table.free_code] = stack[sp];
      ++table.free_code;
      table.advance();
    }
    last = static_cast<int>(code);

    while (sp < stack.size() && out.room() > block_fill) {
      block[block_fill++] = stack[sp++];
      if (block_fill == block.size()) {
        if (int rc = out.write(block.data(), block_fill)) return rc;
        block_fill = 0;
      }
    }
  }
  if (block_fill > 0) return out.write(block.data(), block_fill);
  return kZipOk;
}

}  // namespace zipstream
