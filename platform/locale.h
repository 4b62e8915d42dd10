// The machine's regional settings (HKCU\Control Panel\International), en-US when absent.
#pragma once

#include <string>

namespace platform {

struct Locale {
  std::string name = "en-US";
  std::string decimal = ".";      // sDecimal
  std::string thousands = ",";    // sThousand
  std::string list = ",";         // sList
  std::string currency = "$";     // sCurrency
  std::string short_date = "M/d/yyyy";        // sShortDate
  std::string long_date = "dddd, MMMM d, yyyy";  // sLongDate
  std::string time_format = "h:mm:ss tt";     // sTimeFormat
  std::string am = "AM";          // s1159
  std::string pm = "PM";          // s2359
  int digits = 2;                 // iDigits
  int leading_zero = 1;           // iLZero
  int negative_number = 1;        // iNegNumber
  int currency_digits = 2;        // iCurrDigits
  int currency_position = 0;      // iCurrency
  int negative_currency = 0;      // iNegCurr
};

// The locale in force for this process; starts as en-US until the machine's is read. Programs
// set it once at start-up, before anything else runs, so the reference stays valid; a later
// set_current_locale keeps every locale handed out alive for the life of the process.
[[nodiscard]] const Locale& current_locale();
void set_current_locale(Locale locale);

// The machine's locale: the values of HKCU\Control Panel\International (LocaleName, sDecimal,
// sThousand, sList, sCurrency, sShortDate, sLongDate, sTimeFormat, s1159, s2359, iDigits, iLZero,
// iNegNumber, iCurrDigits, iCurrency, iNegCurr), each missing one as en-US has it.
[[nodiscard]] Locale machine_locale();
// set_current_locale(machine_locale()), for programs at start-up.
void load_machine_locale();

}  // namespace platform
