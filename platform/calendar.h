// The proleptic Gregorian calendar on day numbers: OLE dates count days from 1899-12-30 (day 0),
// as Windows' DATE does. One home for the arithmetic that the coercions and the script's date
// functions share.
#pragma once

#include <cstdint>

namespace platform::calendar {

struct Civil {
  std::int64_t year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Rounds towards minus infinity, as calendar arithmetic on negative numbers needs.
[[nodiscard]] constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

[[nodiscard]] bool is_leap_year(std::int64_t year);
// 28..31; `month` 1..12.
[[nodiscard]] int days_in_month(std::int64_t year, int month);

// The OLE day number of a date (0 = 1899-12-30); `month` 1..12, `day` 1..31 (later days carry).
[[nodiscard]] std::int64_t day_number(std::int64_t year, int month, int day);
// The date of an OLE day number.
[[nodiscard]] Civil civil_of(std::int64_t day);
// 1 = Sunday ... 7 = Saturday.
[[nodiscard]] int weekday_of(std::int64_t day);

}  // namespace platform::calendar
