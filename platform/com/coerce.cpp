// VariantChangeType's coercions, with the machine's locale for text.
#include "platform/com/variant.h"

#include "platform/calendar.h"
#include "platform/locale.h"
#include "platform/text.h"

#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

namespace platform::com {
namespace {

[[noreturn]] void mismatch() { throw VariantError(DISP_E_TYPEMISMATCH); }
[[noreturn]] void overflow() { throw VariantError(DISP_E_OVERFLOW); }

// 0100-01-01 and the day after 9999-12-31.
constexpr double kMinDate = -657434.0;
constexpr double kEndDate = 2958466.0;
constexpr int kMaxDefaultDepth = 8;

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                 "May",     "June",     "July",      "August",
                                                 "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool consume(std::string_view& s, std::string_view what) {
  if (what.empty() || s.substr(0, what.size()) != what) return false;
  s.remove_prefix(what.size());
  return true;
}


// ---------------------------------------------------------------------------------------------
// Text to number

struct Number {
  bool negative = false;
  std::string digits;  // no leading zeros; empty is zero
  int exp10 = 0;       // value = digits * 10^exp10
  bool radix = false;  // "&H..." or "&O..."
  std::uint64_t radix_value = 0;
};

std::optional<Number> parse_radix(std::string_view s) {
  const int base = (s[0] == 'H' || s[0] == 'h') ? 16 : (s[0] == 'O' || s[0] == 'o') ? 8 : 0;
  if (base == 0) return std::nullopt;
  s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  Number n;
  n.radix = true;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    if (d >= base) return std::nullopt;
    if (n.radix_value > (std::numeric_limits<std::uint64_t>::max() >> (base == 16 ? 4 : 3))) overflow();
    n.radix_value = n.radix_value * base + d;
  }
  return n;
}

// Blanks around, a sign before or after (or parentheses), the currency symbol, thousands
// separators in the integer part, the decimal separator, an exponent; "&H" and "&O" prefixes.
std::optional<Number> parse_number(std::string_view text, const Locale& loc) {
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  if (s[0] == '&') return parse_radix(s.substr(1));

  Number n;
  bool sign_seen = false, parens = false;
  if (s[0] == '+' || s[0] == '-') {
    n.negative = s[0] == '-';
    sign_seen = true;
    s.remove_prefix(1);
  } else if (s[0] == '(') {
    n.negative = parens = true;
    s.remove_prefix(1);
  }
  s = trim(s);
  if (consume(s, loc.currency)) s = trim(s);
  if (!sign_seen && !parens && !s.empty() && (s[0] == '+' || s[0] == '-')) {
    n.negative = s[0] == '-';
    sign_seen = true;
    s.remove_prefix(1);
  }

  bool any_digit = false, in_fraction = false;
  std::string digits;
  int fraction_digits = 0;
  while (!s.empty()) {
    const char c = s[0];
    if (c >= '0' && c <= '9') {
      digits += c;
      any_digit = true;
      if (in_fraction) ++fraction_digits;
      s.remove_prefix(1);
    } else if (!in_fraction && consume(s, loc.decimal)) {
      in_fraction = true;
    } else if (!in_fraction && any_digit && consume(s, loc.thousands)) {
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;

  long exponent = 0;
  if (!s.empty() && (s[0] == 'e' || s[0] == 'E' || s[0] == 'd' || s[0] == 'D')) {
    s.remove_prefix(1);
    bool exp_negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
      exp_negative = s[0] == '-';
      s.remove_prefix(1);
    }
    if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
    while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (s[0] - '0');
      s.remove_prefix(1);
    }
    if (exp_negative) exponent = -exponent;
  }

  s = trim(s);
  if (consume(s, loc.currency)) s = trim(s);
  if (!sign_seen && !parens && !s.empty() && (s[0] == '+' || s[0] == '-')) {
    n.negative = s[0] == '-';
    s.remove_prefix(1);
    s = trim(s);
  }
  if (parens) {
    if (s.empty() || s[0] != ')') return std::nullopt;
    s.remove_prefix(1);
    s = trim(s);
  }
  if (!s.empty()) return std::nullopt;

  const std::size_t first = digits.find_first_not_of('0');
  n.digits = first == std::string::npos ? std::string() : digits.substr(first);
  n.exp10 = int(exponent) - fraction_digits;
  if (n.digits.empty()) n.negative = false;
  return n;
}

