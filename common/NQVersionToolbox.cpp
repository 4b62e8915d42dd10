#include "common/NQVersionToolbox.h"

#include "common/NQTools.h"

#include <charconv>
#include <vector>

namespace {

// The dotted pieces: empty inner pieces kept, an empty last piece dropped.
std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> list;
  NQ_SplitString(text, ".", list);
  return list;
}

// A decimal integer with an optional sign, as the suite's string-to-integer routine reads it;
// 0 for anything else.
std::int32_t to_int(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 0;
  return v;
}

// The first four digits of a fraction piece, padded on the right; -1 when it holds a non-digit.
std::int64_t fraction(std::string_view piece) {
  std::int64_t v = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] < '0' || piece[i] > '9') return -1;
  }
  for (std::size_t i = 0; i < 4; ++i) v = v * 10 + (i < piece.size() ? piece[i] - '0' : 0);
  return v;
}

}  // namespace

void TNQVersionToolbox::ParseVersion(std::string_view text) {
  parts_ = {};
  const std::vector<std::string> list = pieces(text);
  for (std::size_t i = 0; i < 4 && i < list.size(); ++i) parts_[i] = to_int(list[i]);
}

void TNQVersionToolbox::AddVersion(std::string_view text) {
  ParseVersion(text);
  for (std::size_t i = 0; i < 4; ++i) {
    // The totals wrap as the 32-bit sums they are, without undefined overflow.
    totals_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(totals_[i]) + static_cast<std::uint32_t>(parts_[i]));
  }
}

std::string TNQVersionToolbox::FormatVersion(bool with_release, bool with_build) const {
  auto padded = [](std::int32_t v, std::size_t width) {
    std::string s = std::to_string(v < 0 ? -static_cast<std::int64_t>(v) : v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return v < 0 ? "-" + s : s;
  };
  std::string out = std::to_string(totals_[0]) + "." + padded(totals_[1], 2);
  if (with_release) {
    out += "." + padded(totals_[2], 2);
    if (with_build) out += "." + padded(totals_[3], 4);
  }
  return out;
}

std::int64_t TNQVersionToolbox::VersionToNumber(std::string_view text) {
  const std::vector<std::string> list = pieces(text);
  // The major part keeps within the range where twelve fraction digits fit into 64 bits.
  constexpr std::int64_t kMajorLimit = 9'000'000;
  std::int64_t major = list.empty() ? 0 : to_int(list[0]);
  if (major > kMajorLimit) major = kMajorLimit;
  if (major < -kMajorLimit) major = -kMajorLimit;
  std::int64_t number = major * 1'000'000'000'000;
  std::int64_t scale = 100'000'000;
  for (std::size_t i = 1; i < 4; ++i, scale /= 10'000) {
    const std::int64_t f = fraction(i < list.size() ? std::string_view(list[i]) : std::string_view());
    if (f < 0) return 0;
    number += f * scale;
  }
  return number;
}

namespace {

// What a comparison looks at: the major part, and the next three as decimal fractions whose
// digits all count (trailing zeros dropped, so that "1" and "10" are the same fraction).
struct VersionKey {
  std::int64_t major = 0;
  std::array<std::string, 3> fractions;
};

VersionKey version_key(std::string_view text) {
  const std::vector<std::string> list = pieces(text);
  VersionKey key;
  for (std::size_t i = 1; i < 4; ++i) {
    std::string digits = i < list.size() ? list[i] : std::string();
    if (fraction(digits) < 0) return {};  // as VersionToNumber: the version counts as 0
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    key.fractions[i - 1] = std::move(digits);
  }
  key.major = list.empty() ? 0 : to_int(list[0]);
  return key;
}

}  // namespace

int TNQVersionToolbox::CompareVersions(std::string_view first, std::string_view second) {
  const VersionKey a = version_key(first);
  const VersionKey b = version_key(second);
  if (a.major != b.major) return a.major > b.major ? 1 : 2;
  for (std::size_t i = 0; i < 3; ++i) {
    // Digit strings without trailing zeros compare as the fractions they stand for.
    if (const int c = a.fractions[i].compare(b.fractions[i]); c != 0) return c > 0 ? 1 : 2;
  }
  return 0;
}
