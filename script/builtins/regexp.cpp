// The RegExp object on PCRE2, with JScript's pattern rules and bounded matching.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/text.h"
#include "script/builtins/dispatch.h"

#include <memory>
#include <vector>

namespace script::builtins {

namespace com = platform::com;

namespace {

// A pattern that backtracks without end on a long input stops here instead of hanging the host.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
constexpr std::size_t kMaxResultBytes = BuiltinContext{}.max_string_length;

constexpr int kRegexSyntax = 5017;
constexpr int kUnexpectedQuantifier = 5018;
constexpr int kExpectedBracket = 5019;
constexpr int kExpectedParen = 5020;
constexpr int kInvalidRange = 5021;

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* m) const { pcre2_match_context_free(m); }
};

// JScript escapes that PCRE reads otherwise: "\v" is the vertical tab (PCRE: any vertical
// space), and a backslash before a letter without meaning stands for the letter ("\e", "\h",
// "\A", "\Q" ... are plain letters there).
std::string translate_pattern(std::string_view js) {
  static constexpr std::string_view kEscapes = "bBcdDfnrsStvwWxu";
  std::string out;
  out.reserve(js.size());
  for (std::size_t i = 0; i < js.size(); ++i) {
    const char c = js[i];
    if (c != '\\' || i + 1 >= js.size()) {
      out += c;
      continue;
    }
    const char e = js[++i];
    const bool letter = (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z');
    if (e == 'v') out += "\\x0B";
    else if (letter && kEscapes.find(e) == std::string_view::npos) out += e;
    else {
      out += '\\';
      out += e;
    }
  }
  return out;
}

int compile_error_number(int code) {
  switch (code) {
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return kExpectedBracket;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: return kExpectedParen;
    case PCRE2_ERROR_QUANTIFIER_INVALID:
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER: return kUnexpectedQuantifier;
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE: return kInvalidRange;
    default: return kRegexSyntax;
  }
}

// Subjects are UTF-8; anything else is made valid (U+FFFD) before PCRE sees it.
std::string valid_utf8(std::string s) {
  if (platform::is_valid_utf8(s)) return s;
  return platform::to_utf8(platform::to_u32(s));
}

// Character positions of byte offsets that only grow.
class CharCounter {
 public:
  explicit CharCounter(std::string_view s) : s_(s) {}
  std::size_t at(std::size_t byte) {
    if (byte < byte_) {
      byte_ = 0;
      chars_ = 0;
    }
    chars_ += platform::char_count(s_.substr(byte_, byte - byte_));
    byte_ = byte;
    return chars_;
  }

 private:
  std::string_view s_;
  std::size_t byte_ = 0, chars_ = 0;
};

// A read-only collection (Item, Count, For Each): the SubMatches of a match and the Matches of
// an Execute, which differ only in the type name they report.
class ReadOnlyCollection final : public DispatchObject {
 public:
  ReadOnlyCollection(std::string type_name, std::vector<Variant> items)
      : type_name_(std::move(type_name)), items_(std::move(items)) {}
  std::string type_name() const override { return type_name_; }

 protected:
  std::span<const Member> members() const override {
    static constexpr Member kMembers[] = {
        {"Item", com::DISPID_VALUE}, {"Count", 1}, {"_NewEnum", com::DISPID_NEWENUM}};
    return kMembers;
  }
  Variant call(DispId id, InvokeKind, std::span<const Variant> args) override {
    switch (id) {
      case com::DISPID_VALUE: {
        expect_args(args, 1, 1);
        const std::int32_t i = com::to_i4(args[0]);
        if (i < 0 || std::size_t(i) >= items_.size()) raise(err::kInvalidProcedureCall);
        return items_[std::size_t(i)];
      }
      case 1: expect_args(args, 0, 0); return Variant::from_i4(std::int32_t(items_.size()));
      case com::DISPID_NEWENUM: return enumeration(items_);
      default: no_member();
    }
  }

 private:
  std::string type_name_;
  std::vector<Variant> items_;
};

class Match final : public DispatchObject {
 public:
  Match(std::string value, std::int32_t first, std::int32_t length, std::vector<Variant> subs)
      : value_(std::move(value)), first_(first), length_(length), subs_(std::move(subs)) {}
  std::string type_name() const override { return "IMatch2"; }

 protected:
  std::span<const Member> members() const override {
    static constexpr Member kMembers[] = {{"Value", com::DISPID_VALUE},
                                          {"FirstIndex", 10001},
                                          {"Length", 10002},
                                          {"SubMatches", 10003}};
    return kMembers;
  }
  Variant call(DispId id, InvokeKind kind, std::span<const Variant> args) override {
    if (kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef) no_member();
    if (id == 10003) {
      const ComPtr<IDispatch> subs = make_object<ReadOnlyCollection>("ISubMatches", subs_);
      if (args.empty()) return Variant::from_dispatch(subs);
      // m.SubMatches(i): the arguments go to the collection's default member.
      std::vector<Variant> rest(args.begin(), args.end());
      Variant r;
      const HRESULT hr = subs->invoke(com::DISPID_VALUE, InvokeKind::PropertyGet, rest, &r);
      if (com::failed(hr)) raise(error_number_of(hr));
      return r;
    }
    expect_args(args, 0, 0);
    switch (id) {
      case com::DISPID_VALUE: return Variant::from_string(value_);
      case 10001: return Variant::from_i4(first_);
      case 10002: return Variant::from_i4(length_);
      default: no_member();
    }
  }

 private:
  std::string value_;
  std::int32_t first_, length_;
  std::vector<Variant> subs_;
};

enum : DispId {
  kPattern = 10001,
  kIgnoreCase,
  kGlobal,
  kExecute,
  kTest,
  kReplace,
  kMultiline,
};

class RegExp final : public DispatchObject {
 public:
  std::string type_name() const override { return "IRegExp2"; }

 protected:
  std::span<const Member> members() const override {
    static constexpr Member kMembers[] = {
        {"Pattern", kPattern}, {"IgnoreCase", kIgnoreCase}, {"Global", kGlobal},
        {"Execute", kExecute}, {"Test", kTest},             {"Replace", kReplace},
        {"Multiline", kMultiline}};
    return kMembers;
  }

  Variant call(DispId id, InvokeKind kind, std::span<const Variant> args) override {
    const bool put = kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef;
    switch (id) {
      case kPattern:
        if (put) {
          expect_args(args, 1, 1);
          pattern_ = com::to_string(args[0]);
          code_.reset();
          return {};
        }
        expect_args(args, 0, 0);
        return Variant::from_string(pattern_);
      case kIgnoreCase: return flag(ignore_case_, put, args);
      case kGlobal: return flag(global_, put, args);
      case kMultiline: return flag(multiline_, put, args);
      case kTest: {
        expect_args(args, 1, 1);
        const std::string s = valid_utf8(com::to_string(args[0]));
        bool found = false;
        each_match(s, [&](const PCRE2_SIZE*, int) {
          found = true;
          return false;
        });
        return Variant::from_bool(found);
      }
      case kExecute: return execute(args);
      case kReplace: return replace(args);
      default: no_member();
    }
  }

 private:
  Variant flag(bool& f, bool put, std::span<const Variant> args) {
    if (put) {
      expect_args(args, 1, 1);
      const bool v = com::to_bool(args[0]);
      if (v != f) code_.reset();
      f = v;
      return {};
    }
    expect_args(args, 0, 0);
    return Variant::from_bool(f);
  }

  void compile() {
    if (code_) return;
    std::uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                            PCRE2_MATCH_UNSET_BACKREF;
    if (ignore_case_) options |= PCRE2_CASELESS;
    options |= multiline_ ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    const std::string pattern = valid_utf8(translate_pattern(pattern_));
    // As in JScript, "." stops at "\r" as well as "\n", and a multi-line "$" matches before
    // either, so lines of Windows text do not end in "\r".
    const std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compile_context(
        pcre2_compile_context_create(nullptr));
    if (!compile_context) raise(err::kOutOfMemory);
    pcre2_set_newline(compile_context.get(), PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     options, &error, &offset, compile_context.get());
    if (!code) raise(compile_error_number(error));
    code_.reset(code);
    data_.reset(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!context_) {
      context_.reset(pcre2_match_context_create(nullptr));
      if (!context_) raise(err::kOutOfMemory);
      pcre2_set_match_limit(context_.get(), kMatchLimit);
      pcre2_set_depth_limit(context_.get(), kDepthLimit);
      pcre2_set_heap_limit(context_.get(), kHeapLimitKib);
    }
    if (!data_) raise(err::kOutOfMemory);
  }

  // Calls `on_match(ovector, pairs)` for the first match, or for each when Global is set, until
  // it answers false. An empty match moves the next search on by one character.
  template <class F>
  void each_match(const std::string& s, F on_match) {
    compile();
    std::size_t start = 0;
    while (start <= s.size()) {
      const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), start,
                                 PCRE2_NO_UTF_CHECK, data_.get(), context_.get());
      if (rc == PCRE2_ERROR_NOMATCH) return;
      if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
          rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_NOMEMORY)
        // The engine this replaces ran out of stack on such inputs.
        throw ScriptError(err::kOutOfStackSpace);
      if (rc < 0) raise(kRegexSyntax);
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_.get());
      const int pairs = rc == 0 ? int(pcre2_get_ovector_count(data_.get())) : rc;
      if (!on_match(ov, pairs) || !global_) return;
      std::size_t next = ov[1];
      if (ov[1] == ov[0]) {
        if (next >= s.size()) return;
        platform::next_char(s, next);
      }
      start = next;
    }
  }

  std::uint32_t group_count() const {
    std::uint32_t n = 0;
    pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &n);
    return n;
  }

  Variant execute(std::span<const Variant> args) {
    expect_args(args, 1, 1);
    const std::string s = valid_utf8(com::to_string(args[0]));
    CharCounter chars(s);
    std::vector<Variant> found;
    each_match(s, [&](const PCRE2_SIZE* ov, int pairs) {
      const std::uint32_t groups = group_count();
      std::vector<Variant> subs;
      for (std::uint32_t g = 1; g <= groups; ++g) {
        if (int(g) < pairs && ov[2 * g] != PCRE2_UNSET)
          subs.push_back(Variant::from_string(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
        else
          subs.emplace_back();
      }
      const std::size_t first = chars.at(ov[0]);
      const std::size_t last = chars.at(ov[1]);
      found.push_back(Variant::from_dispatch(make_object<Match>(
          s.substr(ov[0], ov[1] - ov[0]), std::int32_t(first), std::int32_t(last - first),
          std::move(subs))));
      return true;
    });
    return Variant::from_dispatch(make_object<ReadOnlyCollection>("IMatchCollection2", std::move(found)));
  }

  // "$1".."$99", "$&", "$`", "$'" and "$$" as JScript expands them; any other "$" stays.
  static void expand(std::string& out, std::string_view with, std::string_view s,
                     const PCRE2_SIZE* ov, int pairs, std::uint32_t groups) {
    const auto group = [&](std::uint32_t g) {
      if (int(g) < pairs && ov[2 * g] != PCRE2_UNSET)
        out.append(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
    };
    for (std::size_t i = 0; i < with.size(); ++i) {
      const char c = with[i];
      if (c != '$' || i + 1 >= with.size()) {
        out += c;
        continue;
      }
      const char n = with[i + 1];
      if (n == '$') {
        out += '$';
        ++i;
      } else if (n == '&') {
        group(0);
        ++i;
      } else if (n == '`') {
        out.append(s.substr(0, ov[0]));
        ++i;
      } else if (n == '\'') {
        out.append(s.substr(ov[1]));
        ++i;
      } else if (n >= '0' && n <= '9') {
        std::uint32_t g = std::uint32_t(n - '0');
        std::size_t used = 1;
        if (i + 2 < with.size() && with[i + 2] >= '0' && with[i + 2] <= '9') {
          const std::uint32_t two = g * 10 + std::uint32_t(with[i + 2] - '0');
          if (two >= 1 && two <= groups) {
            g = two;
            used = 2;
          }
        }
        if (g >= 1 && g <= groups) {
          group(g);
          i += used;
        } else {
          out += c;
        }
      } else {
        out += c;
      }
    }
  }

  Variant replace(std::span<const Variant> args) {
    expect_args(args, 2, 2);
    const std::string s = valid_utf8(com::to_string(args[0]));
    // A Boolean replacement is its number ("-1"), as the COM conversion without names gives it.
    const Variant& w = args[1].deref();
    const std::string with = w.type() == VarType::Bool ? (w.as_bool() ? "-1" : "0") : com::to_string(args[1]);
    std::string out;
    std::size_t copied = 0;
    each_match(s, [&](const PCRE2_SIZE* ov, int pairs) {
      out.append(s, copied, ov[0] - copied);
      expand(out, with, s, ov, pairs, group_count());
      if (out.size() > kMaxResultBytes) raise(err::kOutOfMemory);
      copied = ov[1];
      return true;
    });
    out.append(s, copied);
    if (out.size() > kMaxResultBytes) raise(err::kOutOfMemory);
    return Variant::from_string(std::move(out));
  }

  std::string pattern_;
  bool ignore_case_ = false, global_ = false, multiline_ = false;
  std::unique_ptr<pcre2_code, CodeDeleter> code_;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
};

}  // namespace

}  // namespace script::builtins

namespace script {

platform::com::ComPtr<platform::com::IDispatch> make_regexp() {
  return builtins::make_object<builtins::RegExp>();
}

}  // namespace script
