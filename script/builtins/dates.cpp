// Date and time functions. Dates are OLE dates; the machine's locale names and formats them.
#include "script/builtins/dates.h"

#include "platform/calendar.h"
#include "platform/text.h"
#include "script/builtins/support.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <ctime>

namespace script::builtins {

namespace com = platform::com;

namespace {

using platform::calendar::day_number;
using platform::calendar::days_in_month;
using platform::calendar::floor_div;
using platform::calendar::weekday_of;

void civil_of(std::int64_t day, int& year, int& month, int& mday) {
  const platform::calendar::Civil c = platform::calendar::civil_of(day);
  year = int(c.year);
  month = c.month;
  mday = c.day;
}

}  // namespace

// Negative OLE dates count the day backwards and the time forwards.
Moment moment_of(double ole) {
  Moment m;
  m.day = std::int64_t(std::trunc(ole));
  std::int64_t secs = std::llround(std::fabs(ole - double(m.day)) * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    ++m.day;
  }
  m.second = std::int32_t(secs);
  return m;
}

double ole_of(Moment m) {
  if (m.day < kFirstDay || m.day > kLastDay) raise(err::kInvalidProcedureCall);
  const double frac = m.second / 86400.0;
  return m.day >= 0 ? double(m.day) + frac : double(m.day) - frac;
}

namespace {

std::int64_t linear_of(Moment m) { return m.day * 86400 + m.second; }

Moment from_linear(std::int64_t s) {
  const std::int64_t day = floor_div(s, 86400);
  return {day, std::int32_t(s - day * 86400)};
}

QLocale qt_locale(const platform::Locale& loc) {
  std::string name = loc.name;
  for (char& c : name)
    if (c == '-') c = '_';
  return QLocale(QString::fromStdString(name));
}

std::string month_name(int month, bool abbreviate) {
  return qt_locale(platform::current_locale())
      .monthName(month, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat)
      .toStdString();
}

// `weekday` 1 = Sunday.
std::string weekday_name(int weekday, bool abbreviate) {
  const int qt_day = weekday == 1 ? 7 : weekday - 1;
  return qt_locale(platform::current_locale())
      .dayName(qt_day, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat)
      .toStdString();
}

// The locale's first day of the week as vbSunday..vbSaturday.
int system_first_day() {
  const int qt_day = int(qt_locale(platform::current_locale()).firstDayOfWeek());
  return qt_day % 7 + 1;
}

std::string pad2(int v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

std::string format_date_picture(std::string_view pic, Moment m, const platform::Locale& loc) {
  int year, month, mday;
  civil_of(m.day, year, month, mday);
  const int hour = m.second / 3600, minute = m.second / 60 % 60, second = m.second % 60;
  std::string out;
  for (std::size_t i = 0; i < pic.size();) {
    const char c = pic[i];
    if (c == '\'') {
      for (++i; i < pic.size(); ++i) {
        if (pic[i] != '\'') {
          out += pic[i];
        } else if (i + 1 < pic.size() && pic[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    std::size_t run = 1;
    while (i + run < pic.size() && pic[i + run] == c) ++run;
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    const std::string& ampm = hour < 12 ? loc.am : loc.pm;
    switch (c) {
      case 'd':
        if (run <= 2) out += run == 1 ? std::to_string(mday) : pad2(mday);
        else out += weekday_name(weekday_of(m.day), run == 3);
        break;
      case 'M':
        if (run <= 2) out += run == 1 ? std::to_string(month) : pad2(month);
        else out += month_name(month, run == 3);
        break;
      case 'y':
        if (run == 1) out += std::to_string(year % 100);
        else if (run == 2) out += pad2(year % 100);
        else out += std::to_string(year);
        break;
      case 'g': out += "A.D."; break;
      case 'h': out += run == 1 ? std::to_string(h12) : pad2(h12); break;
      case 'H': out += run == 1 ? std::to_string(hour) : pad2(hour); break;
      case 'm': out += run == 1 ? std::to_string(minute) : pad2(minute); break;
      case 's': out += run == 1 ? std::to_string(second) : pad2(second); break;
      case 't': out += run == 1 ? std::string(platform::char_substr(ampm, 0, 1)) : ampm; break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

namespace {

Moment date_arg(Args a, std::size_t i) {
  const Variant& v = arg(a, i);
  if (v.is_null()) raise(kInvalidUseOfNull);
  return moment_of(com::to_date(v));
}

Moment local_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
          tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

Variant now(BuiltinContext&, Args) { return Variant::from_date(ole_of(local_now())); }
Variant date(BuiltinContext&, Args) { return Variant::from_date(ole_of({local_now().day, 0})); }
Variant time(BuiltinContext&, Args) { return Variant::from_date(ole_of({0, local_now().second})); }
Variant timer(BuiltinContext&, Args) { return Variant::from_r4(float(timer_seconds())); }

// The serial functions take Integers: a part outside -32768..32767 overflows, Null is invalid (94).
std::int64_t integer_arg(Args a, std::size_t i) {
  if (is_null(a, i)) raise(kInvalidUseOfNull);
  return com::to_i2(arg(a, i));
}

// Years 0 to 29 mean 2000 to 2029 and 30 to 99 mean 1930 to 1999, as Windows reads two-digit
// years; months and days outside their range carry.
Variant date_serial(BuiltinContext&, Args a) {
  std::int64_t year = integer_arg(a, 0);
  const std::int64_t month = integer_arg(a, 1), day = integer_arg(a, 2);
  if (year >= 0 && year <= 29) year += 2000;
  else if (year >= 30 && year <= 99) year += 1900;
  const std::int64_t months = year * 12 + month - 1;
  const std::int64_t y = floor_div(months, 12);
  const int m = int(months - y * 12) + 1;
  if (y < 100 || y > 9999) raise(err::kInvalidProcedureCall);
  return Variant::from_date(ole_of({day_number(y, m, 1) + day - 1, 0}));
}

Variant time_serial(BuiltinContext&, Args a) {
  const std::int64_t secs = integer_arg(a, 0) * 3600 + integer_arg(a, 1) * 60 + integer_arg(a, 2);
  return Variant::from_date(ole_of(from_linear(secs)));
}

Variant date_value(BuiltinContext&, Args a) {
  if (is_null(a, 0)) raise(kInvalidUseOfNull);
  return Variant::from_date(ole_of({date_arg(a, 0).day, 0}));
}

Variant time_value(BuiltinContext&, Args a) {
  if (is_null(a, 0)) raise(kInvalidUseOfNull);
  return Variant::from_date(ole_of({0, date_arg(a, 0).second}));
}

enum class Part { Year, Month, Day, Hour, Minute, Second };

template <Part part>
Variant date_part_fn(BuiltinContext&, Args a) {
  if (is_null(a, 0)) return Variant::null();
  const Moment m = date_arg(a, 0);
  int y, mo, d;
  civil_of(m.day, y, mo, d);
  switch (part) {
    case Part::Year: return Variant::from_i2(std::int16_t(y));
    case Part::Month: return Variant::from_i2(std::int16_t(mo));
    case Part::Day: return Variant::from_i2(std::int16_t(d));
    case Part::Hour: return Variant::from_i2(std::int16_t(m.second / 3600));
    case Part::Minute: return Variant::from_i2(std::int16_t(m.second / 60 % 60));
    case Part::Second: return Variant::from_i2(std::int16_t(m.second % 60));
  }
  return {};
}

// vbUseSystemDayOfWeek (0) or vbSunday (1) .. vbSaturday (7).
int first_day_arg(Args a, std::size_t i) {
  const std::int32_t f = long_arg_or(a, i, 1);
  if (f < 0 || f > 7) raise(err::kInvalidProcedureCall);
  return f == 0 ? system_first_day() : f;
}

// vbUseSystem (0), vbFirstJan1 (1), vbFirstFourDays (2), vbFirstFullWeek (3).
int first_week_arg(Args a, std::size_t i) {
  const std::int32_t f = long_arg_or(a, i, 1);
  if (f < 0 || f > 3) raise(err::kInvalidProcedureCall);
  return f == 0 ? 1 : f;
}

int weekday_from(std::int64_t day, int first_day) {
  return (weekday_of(day) - first_day + 7) % 7 + 1;
}

Variant weekday(BuiltinContext&, Args a) {
  const int first = first_day_arg(a, 1);
  if (is_null(a, 0)) return Variant::null();
  return Variant::from_i2(std::int16_t(weekday_from(date_arg(a, 0).day, first)));
}

std::int64_t week_one_start(std::int64_t year, int first_day, int first_week) {
  const std::int64_t jan1 = day_number(year, 1, 1);
  const int offset = weekday_from(jan1, first_day) - 1;  // days from the week's start to Jan 1
  switch (first_week) {
    case 2: return offset <= 3 ? jan1 - offset : jan1 - offset + 7;
    case 3: return offset == 0 ? jan1 : jan1 - offset + 7;
    default: return jan1 - offset;
  }
}

int week_of_year(std::int64_t day, int first_day, int first_week) {
  int y, m, d;
  civil_of(day, y, m, d);
  std::int64_t start = week_one_start(y, first_day, first_week);
  if (day < start) {
    start = week_one_start(y - 1, first_day, first_week);
  } else if (first_week == 2) {
    const std::int64_t next = week_one_start(y + 1, first_day, first_week);
    if (day >= next) start = next;
  }
  return int((day - start) / 7 + 1);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval interval_arg(Args a) {
  const std::string s = platform::ascii_lower(str_arg(a, 0));
  if (s == "yyyy") return Interval::Year;
  if (s == "q") return Interval::Quarter;
  if (s == "m") return Interval::Month;
  if (s == "y") return Interval::DayOfYear;
  if (s == "d") return Interval::Day;
  if (s == "w") return Interval::Weekday;
  if (s == "ww") return Interval::Week;
  if (s == "h") return Interval::Hour;
  if (s == "n") return Interval::Minute;
  if (s == "s") return Interval::Second;
  raise(err::kInvalidProcedureCall);
}

Moment add_months(Moment m, std::int64_t n) {
  int y, mo, d;
  civil_of(m.day, y, mo, d);
  const std::int64_t months = std::int64_t(y) * 12 + (mo - 1) + n;
  const std::int64_t ny = floor_div(months, 12);
  const int nm = int(months - ny * 12) + 1;
  if (ny < 100 || ny > 9999) raise(err::kInvalidProcedureCall);
  return {day_number(ny, nm, std::min(d, days_in_month(ny, nm))), m.second};
}

Variant date_add(BuiltinContext&, Args a) {
  const Interval iv = interval_arg(a);
  if (is_null(a, 1) || is_null(a, 2)) raise(kInvalidUseOfNull);
  const std::int64_t n = long_arg(a, 1);
  const Moment m = date_arg(a, 2);
  switch (iv) {
    case Interval::Year: return Variant::from_date(ole_of(add_months(m, n * 12)));
    case Interval::Quarter: return Variant::from_date(ole_of(add_months(m, n * 3)));
    case Interval::Month: return Variant::from_date(ole_of(add_months(m, n)));
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return Variant::from_date(ole_of({m.day + n, m.second}));
    case Interval::Week: return Variant::from_date(ole_of({m.day + 7 * n, m.second}));
    case Interval::Hour: return Variant::from_date(ole_of(from_linear(linear_of(m) + n * 3600)));
    case Interval::Minute: return Variant::from_date(ole_of(from_linear(linear_of(m) + n * 60)));
    case Interval::Second: return Variant::from_date(ole_of(from_linear(linear_of(m) + n)));
  }
  return {};
}

// DateDiff counts the boundaries of the interval crossed between the two dates.
Variant date_diff(BuiltinContext&, Args a) {
  const Interval iv = interval_arg(a);
  const int first_day = first_day_arg(a, 3);
  (void)first_week_arg(a, 4);
  if (is_null(a, 1) || is_null(a, 2)) return Variant::null();
  const Moment m1 = date_arg(a, 1), m2 = date_arg(a, 2);
  int y1, mo1, d1, y2, mo2, d2;
  civil_of(m1.day, y1, mo1, d1);
  civil_of(m2.day, y2, mo2, d2);
  std::int64_t r = 0;
  switch (iv) {
    case Interval::Year: r = y2 - y1; break;
    case Interval::Quarter: r = (y2 * 4 + (mo2 - 1) / 3) - (y1 * 4 + (mo1 - 1) / 3); break;
    case Interval::Month: r = (std::int64_t(y2) * 12 + mo2) - (std::int64_t(y1) * 12 + mo1); break;
    case Interval::DayOfYear:
    case Interval::Day: r = m2.day - m1.day; break;
    case Interval::Weekday: r = (m2.day - m1.day) / 7; break;
    case Interval::Week: {
      const std::int64_t anchor = first_day - 7;  // a day that starts a week
      r = floor_div(m2.day - anchor, 7) - floor_div(m1.day - anchor, 7);
      break;
    }
    case Interval::Hour: r = floor_div(linear_of(m2), 3600) - floor_div(linear_of(m1), 3600); break;
    case Interval::Minute: r = floor_div(linear_of(m2), 60) - floor_div(linear_of(m1), 60); break;
    case Interval::Second: r = linear_of(m2) - linear_of(m1); break;
  }
  if (r < INT32_MIN || r > INT32_MAX) raise(err::kOverflow);
  return Variant::from_i4(std::int32_t(r));
}

Variant date_part(BuiltinContext&, Args a) {
  const Interval iv = interval_arg(a);
  const int first_day = first_day_arg(a, 2);
  const int first_week = first_week_arg(a, 3);
  if (is_null(a, 1)) return Variant::null();
  const Moment m = date_arg(a, 1);
  int y, mo, d;
  civil_of(m.day, y, mo, d);
  std::int32_t r = 0;
  switch (iv) {
    case Interval::Year: r = y; break;
    case Interval::Quarter: r = (mo - 1) / 3 + 1; break;
    case Interval::Month: r = mo; break;
    case Interval::DayOfYear: r = std::int32_t(m.day - day_number(y, 1, 1) + 1); break;
    case Interval::Day: r = d; break;
    case Interval::Weekday: r = weekday_from(m.day, first_day); break;
    case Interval::Week: r = week_of_year(m.day, first_day, first_week); break;
    case Interval::Hour: r = m.second / 3600; break;
    case Interval::Minute: r = m.second / 60 % 60; break;
    case Interval::Second: r = m.second % 60; break;
  }
  return Variant::from_i2(std::int16_t(r));
}

Variant month_name_fn(BuiltinContext&, Args a) {
  const std::int32_t m = long_arg(a, 0);
  if (m < 1 || m > 12) raise(err::kInvalidProcedureCall);
  return Variant::from_string(month_name(m, bool_arg_or(a, 1, false)));
}

Variant weekday_name_fn(BuiltinContext&, Args a) {
  const std::int32_t w = long_arg(a, 0);
  const bool abbreviate = bool_arg_or(a, 1, false);
  const int first = first_day_arg(a, 2);
  if (w < 1 || w > 7) raise(err::kInvalidProcedureCall);
  return Variant::from_string(weekday_name((w - 1 + first - 1) % 7 + 1, abbreviate));
}

// vbGeneralDate (0) shows what the value holds; vbShortTime (4) is the 24-hour "HH:mm".
Variant format_date_time(BuiltinContext&, Args a) {
  const std::int32_t format = long_arg_or(a, 1, 0);
  if (format < 0 || format > 4) raise(err::kInvalidProcedureCall);
  if (is_null(a, 0)) raise(err::kTypeMismatch);
  const Moment m = date_arg(a, 0);
  const platform::Locale& loc = platform::current_locale();
  switch (format) {
    case 1: return Variant::from_string(format_date_picture(loc.long_date, m, loc));
    case 2: return Variant::from_string(format_date_picture(loc.short_date, m, loc));
    case 3: return Variant::from_string(format_date_picture(loc.time_format, m, loc));
    case 4: return Variant::from_string(format_date_picture("HH:mm", m, loc));
    default:
      if (m.day == 0) return Variant::from_string(format_date_picture(loc.time_format, m, loc));
      if (m.second == 0) return Variant::from_string(format_date_picture(loc.short_date, m, loc));
      return Variant::from_string(format_date_picture(loc.short_date, m, loc) + " " +
                                  format_date_picture(loc.time_format, m, loc));
  }
}

constexpr Builtin kFunctions[] = {
    {"Now", 0, 0, guarded<now>},
    {"Date", 0, 0, guarded<date>},
    {"Time", 0, 0, guarded<time>},
    {"Timer", 0, 0, guarded<timer>},
    {"DateSerial", 3, 3, guarded<date_serial>},
    {"TimeSerial", 3, 3, guarded<time_serial>},
    {"DateValue", 1, 1, guarded<date_value>},
    {"TimeValue", 1, 1, guarded<time_value>},
    {"Year", 1, 1, guarded<date_part_fn<Part::Year>>},
    {"Month", 1, 1, guarded<date_part_fn<Part::Month>>},
    {"Day", 1, 1, guarded<date_part_fn<Part::Day>>},
    {"Hour", 1, 1, guarded<date_part_fn<Part::Hour>>},
    {"Minute", 1, 1, guarded<date_part_fn<Part::Minute>>},
    {"Second", 1, 1, guarded<date_part_fn<Part::Second>>},
    {"Weekday", 1, 2, guarded<weekday>},
    {"DateAdd", 3, 3, guarded<date_add>},
    {"DateDiff", 3, 5, guarded<date_diff>},
    {"DatePart", 2, 4, guarded<date_part>},
    {"MonthName", 1, 2, guarded<month_name_fn>},
    {"WeekdayName", 1, 3, guarded<weekday_name_fn>},
    {"FormatDateTime", 1, 2, guarded<format_date_time>},
};

}  // namespace

std::span<const Builtin> date_functions() { return kFunctions; }

}  // namespace script::builtins
