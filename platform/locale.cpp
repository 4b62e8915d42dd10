#include "platform/locale.h"

#include <cstdlib>
#include <mutex>

#include "platform/machine_registry.h"

namespace platform {
namespace {
std::mutex g_mutex;
Locale g_locale;
}  // namespace

const Locale& current_locale() {
  std::lock_guard lock(g_mutex);
  return g_locale;
}

void set_current_locale(Locale locale) {
  std::lock_guard lock(g_mutex);
  g_locale = std::move(locale);
}

Locale machine_locale() {
  using machine_registry::Root;
  constexpr std::string_view kKey = "Control Panel\\International";
  Locale l;
  auto text = [&](std::string_view name, std::string& field) {
    if (auto v = machine_registry::read_string(Root::CurrentUser, kKey, name)) field = v->data;
  };
  auto number = [&](std::string_view name, int& field) {
    if (auto v = machine_registry::read_string(Root::CurrentUser, kKey, name)) {
      char* end = nullptr;
      const long n = std::strtol(v->data.c_str(), &end, 10);
      if (end != v->data.c_str() && *end == '\0' && n >= 0 && n <= 99) field = static_cast<int>(n);
    }
  };
  text("LocaleName", l.name);
  if (l.name.empty()) l.name = "en-US";
  text("sDecimal", l.decimal);
  text("sThousand", l.thousands);
  text("sList", l.list);
  text("sCurrency", l.currency);
  text("sShortDate", l.short_date);
  text("sLongDate", l.long_date);
  text("sTimeFormat", l.time_format);
  text("s1159", l.am);
  text("s2359", l.pm);
  number("iDigits", l.digits);
  number("iLZero", l.leading_zero);
  number("iNegNumber", l.negative_number);
  number("iCurrDigits", l.currency_digits);
  number("iCurrency", l.currency_position);
  number("iNegCurr", l.negative_currency);
  return l;
}

void load_machine_locale() { set_current_locale(machine_locale()); }

}  // namespace platform
