#include "platform/locale.h"

#include <cstdlib>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/machine_registry.h"

namespace platform {
namespace {
std::mutex g_mutex;
// Every locale ever set stays alive, so a reference from current_locale() never dangles; the
// list grows only when a program or a test sets a new one.
std::deque<Locale> g_locales(1);
std::atomic<const Locale*> g_current{&g_locales.front()};
}  // namespace

const Locale& current_locale() { return *g_current.load(std::memory_order_acquire); }

void set_current_locale(Locale locale) {
  std::lock_guard lock(g_mutex);
  g_locales.push_back(std::move(locale));
  g_current.store(&g_locales.back(), std::memory_order_release);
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
