// FormatNumber, FormatCurrency and FormatPercent in the machine's number formats.
#include "script/builtins/support.h"

#include "platform/locale.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace script::builtins {
namespace {

namespace com = platform::com;

constexpr std::int32_t kUseDefault = -2;

struct Digits {
  std::string integer;   // no leading zeros; empty for zero
  std::string fraction;  // exactly the asked number of digits
  bool zero = true;
};

// Rounds |x| to `places` decimals half away from zero on its 15 significant digits, as the
// value's text shows them (so 2.675 gives 2.68, not the binary 2.67499...).
Digits decimal_digits(double x, int places) {
  Digits out;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mant += *p;
  const int exp = std::atoi(p + 1);
  // Digit k of `mant` has weight 10^(exp - k). Keep digits down to 10^-places.
  const int keep = exp + 1 + places;
  std::string digits;
  if (keep >= 0) {
    const std::size_t k = std::size_t(keep);
    digits = mant.substr(0, std::min(k, mant.size()));
    if (digits.size() < k) digits.append(k - digits.size(), '0');
    if (k < mant.size() && mant[k] >= '5') {
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0) ++digits[i - 1];
      else digits.insert(digits.begin(), '1');
    }
  }
  // `digits` holds `keep` digits, the last `places` of which are the fraction.
  if (int(digits.size()) < places) digits.insert(0, std::size_t(places) - digits.size(), '0');
  const std::size_t int_len = digits.size() - std::size_t(places);
  out.integer = digits.substr(0, int_len);
  out.fraction = digits.substr(int_len);
  std::size_t nz = 0;
  while (nz < out.integer.size() && out.integer[nz] == '0') ++nz;
  out.integer.erase(0, nz);
  out.zero = out.integer.empty() && out.fraction.find_first_not_of('0') == std::string::npos;
  return out;
}

struct Options {
  int places;
  bool leading_zero;
  int parens;  // -2 locale default, else boolean
  bool group;
};

std::string grouped(const std::string& integer, bool group, const platform::Locale& loc) {
  if (!group || integer.size() <= 3) return integer;
  std::string out;
  const std::size_t first = integer.size() % 3 == 0 ? 3 : integer.size() % 3;
  out = integer.substr(0, first);
  for (std::size_t i = first; i < integer.size(); i += 3) out += loc.thousands + integer.substr(i, 3);
  return out;
}

// The number's text without sign.
std::string magnitude(double x, const Options& o, const platform::Locale& loc, bool* negative) {
  const Digits d = decimal_digits(x, o.places);
  *negative = x < 0 && !d.zero;
  std::string s = d.integer.empty() ? (o.leading_zero || o.places == 0 ? "0" : "") : grouped(d.integer, o.group, loc);
  if (o.places > 0) s += loc.decimal + d.fraction;
  return s;
}

Options options_of(Args a, int default_places) {
  const platform::Locale& loc = platform::current_locale();
  Options o;
  const std::int32_t places = long_arg_or(a, 1, -1);
  if (places < -1 || places > 99) raise(err::kInvalidProcedureCall);
  o.places = places == -1 ? default_places : places;
  const std::int32_t lead = long_arg_or(a, 2, kUseDefault);
  o.leading_zero = lead == kUseDefault ? loc.leading_zero != 0 : lead != 0;
  o.parens = long_arg_or(a, 3, kUseDefault);
  if (o.parens != kUseDefault) o.parens = o.parens != 0;
  const std::int32_t group = long_arg_or(a, 4, kUseDefault);
  o.group = group == kUseDefault ? true : group != 0;
  return o;
}

double number_arg(Args a) {
  const Variant& v = arg(a, 0);
  if (v.is_null()) raise(kInvalidUseOfNull);
  return com::to_r8(v);
}

Variant format_number(BuiltinContext&, Args a) {
  const platform::Locale& loc = platform::current_locale();
  const double x = number_arg(a);
  const Options o = options_of(a, loc.digits);
  bool neg;
  const std::string s = magnitude(x, o, loc, &neg);
  if (!neg) return Variant::from_string(s);
  if (o.parens == 1) return Variant::from_string("(" + s + ")");
  switch (o.parens == 0 && loc.negative_number == 0 ? 1 : loc.negative_number) {
    case 0: return Variant::from_string("(" + s + ")");
    case 2: return Variant::from_string("- " + s);
    case 3: return Variant::from_string(s + "-");
    case 4: return Variant::from_string(s + " -");
    default: return Variant::from_string("-" + s);
  }
}

Variant format_percent(BuiltinContext&, Args a) {
  const platform::Locale& loc = platform::current_locale();
  const double x = number_arg(a) * 100.0;
  const Options o = options_of(a, loc.digits);
  bool neg;
  const std::string s = magnitude(x, o, loc, &neg) + "%";
  if (!neg) return Variant::from_string(s);
  if (o.parens == 1) return Variant::from_string("(" + s + ")");
  return Variant::from_string("-" + s);
}

// The positive (iCurrency) and negative (iNegCurr) currency patterns of Windows.
std::string currency_text(const std::string& n, bool negative, int parens,
                          const platform::Locale& loc) {
  const std::string& c = loc.currency;
  if (!negative) {
    switch (loc.currency_position) {
      case 1: return n + c;
      case 2: return c + " " + n;
      case 3: return n + " " + c;
      default: return c + n;
    }
  }
  int pattern = loc.negative_currency;
  static constexpr bool kHasParens[16] = {true, false, false, false, true, false, false, false,
                                          false, false, false, false, false, false, true, true};
  if (parens == 1 && !(pattern >= 0 && pattern < 16 && kHasParens[pattern]))
    pattern = loc.currency_position % 2 == 1 ? 4 : 0;
  if (parens == 0 && pattern >= 0 && pattern < 16 && kHasParens[pattern])
    pattern = loc.currency_position % 2 == 1 ? 5 : 1;
  switch (pattern) {
    case 0: return "(" + c + n + ")";
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "-" + c + n;
  }
}

Variant format_currency(BuiltinContext&, Args a) {
  const platform::Locale& loc = platform::current_locale();
  const double x = number_arg(a);
  const Options o = options_of(a, loc.currency_digits);
  bool neg;
  const std::string s = magnitude(x, o, loc, &neg);
  return Variant::from_string(currency_text(s, neg, o.parens, loc));
}

constexpr Builtin kFunctions[] = {
    {"FormatNumber", 1, 5, guarded<format_number>},
    {"FormatPercent", 1, 5, guarded<format_percent>},
    {"FormatCurrency", 1, 5, guarded<format_currency>},
};

}  // namespace

std::span<const Builtin> formatting_functions() { return kFunctions; }

}  // namespace script::builtins
