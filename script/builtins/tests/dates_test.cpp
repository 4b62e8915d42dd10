#include "platform/locale.h"
#include "script/builtins/tests/test_support.h"

namespace script::testing {
namespace {

constexpr double kJan1st2024 = 45292;  // a Monday
constexpr double kHour = 1.0 / 24;

TEST(Dates, SerialsCarryOverflowingParts) {
  check_all({
      {"DateSerial", {L(2024), L(1), L(1)}, Dt(kJan1st2024)},
      {"DateSerial", {L(2024), L(13), L(1)}, Dt(45658)},
      {"DateSerial", {L(2024), L(3), L(0)}, Dt(45351)},
      {"DateSerial", {L(2024), L(2), L(30)}, Dt(45352)},
      {"DateSerial", {L(2024), L(0), L(1)}, Dt(45292 - 31)},
      {"DateSerial", {L(99), L(1), L(1)}, Dt(36161)},
      // Two-digit years below 30 are in this century.
      {"DateSerial", {L(0), L(2), L(1)}, Dt(36557)},
      {"DateSerial", {L(29), L(1), L(1)}, Dt(47119)},
      {"DateSerial", {L(30), L(1), L(1)}, Dt(10959)},
      {"DateSerial", {L(100), L(1), L(1)}, Dt(-657434)},
      {"DateSerial", {L(1899), L(12), L(29)}, Dt(-1)},
      fails("DateSerial", {N, L(1), L(1)}, 94),  // Null is no number, as on Windows
      fails("DateSerial", {L(10000), L(1), L(1)}, 5),
      fails("DateSerial", {L(9999), L(12), L(32)}, 5),
      fails("DateSerial", {L(2024), L(1), L(40000)}, 6),
      {"TimeSerial", {L(12), L(30), L(0)}, Dt(0.5 + 30.0 / 1440)},
      {"TimeSerial", {L(25), L(0), L(0)}, Dt(1 + kHour)},
      {"TimeSerial", {L(0), L(90), L(0)}, Dt(1.5 * kHour)},
      // An hour before day 0 is 11 PM on the day before, which OLE writes as -1.958...
      {"TimeSerial", {L(-1), L(0), L(0)}, Dt(-1 - 23 * kHour)},
  });
}

TEST(Dates, PartsOfDatesIncludingNegativeOnes) {
  check_all({
      {"Year", {Dt(kJan1st2024)}, I(2024)},
      {"Month", {Dt(45352)}, I(3)},
      {"Day", {Dt(45351)}, I(29)},
      {"Hour", {Dt(0.75)}, I(18)},
      {"Minute", {Dt(kHour * 1.5)}, I(30)},
      {"Second", {Dt(1.0 / 86400 * 59)}, I(59)},
      // -1.5 is noon of 1899-12-29: the day counts back, the time forward.
      {"Day", {Dt(-1.5)}, I(29)},
      {"Hour", {Dt(-1.5)}, I(12)},
      {"Year", {N}, N},
      {"Year", {L(45292)}, I(2024)},
      {"Weekday", {Dt(kJan1st2024)}, I(2)},
      {"Weekday", {Dt(kJan1st2024), L(2)}, I(1)},
      {"Weekday", {Dt(0)}, I(7)},
      {"DateValue", {Dt(kJan1st2024 + 0.75)}, Dt(kJan1st2024)},
      {"TimeValue", {Dt(kJan1st2024 + 0.75)}, Dt(0.75)},
      fails("Year", {S("not a date")}, 13),
      {"DateValue", {S("1/15/2024 10:30 PM")}, Dt(45306)},
      {"TimeValue", {S("10:30 PM")}, Dt(22.5 * kHour)},
      {"Month", {S("1/15/2024")}, I(1)},
      fails("Weekday", {Dt(1), L(8)}, 5),
  });
}

TEST(Dates, DateAddClampsToTheMonthEnd) {
  check_all({
      {"DateAdd", {S("m"), L(1), Dt(45322)}, Dt(45351)},
      {"DateAdd", {S("yyyy"), L(1), Dt(45351)}, Dt(45716)},
      {"DateAdd", {S("q"), L(1), Dt(kJan1st2024)}, Dt(45292 + 91)},
      {"DateAdd", {S("d"), L(-1), Dt(kJan1st2024)}, Dt(45291)},
      {"DateAdd", {S("ww"), L(1), Dt(kJan1st2024)}, Dt(45299)},
      {"DateAdd", {S("h"), L(25), Dt(kJan1st2024)}, Dt(45293 + kHour)},
      {"DateAdd", {S("n"), L(-30), Dt(kJan1st2024)}, Dt(45291 + 23.5 * kHour)},
      {"DateAdd", {S("S"), L(86400), Dt(0)}, Dt(1)},
      fails("DateAdd", {S("d"), L(1), N}, 94),
      fails("DateAdd", {S("x"), L(1), Dt(0)}, 5),
      fails("DateAdd", {S("yyyy"), L(8000), Dt(kJan1st2024)}, 5),
  });
}

TEST(Dates, DateDiffCountsBoundaries) {
  check_all({
      {"DateDiff", {S("d"), Dt(kJan1st2024), Dt(45352)}, L(60)},
      {"DateDiff", {S("d"), Dt(45352), Dt(kJan1st2024)}, L(-60)},
      {"DateDiff", {S("m"), Dt(45322), Dt(45323)}, L(1)},
      {"DateDiff", {S("yyyy"), Dt(45291), Dt(kJan1st2024)}, L(1)},
      {"DateDiff", {S("q"), Dt(kJan1st2024), Dt(45413)}, L(1)},
      // Saturday to Sunday crosses a week start (Sunday) but not a full week.
      {"DateDiff", {S("ww"), Dt(45297), Dt(45298)}, L(1)},
      {"DateDiff", {S("ww"), Dt(45297), Dt(45298), L(2)}, L(0)},
      {"DateDiff", {S("w"), Dt(45297), Dt(45298)}, L(0)},
      {"DateDiff", {S("w"), Dt(kJan1st2024), Dt(45306)}, L(2)},
      {"DateDiff", {S("h"), Dt(kJan1st2024 + 10.99 * kHour), Dt(kJan1st2024 + 11 * kHour)}, L(1)},
      {"DateDiff", {S("n"), Dt(0), Dt(1)}, L(1440)},
      {"DateDiff", {S("s"), Dt(-1.5), Dt(0)}, L(43200)},
      {"DateDiff", {S("d"), N, Dt(0)}, N},
  });
}

TEST(Dates, DatePartWeeksFollowTheFirstWeekRule) {
  check_all({
      {"DatePart", {S("yyyy"), Dt(kJan1st2024)}, I(2024)},
      {"DatePart", {S("q"), Dt(45413)}, I(2)},
      {"DatePart", {S("y"), Dt(45352)}, I(61)},
      {"DatePart", {S("w"), Dt(kJan1st2024)}, I(2)},
      {"DatePart", {S("ww"), Dt(kJan1st2024)}, I(1)},
      {"DatePart", {S("ww"), Dt(45657)}, I(53)},
      // With Monday weeks and four days to a first week, 2024-12-31 is in week 1 of 2025
      // and 2021-01-01 (a Friday) in the last week of 2020.
      {"DatePart", {S("ww"), Dt(45657), L(2), L(2)}, I(1)},
      {"DatePart", {S("ww"), Dt(44197), L(2), L(2)}, I(53)},
      {"DatePart", {S("ww"), Dt(44197), L(2), L(3)}, I(52)},
      {"DatePart", {S("h"), Dt(0.75)}, I(18)},
      fails("DatePart", {S("ww"), Dt(0), L(1), L(4)}, 5),
  });
}

TEST(Dates, NamesAndFormatsComeFromTheLocale) {
  platform::set_current_locale(platform::Locale{});
  const double friday = 45296 + (13 * 3600 + 5 * 60 + 9) / 86400.0;
  check_all({
      {"MonthName", {L(1)}, S("January")},
      {"MonthName", {L(12), B(true)}, S("Dec")},
      {"WeekdayName", {L(1)}, S("Sunday")},
      {"WeekdayName", {L(1), B(true), L(2)}, S("Mon")},
      {"WeekdayName", {L(7), B(false), L(2)}, S("Sunday")},
      fails("MonthName", {L(13)}, 5),
      fails("WeekdayName", {L(0)}, 5),
      {"FormatDateTime", {Dt(friday), L(1)}, S("Friday, January 5, 2024")},
      {"FormatDateTime", {Dt(friday), L(2)}, S("1/5/2024")},
      {"FormatDateTime", {Dt(friday), L(3)}, S("1:05:09 PM")},
      {"FormatDateTime", {Dt(friday), L(4)}, S("13:05")},
      {"FormatDateTime", {Dt(friday)}, S("1/5/2024 1:05:09 PM")},
      {"FormatDateTime", {Dt(45296)}, S("1/5/2024")},
      {"FormatDateTime", {Dt(0.25)}, S("6:00:00 AM")},
      fails("FormatDateTime", {Dt(1), L(5)}, 5),
      fails("FormatDateTime", {N}, 13),
  });
}

TEST(Dates, AGermanMachineNamesAndStartsWeeksItsWay) {
  platform::Locale de;
  de.name = "de-DE";
  de.short_date = "dd.MM.yyyy";
  de.long_date = "dddd, d. MMMM yyyy";
  de.time_format = "HH:mm:ss";
  platform::set_current_locale(de);
  const double friday = 45296 + 0.75;
  check_all({
      {"MonthName", {L(3)}, S("März")},
      {"WeekdayName", {L(1), B(false), L(0)}, S("Montag")},
      {"Weekday", {Dt(kJan1st2024), L(0)}, I(1)},
      {"FormatDateTime", {Dt(friday), L(1)}, S("Freitag, 5. Januar 2024")},
      {"FormatDateTime", {Dt(friday)}, S("05.01.2024 18:00:00")},
  });
  platform::set_current_locale(platform::Locale{});
}

TEST(Dates, ClockFunctionsAgree) {
  const Outcome now = run("Now", {}), date = run("Date", {}), time = run("Time", {});
  ASSERT_EQ(now.value.type(), VarType::Date);
  EXPECT_EQ(date.value.as_date(), std::trunc(date.value.as_date()));
  EXPECT_LT(time.value.as_date(), 1.0);
  // Midnight may pass between the calls; allow one day.
  EXPECT_LE(std::fabs(std::trunc(now.value.as_date()) - date.value.as_date()), 1.0);
  const Outcome timer = run("Timer", {});
  ASSERT_EQ(timer.value.type(), VarType::R4);
  EXPECT_GE(timer.value.as_r4(), 0.0f);
  EXPECT_LT(timer.value.as_r4(), 86401.0f);
}

}  // namespace
}  // namespace script::testing
