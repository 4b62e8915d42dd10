// Dotted version texts ("1.2.3.4"): parts, running sums, formatting and comparison.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TNQVersionToolbox {
 public:
  // Sets the four parts from the text; pieces that are no integer give 0.
  void ParseVersion(std::string_view text);
  // Parses the text and adds its four parts to the totals.
  void AddVersion(std::string_view text);
  // "3.07", "3.07.02" or "3.07.02.0015" from the totals (the build only together with the release).
  [[nodiscard]] std::string FormatVersion(bool with_release, bool with_build) const;
  // The major part as an integer, the other three as four-digit decimal fractions, so 1.1 and
  // 1.10 are equal, 1.9 is newer than 1.10, and 10.0 is newer than 9.0. A piece after the first
  // with a character other than a digit makes the number 0; digits after the fourth of a
  // fraction are not counted.
  [[nodiscard]] static std::int64_t VersionToNumber(std::string_view text);
  // 0 equal, 1 the first is newer, 2 the second is newer. The parts are read as VersionToNumber
  // reads them, except that every digit of a fraction counts (1.0.0.12346 is newer than
  // 1.0.0.12345).
  [[nodiscard]] static int CompareVersions(std::string_view first, std::string_view second);

  [[nodiscard]] std::int32_t Major() const { return parts_[0]; }
  [[nodiscard]] std::int32_t Minor() const { return parts_[1]; }
  [[nodiscard]] std::int32_t Release() const { return parts_[2]; }
  [[nodiscard]] std::int32_t Build() const { return parts_[3]; }
  [[nodiscard]] std::int32_t Total(int index) const { return totals_.at(index); }

 private:
  std::array<std::int32_t, 4> parts_{};
  std::array<std::int32_t, 4> totals_{};
};
