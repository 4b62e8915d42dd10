// Internal to the ZIP reader: the bounded input of one member's compressed data, the output
// with its CRC-32 and size cap, the bit reader, and the decoders of the older methods.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/file.h"
#include "update/ziptypes.h"

namespace zipstream {

inline constexpr std::size_t kInputBlock = 4096;
inline constexpr std::size_t kWindowSize = 32768;

// Progress, abort and message pumping of one extraction.
struct Progress {
  const ZipNotify* notify = nullptr;
  int command = 0;
  std::int64_t compressed_size = 0;
  std::int16_t percent = 0;
  bool abort = false;
  // Called at every refill: pumps messages, updates the percentage, polls for aborting.
  void step(std::uint64_t compressed_read);
};

// The member's compressed data: never more than the recorded compressed size, never beyond
// the end of the file. Read in blocks of 4,096 bytes.
class Input {
 public:
  Input(platform::File& file, std::uint64_t limit, Progress& progress)
      : file_(file), left_(limit), progress_(progress) {}
  // -1 at the end of the data (or after a read failure).
  int byte() {
    if (pos_ == fill_ && !refill()) return -1;
    return buffer_[pos_++];
  }
  // The unread part of the current block, refilled when empty; empty at the end.
  std::span<const unsigned char> block() {
    if (pos_ == fill_) refill();
    return {buffer_.data() + pos_, fill_ - pos_};
  }
  void consume(std::size_t n) { pos_ += n; }
  void unread(std::size_t n) { pos_ -= n; }
  [[nodiscard]] bool failed() const { return failed_; }       // a read of the file failed
  [[nodiscard]] std::uint64_t consumed() const { return delivered_ - (fill_ - pos_); }

 private:
  bool refill();
  platform::File& file_;
  std::uint64_t left_;
  Progress& progress_;
  std::array<unsigned char, kInputBlock> buffer_{};
  std::size_t pos_ = 0;
  std::size_t fill_ = 0;
  std::uint64_t delivered_ = 0;
  bool failed_ = false;
};

// The output file: every block updates the CRC-32, reports its size and is refused beyond the
// recorded uncompressed size.
class Output {
 public:
  Output(platform::File& file, std::uint64_t limit, const ZipReportHook& report, ZipReport& record)
      : file_(file), limit_(limit), report_(report), record_(record) {}
  // 0, or kZipBadData when the data runs past the recorded size, kZipWriteFailed on a failed write.
  [[nodiscard]] int write(const unsigned char* data, std::size_t size);
  [[nodiscard]] std::uint64_t written() const { return written_; }
  [[nodiscard]] std::uint64_t room() const { return limit_ - written_; }
  [[nodiscard]] std::uint32_t crc() const { return crc_; }

 private:
  platform::File& file_;
  std::uint64_t limit_;
  const ZipReportHook& report_;
  ZipReport& record_;
  std::uint64_t written_ = 0;
  std::uint32_t crc_ = 0;
};

// Bits of the input, least significant first.
class BitReader {
 public:
  explicit BitReader(Input& in) : in_(in) {}
  // False when fewer than n (at most 24) bits are left.
  bool bits(int n, unsigned& value) {
    if (count_ < n) fill();
    if (count_ < n) return false;
    value = static_cast<unsigned>(buffer_ & ((1ull << n) - 1));
    buffer_ >>= n;
    count_ -= n;
    return true;
  }
  // The next 16 bits, zeros past the end; drop() then takes what was used.
  unsigned peek16() {
    if (count_ < 16) fill();
    return static_cast<unsigned>(buffer_ & 0xFFFF);
  }
  bool drop(int n) {
    if (n > count_) return false;
    buffer_ >>= n;
    count_ -= n;
    return true;
  }
  // Whole bytes read from the input but not used: what follows the data starts that far back.
  [[nodiscard]] std::size_t unused_bytes() const { return static_cast<std::size_t>(count_ / 8); }

 private:
  void fill() {
    while (count_ <= 56) {
      const int b = in_.byte();
      if (b < 0) break;
      buffer_ |= static_cast<std::uint64_t>(b) << count_;
      count_ += 8;
    }
  }
  Input& in_;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

// The decoders of the older methods: both run until the recorded size is reached (data that
// ends before gives kZipReadFailed) and never write past it.
[[nodiscard]] int Unshrink(BitReader& in, Output& out, const Progress& progress);
[[nodiscard]] int Explode(BitReader& in, Output& out, const Progress& progress, std::uint16_t flags);

}  // namespace zipstream