// "&HFFFF" reads as the Integer -1 and "&HFFFFFFFF" as the Long -1, as hexadecimal literals do.
double radix_as_number(std::uint64_t v) {
  if (v <= 0xFFFF) return std::int16_t(std::uint16_t(v));
  if (v <= 0xFFFFFFFF) return std::int32_t(std::uint32_t(v));
  return double(v);
}

double number_to_double(const Number& n) {
  if (n.radix) return radix_as_number(n.radix_value);
  if (n.digits.empty()) return 0;
  // Digits and exponent only, so the C library's own decimal point never matters.
  const std::string t = (n.negative ? "-" : "") + n.digits + "e" + std::to_string(n.exp10);
  const double d = std::strtod(t.c_str(), nullptr);
  if (std::isinf(d)) overflow();
  return d;
}

// The number times 10^decimals, rounded half to even, exactly from its digits.
std::int64_t number_to_scaled(const Number& n, int decimals, __int128 min, __int128 max) {
  __int128 value = 0;
  if (!n.digits.empty()) {
    const long len = long(n.digits.size());
    const long int_len = len + n.exp10 + decimals;
    if (int_len > 19) overflow();
    std::uint64_t whole = 0;
    for (long i = 0; i < int_len; ++i) whole = whole * 10 + (i < len ? n.digits[i] - '0' : 0);
    bool up = false;
    if (int_len >= 0 && int_len < len) {
      const char r = n.digits[int_len];
      const bool rest = n.digits.find_first_not_of('0', int_len + 1) != std::string::npos;
      up = r > '5' || (r == '5' && (rest || (whole & 1)));
    }
    value = __int128(whole) + (up ? 1 : 0);
    if (n.negative) value = -value;
  }
  if (value < min || value > max) overflow();
  return std::int64_t(value);
}

// ---------------------------------------------------------------------------------------------
// Dates

using calendar::days_in_month;

