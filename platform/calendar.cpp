#include "platform/calendar.h"

namespace platform::calendar {
namespace {

// Days since 1970-01-01 of a civil date and back, by eras of 400 years (146097 days).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  Civil c;
  c.day = int(doy - (153 * mp + 2) / 5 + 1);
  c.month = int(mp < 10 ? mp + 3 : mp - 9);
  c.year = std::int64_t(yoe) + era * 400 + (c.month <= 2);
  return c;
}

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
constexpr std::int64_t kOleEpoch = -25569;

}  // namespace

bool is_leap_year(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

std::int64_t day_number(std::int64_t year, int month, int day) {
  return days_from_civil(year, unsigned(month), unsigned(day)) - kOleEpoch;
}

Civil civil_of(std::int64_t day) { return civil_from_days(day + kOleEpoch); }

int weekday_of(std::int64_t day) { return int(((day + 6) % 7 + 7) % 7) + 1; }

}  // namespace platform::calendar
