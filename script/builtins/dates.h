// OLE dates as moments of the script's date functions, and their text in the machine's locale;
// the calendar itself is platform/calendar.h.
#pragma once

#include "platform/locale.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace script::builtins {

// A point in time as a day number (0 = 1899-12-30) and the seconds into that day.
struct Moment {
  std::int64_t day = 0;
  std::int32_t second = 0;
};

constexpr std::int64_t kFirstDay = -657434;  // 100-01-01
constexpr std::int64_t kLastDay = 2958465;   // 9999-12-31

[[nodiscard]] Moment moment_of(double ole_date);
// Raises "Invalid procedure call or argument" (5) outside the years 100 to 9999.
[[nodiscard]] double ole_of(Moment m);

// GetDateFormat/GetTimeFormat pictures (d M y g h H m s t, 'quoted' text) in `locale`.
[[nodiscard]] std::string format_date_picture(std::string_view picture, Moment m,
                                              const platform::Locale& locale);

}  // namespace script::builtins
