// The calendar that the coercions and the script's date functions share.
#include "platform/calendar.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::calendar;

TEST(Calendar, OleDayNumbersOfKnownDates) {
  struct Case {
    std::int64_t year;
    int month, day;
    std::int64_t number;
    int weekday;
  };
  const Case cases[] = {
      {1899, 12, 30, 0, 7},      {1899, 12, 31, 1, 1},   {1900, 3, 1, 61, 5},
      {1970, 1, 1, 25569, 5},    {2000, 2, 29, 36585, 3}, {2024, 1, 1, 45292, 2},
      {100, 1, 1, -657434, 6},   {9999, 12, 31, 2958465, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(day_number(c.year, c.month, c.day), c.number);
    const Civil back = civil_of(c.number);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(weekday_of(c.number), c.weekday);
  }
  // Days past the month's end carry into the next.
  EXPECT_EQ(day_number(2024, 2, 30), day_number(2024, 3, 1));
}

TEST(Calendar, EveryDayOfTheRangeRoundTrips) {
  std::int64_t expected = day_number(100, 1, 1);
  for (std::int64_t y = 100; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= days_in_month(y, m); ++d, ++expected) {
        ASSERT_EQ(day_number(y, m, d), expected) << y << "-" << m << "-" << d;
      }
    }
  }
  for (std::int64_t n = -657434; n <= 2958465; n += 97) {
    const Civil c = civil_of(n);
    ASSERT_EQ(day_number(c.year, c.month, c.day), n);
  }
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_EQ(days_in_month(2023, 2), 28);
  EXPECT_EQ(floor_div(-1, 7), -1);
}

}  // namespace