// The day number after rounding to the second, and the parts.
std::int64_t split_date(double ole, DateParts& p) {
  p = DateParts{};
  if (!(ole > kMinDate - 1 && ole < kEndDate)) return 0;
  std::int64_t days = std::int64_t(std::trunc(ole));
  std::int64_t secs = std::llround(std::fabs(ole - double(days)) * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  const calendar::Civil c = calendar::civil_of(days);
  p.year = int(c.year);
  p.month = c.month;
  p.day = c.day;
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  return days;
}

std::string pad2(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// GetDateFormat/GetTimeFormat pictures: d M y g, h H m s t, 'quoted' text.
std::string format_picture(std::string_view pic, const DateParts& p, std::int64_t days,
                           const Locale& loc) {
  std::string out;
  for (std::size_t i = 0; i < pic.size();) {
    const char c = pic[i];
    if (c == '\'') {
      ++i;
      while (i < pic.size()) {
        if (pic[i] == '\'') {
          if (i + 1 < pic.size() && pic[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += pic[i++];
      }
      continue;
    }
    std::size_t run = 1;
    while (i + run < pic.size() && pic[i + run] == c) ++run;
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    const std::string& ampm = p.hour < 12 ? loc.am : loc.pm;
    switch (c) {
      case 'd':
        if (run == 1) out += std::to_string(p.day);
        else if (run == 2) out += pad2(p.day);
        else {
          const std::string name = kWeekdays[calendar::weekday_of(days) - 1];
          out += run == 3 ? name.substr(0, 3) : name;
        }
        break;
      case 'M':
        if (run == 1) out += std::to_string(p.month);
        else if (run == 2) out += pad2(p.month);
        else {
          const std::string name = kMonths[p.month - 1];
          out += run == 3 ? name.substr(0, 3) : name;
        }
        break;
      case 'y':
        if (run == 1) out += std::to_string(p.year % 100);
        else if (run == 2) out += pad2(p.year % 100);
        else out += std::to_string(p.year);
        break;
      case 'g': out += "A.D."; break;
      case 'h': out += run == 1 ? std::to_string(h12) : pad2(h12); break;
      case 'H': out += run == 1 ? std::to_string(p.hour) : pad2(p.hour); break;
      case 'm': out += run == 1 ? std::to_string(p.minute) : pad2(p.minute); break;
      case 's': out += run == 1 ? std::to_string(p.second) : pad2(p.second); break;
      case 't':
        if (run == 1) out += ampm.substr(0, platform::char_offset(ampm, 1));
        else out += ampm;
        break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

// Date-only values show only the date, values on day 0 only the time, as OLE does.
std::string format_date(double ole, const Locale& loc) {
  DateParts p;
  const std::int64_t days = split_date(ole, p);
  const bool no_time = p.hour == 0 && p.minute == 0 && p.second == 0;
  if (days == 0) return format_picture(loc.time_format, p, days, loc);
  if (no_time) return format_picture(loc.short_date, p, days, loc);
  return format_picture(loc.short_date, p, days, loc) + " " +
         format_picture(loc.time_format, p, days, loc);
}

int current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

struct DateToken {
  enum Kind { Num, Word, Sep } kind;
  long value = 0;
  int digits = 0;
  std::string text;
  char sep = 0;
};

int month_from_name(std::string_view w) {
  if (platform::char_count(w) < 3) return 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    const std::string_view full = kMonths[i];
    if (w.size() <= full.size() && platform::iequals(w, full.substr(0, w.size()))) return int(i) + 1;
  }
  return 0;
}

bool is_weekday(std::string_view w) {
  if (w.size() < 3) return false;
  for (std::string_view full : kWeekdays)
    if (w.size() <= full.size() && platform::iequals(w, full.substr(0, w.size()))) return true;
  return false;
}

// 1 for AM, 2 for PM, 0 for neither.
int ampm_from_word(std::string_view w, const Locale& loc) {
  if ((!loc.am.empty() && platform::iequals(w, loc.am)) || platform::iequals(w, "AM") ||
      platform::iequals(w, "A"))
    return 1;
  if ((!loc.pm.empty() && platform::iequals(w, loc.pm)) || platform::iequals(w, "PM") ||
      platform::iequals(w, "P"))
    return 2;
  return 0;
}

std::string date_order(const Locale& loc) {
  std::string order;
  for (char c : loc.short_date) {
    const char k = c == 'd' ? 'D' : c == 'M' ? 'M' : c == 'y' ? 'Y' : 0;
    if (k && order.find(k) == std::string::npos) order += k;
  }
  return order.size() == 3 ? order : "MDY";
}

int full_year(const DateToken& t) {
  if (t.digits <= 2) return t.value < 30 ? 2000 + int(t.value) : 1900 + int(t.value);
  return int(t.value);
}

bool year_like(const DateToken& t) { return t.value > 31 || t.digits >= 3; }

std::optional<double> parse_date(std::string_view text, const Locale& loc) {
  std::vector<DateToken> tokens;
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  while (!s.empty()) {
    const unsigned char c = s[0];
    if (c >= '0' && c <= '9') {
      DateToken t{DateToken::Num, 0, 0, {}, 0};
      while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
        if (t.value < 1000000) t.value = t.value * 10 + (s[0] - '0');
        ++t.digits;
        s.remove_prefix(1);
      }
      tokens.push_back(t);
    } else if (is_ascii_letter(char(c)) || c >= 0x80) {
      DateToken t{DateToken::Word, 0, 0, {}, 0};
      while (!s.empty() && (is_ascii_letter(s[0]) ||
                            static_cast<unsigned char>(s[0]) >= 0x80)) {
        t.text += s[0];
        s.remove_prefix(1);
      }
      tokens.push_back(t);
    } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ':' || is_blank(char(c))) {
      if (!is_blank(char(c))) tokens.push_back({DateToken::Sep, 0, 0, {}, char(c)});
      s.remove_prefix(1);
    } else {
      return std::nullopt;
    }
  }

  std::vector<DateToken> nums;
  int month_name = 0;
  bool has_time = false;
  int hour = 0, minute = 0, second = 0, ampm = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const DateToken& t = tokens[i];
    if (t.kind == DateToken::Sep) {
      if (t.sep == ':') return std::nullopt;
      continue;
    }
    if (t.kind == DateToken::Word) {
      if (const int m = month_from_name(t.text); m && !month_name) month_name = m;
      else if (const int ap = ampm_from_word(t.text, loc); ap && has_time && !ampm) ampm = ap;
      else if (!is_weekday(t.text)) return std::nullopt;
      continue;
    }
    const bool colon = i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Sep &&
                       tokens[i + 1].sep == ':';
    const bool ampm_next = i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Word &&
                           ampm_from_word(tokens[i + 1].text, loc) != 0;
    if (colon || ampm_next) {
      if (has_time) return std::nullopt;
      has_time = true;
      long fields[3] = {t.value, 0, 0};
      int count = 1;
      while (count < 3 && i + 2 < tokens.size() && tokens[i + 1].kind == DateToken::Sep &&
             tokens[i + 1].sep == ':' && tokens[i + 2].kind == DateToken::Num) {
        fields[count++] = tokens[i + 2].value;
        i += 2;
      }
      if (i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Sep && tokens[i + 1].sep == ':')
        return std::nullopt;
      if (fields[1] > 59 || fields[2] > 59 || fields[0] > 23) return std::nullopt;
      hour = int(fields[0]);
      minute = int(fields[1]);
      second = int(fields[2]);
      continue;
    }
    nums.push_back(t);
  }
  if (ampm) {
    if (hour > 12) return std::nullopt;
    if (ampm == 1 && hour == 12) hour = 0;
    if (ampm == 2 && hour < 12) hour += 12;
  }

  const auto make = [&](int y, int m, int d) -> std::optional<double> {
    double ole;
    if (!date_from_parts({y, m, d, hour, minute, second}, &ole)) return std::nullopt;
    return ole;
  };
  const auto valid_md = [](long m, long d) { return m >= 1 && m <= 12 && d >= 1 && d <= 31; };

  if (nums.empty() && !month_name) {
    if (!has_time) return std::nullopt;
    return (hour * 3600 + minute * 60 + second) / 86400.0;
  }
  if (month_name) {
    if (nums.size() == 1) {
      if (year_like(nums[0])) return make(full_year(nums[0]), month_name, 1);
      return make(current_year(), month_name, int(nums[0].value));
    }
    if (nums.size() == 2) {
      if (year_like(nums[0])) return make(full_year(nums[0]), month_name, int(nums[1].value));
      return make(full_year(nums[1]), month_name, int(nums[0].value));
    }
    return std::nullopt;
  }
  const std::string order = date_order(loc);
  if (nums.size() == 2) {
    const DateToken &a = nums[0], &b = nums[1];
    if (year_like(a)) return make(full_year(a), int(b.value), 1);
    if (year_like(b)) return make(full_year(b), int(a.value), 1);
    long m = a.value, d = b.value;
    if (order.find('D') < order.find('M')) std::swap(m, d);
    if (!valid_md(m, d) || m > 12) std::swap(m, d);
    return make(current_year(), int(m), int(d));
  }
  if (nums.size() == 3) {
    if (year_like(nums[0])) {
      if (auto r = make(full_year(nums[0]), int(nums[1].value), int(nums[2].value))) return r;
      return make(full_year(nums[0]), int(nums[2].value), int(nums[1].value));
    }
    // The locale's order first; a month over 12 swaps day and month, as OLE does.
    const std::string tries[] = {order, order == "DMY" ? "MDY" : "DMY", "YMD"};
    for (const std::string& o : tries) {
      const DateToken& y = nums[o.find('Y')];
      const DateToken& m = nums[o.find('M')];
      const DateToken& d = nums[o.find('D')];
      if (m.value > 12) continue;
      if (auto r = make(full_year(y), int(m.value), int(d.value))) return r;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Numbers to text

std::string with_decimal(std::string s, const Locale& loc) {
  if (const auto pos = s.find('.'); pos != std::string::npos) s.replace(pos, 1, loc.decimal);
  return s;
}

std::string format_real(double x, int precision, const Locale& loc) {
  if (std::isnan(x)) return "-1" + loc.decimal + "#IND";
  if (std::isinf(x)) return (x < 0 ? "-1" : "1") + loc.decimal + "#INF";
  if (x == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", precision, x);
  return with_decimal(buf, loc);
}

std::string format_currency(Currency c, const Locale& loc) {
  const bool negative = c.scaled < 0;
  const unsigned __int128 mag = negative ? -(__int128)c.scaled : (__int128)c.scaled;
  std::string s = std::to_string(std::uint64_t(mag / 10000));
  std::string frac = std::to_string(std::uint64_t(mag % 10000));
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) s += loc.decimal + frac;
  return negative ? "-" + s : s;
}

// ---------------------------------------------------------------------------------------------
// The conversions

Variant default_value_at(const Variant& v, int depth);

const Variant& scalar_of(const Variant& v, Variant& holder) {
  const Variant& d = v.deref();
  if (d.is_array()) mismatch();
  if (d.is_object()) {
    holder = default_value_at(d, 0);
    return holder;
  }
  return d;
}

template <class T>
T to_integer(const Variant& v, std::int64_t lo, std::int64_t hi) {
  Variant holder;
  const Variant& d = scalar_of(v, holder);
  const auto check = [&](auto x) {
    if (x < lo || x > hi) overflow();
    return T(x);
  };
  const auto from_double = [&](double x) {
    if (std::isnan(x)) overflow();
    return check(round_half_even(x));
  };
  switch (d.type()) {
    case VarType::Empty: return T(0);
    case VarType::I2: return check(std::int64_t(d.as_i2()));
    case VarType::I4: return check(std::int64_t(d.as_i4()));
    case VarType::UI1: return check(std::int64_t(d.as_ui1()));
    case VarType::Bool: return d.as_bool() ? (lo == 0 ? T(hi) : T(-1)) : T(0);
    case VarType::R4: return from_double(d.as_r4());
    case VarType::R8: return from_double(d.as_r8());
    case VarType::Date: return from_double(d.as_date());
    case VarType::Currency: {
      const std::int64_t s = d.as_currency().scaled;
      std::int64_t q = s / 10000, r = s % 10000;
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      else if (r < -5000 || (r == -5000 && (q & 1))) --q;
      return check(q);
    }
    case VarType::String: {
      const auto n = parse_number(d.as_string(), platform::current_locale());
      if (!n) mismatch();
      if (n->radix) {
        // Hexadecimal text fills the target's bits, as the literal would.
        const std::uint64_t width_max = lo == 0 ? std::uint64_t(hi) : std::uint64_t(hi) * 2 + 1;
        if (n->radix_value > width_max) overflow();
        if (lo == 0) return T(n->radix_value);
        return T(std::int64_t(n->radix_value > std::uint64_t(hi) ? std::int64_t(n->radix_value) - std::int64_t(width_max) - 1
                                                                   : std::int64_t(n->radix_value)));
      }
      return T(number_to_scaled(*n, 0, lo, hi));
    }
    default: mismatch();
  }
}

}  // namespace

bool date_from_parts(const DateParts& p, double* ole_date) {
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
      p.day > days_in_month(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
      p.minute > 59 || p.second < 0 || p.second > 59)
    return false;
  const std::int64_t days = calendar::day_number(p.year, p.month, p.day);
  const double frac = (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
  if (ole_date) *ole_date = days >= 0 ? double(days) + frac : double(days) - frac;
  return true;
}

DateParts date_to_parts(double ole_date) {
  DateParts p;
  split_date(ole_date, p);
  return p;
}

namespace {

Variant default_value_at(const Variant& v, int depth) {
  const Variant& d = v.deref();
  if (!d.is_object()) return d;
  if (depth >= kMaxDefaultDepth) mismatch();
  ComPtr<IDispatch> disp;
  if (d.type() == VarType::Dispatch) {
    disp = d.as_dispatch();
  } else if (const auto& unk = d.as_unknown()) {
    if (failed(unk->query_interface(IID_IDispatch, disp.put_void()))) mismatch();
  }
  if (!disp) throw VariantError(E_POINTER);
  Variant result;
  const HRESULT hr = disp->invoke(DISPID_VALUE, InvokeKind::PropertyGet, {}, &result);
  if (failed(hr)) throw VariantError(hr);
  return default_value_at(result, depth + 1);
}

}  // namespace

Variant default_value(const Variant& v) { return default_value_at(v, 0); }

std::int16_t to_i2(const Variant& v) { return to_integer<std::int16_t>(v, -32768, 32767); }
std::int32_t to_i4(const Variant& v) {
  return to_integer<std::int32_t>(v, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}
std::uint8_t to_ui1(const Variant& v) { return to_integer<std::uint8_t>(v, 0, 255); }

double to_r8(const Variant& v) {
  Variant holder;
  const Variant& d = scalar_of(v, holder);
  switch (d.type()) {
    case VarType::Empty: return 0;
    case VarType::I2: return d.as_i2();
    case VarType::I4: return d.as_i4();
    case VarType::UI1: return d.as_ui1();
    case VarType::Bool: return d.as_bool() ? -1 : 0;
    case VarType::R4: return d.as_r4();
    case VarType::R8: return d.as_r8();
    case VarType::Date: return d.as_date();
    case VarType::Currency: return double(d.as_currency().scaled) / 10000.0;
    case VarType::String: {
      const auto n = parse_number(d.as_string(), platform::current_locale());
      if (!n) mismatch();
      return number_to_double(*n);
    }
    default: mismatch();
  }
}

float to_r4(const Variant& v) {
  const double d = to_r8(v);
  if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) overflow();
  return float(d);
}

Currency to_currency(const Variant& v) {
  Variant holder;
  const Variant& d = scalar_of(v, holder);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const auto from_double = [](double x) {
    const double r = round_half_even(x * 10000.0);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) overflow();
    return Currency{std::int64_t(r)};
  };
  switch (d.type()) {
    case VarType::Empty: return {};
    case VarType::I2: return {std::int64_t(d.as_i2()) * 10000};
    case VarType::I4: return {std::int64_t(d.as_i4()) * 10000};
    case VarType::UI1: return {std::int64_t(d.as_ui1()) * 10000};
    case VarType::Bool: return {d.as_bool() ? -10000 : 0};
    case VarType::R4: return from_double(d.as_r4());
    case VarType::R8: return from_double(d.as_r8());
    case VarType::Date: return from_double(d.as_date());
    case VarType::Currency: return d.as_currency();
    case VarType::String: {
      const auto n = parse_number(d.as_string(), platform::current_locale());
      if (!n) mismatch();
      if (n->radix) return from_double(radix_as_number(n->radix_value));
      return {number_to_scaled(*n, 4, kMin, kMax)};
    }
    default: mismatch();
  }
}

double to_date(const Variant& v) {
  Variant holder;
  const Variant& d = scalar_of(v, holder);
  double x;
  switch (d.type()) {
    case VarType::Date: return d.as_date();
    case VarType::String: {
      const auto r = parse_date(d.as_string(), platform::current_locale());
      if (!r) mismatch();
      return *r;
    }
    default: x = to_r8(d); break;
  }
  if (!(x >= kMinDate && x < kEndDate)) overflow();
  return x;
}

bool to_bool(const Variant& v) {
  Variant holder;
  const Variant& d = scalar_of(v, holder);
  switch (d.type()) {
    case VarType::Empty: return false;
    case VarType::Bool: return d.as_bool();
    case VarType::Currency: return d.as_currency().scaled != 0;
    case VarType::String: {
      const std::string_view s = trim(d.as_string());
      // "#TRUE#" and "#FALSE#" are how Booleans are written to files, and read back as such.
      if (platform::iequals(s, "True") || platform::iequals(s, "#TRUE#")) return true;
      if (platform::iequals(s, "False") || platform::iequals(s, "#FALSE#")) return false;
      const auto n = parse_number(s, platform::current_locale());
      if (!n) mismatch();
      return n->radix ? n->radix_value != 0 : !n->digits.empty();
    }
    case VarType::Null:
    case VarType::Error:
    case VarType::Dispatch:
    case VarType::Unknown: mismatch();
    default: return to_r8(d) != 0;
  }
}

std::string to_string(const Variant& v) {
  Variant holder;
  const Variant& d = scalar_of(v, holder);
  const Locale loc = platform::current_locale();
  switch (d.type()) {
    case VarType::Empty: return {};
    case VarType::I2: return std::to_string(d.as_i2());
    case VarType::I4: return std::to_string(d.as_i4());
    case VarType::UI1: return std::to_string(d.as_ui1());
    case VarType::Bool: return d.as_bool() ? "True" : "False";
    case VarType::R4: return format_real(d.as_r4(), 7, loc);
    case VarType::R8: return format_real(d.as_r8(), 15, loc);
    case VarType::Currency: return format_currency(d.as_currency(), loc);
    case VarType::Date: return format_date(d.as_date(), loc);
    case VarType::String: return d.as_string();
    default: mismatch();
  }
}

Variant change_type(const Variant& v, VarType to) {
  const Variant& d = v.deref();
  if (to == VarType::Variant) return d;
  if (d.is_array() || (std::uint16_t(to) & kVtArray)) {
    if (d.type() == to) return d;
    mismatch();
  }
  if (d.is_null()) {
    if (to == VarType::Null) return d;
    mismatch();
  }
  switch (to) {
    case VarType::Empty:
      if (d.is_empty()) return d;
      mismatch();
    case VarType::Null:
      if (d.is_empty()) return Variant::null();
      mismatch();
    case VarType::I2: return Variant::from_i2(to_i2(d));
    case VarType::I4: return Variant::from_i4(to_i4(d));
    case VarType::UI1: return Variant::from_ui1(to_ui1(d));
    case VarType::R4: return Variant::from_r4(to_r4(d));
    case VarType::R8: return Variant::from_r8(to_r8(d));
    case VarType::Currency: return Variant::from_currency(to_currency(d));
    case VarType::Date: return Variant::from_date(to_date(d));
    case VarType::Bool: return Variant::from_bool(to_bool(d));
    case VarType::String: return Variant::from_string(to_string(d));
    case VarType::Error:
      if (d.type() == VarType::Error) return d;
      mismatch();
    case VarType::Dispatch:
      if (d.type() == VarType::Dispatch) return d;
      if (d.type() == VarType::Unknown) {
        if (!d.as_unknown()) return Variant::from_dispatch(nullptr);
        ComPtr<IDispatch> disp;
        if (failed(d.as_unknown()->query_interface(IID_IDispatch, disp.put_void()))) mismatch();
        return Variant::from_dispatch(std::move(disp));
      }
      mismatch();
    case VarType::Unknown:
      if (d.type() == VarType::Unknown) return d;
      if (d.type() == VarType::Dispatch) return Variant::from_unknown(ComPtr<IUnknown>(d.as_dispatch()));
      mismatch();
    default: throw VariantError(DISP_E_BADVARTYPE);
  }
}

double round_half_even(double x) {
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

}  // namespace platform::com
