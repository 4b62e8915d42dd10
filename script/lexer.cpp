#include "script/lexer.h"

#include "platform/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace script {
namespace {

constexpr std::size_t kMaxIdentifier = 255;

struct KeywordName {
  std::string_view name;
  Kw kw;
};

constexpr std::array kKeywords = std::to_array<KeywordName>({
    {"and", Kw::And}, {"byref", Kw::ByRef}, {"byval", Kw::ByVal}, {"call", Kw::Call},
    {"case", Kw::Case}, {"class", Kw::Class}, {"const", Kw::Const}, {"default", Kw::Default},
    {"dim", Kw::Dim}, {"do", Kw::Do}, {"each", Kw::Each}, {"else", Kw::Else},
    {"elseif", Kw::ElseIf}, {"empty", Kw::Empty}, {"end", Kw::End}, {"eqv", Kw::Eqv},
    {"erase", Kw::Erase}, {"error", Kw::Error}, {"exit", Kw::Exit}, {"explicit", Kw::Explicit},
    {"false", Kw::False}, {"for", Kw::For}, {"function", Kw::Function}, {"get", Kw::Get},
    {"goto", Kw::GoTo}, {"if", Kw::If}, {"imp", Kw::Imp}, {"in", Kw::In}, {"is", Kw::Is},
    {"let", Kw::Let}, {"loop", Kw::Loop}, {"me", Kw::Me}, {"mod", Kw::Mod}, {"new", Kw::New},
    {"next", Kw::Next}, {"not", Kw::Not}, {"nothing", Kw::Nothing}, {"null", Kw::Null},
    {"on", Kw::On}, {"option", Kw::Option}, {"or", Kw::Or}, {"preserve", Kw::Preserve},
    {"private", Kw::Private}, {"property", Kw::Property}, {"public", Kw::Public},
    {"redim", Kw::ReDim}, {"resume", Kw::Resume}, {"select", Kw::Select}, {"set", Kw::Set},
    {"step", Kw::Step}, {"stop", Kw::Stop}, {"sub", Kw::Sub}, {"then", Kw::Then}, {"to", Kw::To},
    {"true", Kw::True}, {"until", Kw::Until}, {"wend", Kw::Wend}, {"while", Kw::While},
    {"with", Kw::With}, {"xor", Kw::Xor},
});

Kw keyword_of(std::string_view word) {
  if (word.size() > 8) return Kw::None;
  char lower[8];
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  const std::string_view w(lower, word.size());
  for (const auto& k : kKeywords)
    if (k.name == w) return k.kw;
  return Kw::None;
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_hex(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Lexer {
 public:
  Lexer(std::string_view src, int first_line) : src_(src), line_(first_line) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    bool space = false;
    bool joined = false;
    while (pos_ < src_.size()) {
      const unsigned char c = src_[pos_];
      if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0xA0 ||
          (c == 0xC2 && pos_ + 1 < src_.size() && static_cast<unsigned char>(src_[pos_ + 1]) == 0xA0)) {
        advance(c == 0xC2 ? 2 : 1);
        space = true;
        continue;
      }
      if (c == '\r' || c == '\n') {
        push(out, Tok::Newline, space);
        if (c == '\r' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        new_line();
        space = false;
        continue;
      }
      if (c == '\'') { skip_comment(); continue; }
      if (c == '_' && continuation()) { space = true; joined = true; continue; }
      Token t;
      t.space_before = space;
      t.after_continuation = joined;
      joined = false;
      t.line = line_;
      t.column = column_;
      space = false;
      if (is_letter(c) && c < 0x80) {
        word(t);
        if (t.kw == Kw::None && t.text.size() == 3 && platform::iequals(t.text, "rem") &&
            !(out.size() && out.back().type == Tok::Dot && !t.space_before)) {
          skip_comment();
          continue;
        }
      } else if (c >= 0x80) {
        word(t);
      } else if (is_digit(c) || (c == '.' && pos_ + 1 < src_.size() && is_digit(src_[pos_ + 1]) &&
                                 !member_dot_context(out, t.space_before))) {
        number(t);
      } else if (c == '"') {
        string(t);
      } else if (c == '#') {
        date(t);
      } else if (c == '[') {
        bracketed(t);
      } else if (c == '&' && radix_follows()) {
        radix(t);
      } else {
        punct(t, c);
      }
      out.push_back(std::move(t));
    }
    push(out, Tok::Newline, false);
    push(out, Tok::End, false);
    return out;
  }

 private:
  [[noreturn]] void fail(int number) const { throw SyntaxError(number, line_, column_); }
  [[noreturn]] void fail_at(int number, const Token& t) const { throw SyntaxError(number, t.line, t.column); }

  void advance(std::size_t n) {
    for (std::size_t i = 0; i < n && pos_ < src_.size(); ++i) {
      // Columns count characters: continuation bytes of UTF-8 do not move the column.
      if ((static_cast<unsigned char>(src_[pos_]) & 0xC0) != 0x80) ++column_;
      ++pos_;
    }
  }
  void new_line() { ++line_; column_ = 1; }

  void push(std::vector<Token>& out, Tok type, bool space) {
    Token t;
    t.type = type;
    t.line = line_;
    t.column = column_;
    t.space_before = space;
    out.push_back(std::move(t));
  }

  // "&h1F", "&o17", "&17" are numbers; "&hi" is "&" before the name "hi".
  bool radix_follows() const {
    if (pos_ + 1 >= src_.size()) return false;
    const char n = src_[pos_ + 1];
    if (is_digit(n)) return true;
    if (pos_ + 2 >= src_.size()) return false;
    const unsigned char d = src_[pos_ + 2];
    if (n == 'h' || n == 'H') return is_hex(d);
    if (n == 'o' || n == 'O') return d >= '0' && d <= '7';
    return false;
  }

  static bool member_dot_context(const std::vector<Token>& out, bool space) {
    if (out.empty() || space) return false;
    const Tok p = out.back().type;
    return p == Tok::Ident || p == Tok::RParen;
  }

  void skip_comment() {
    while (pos_ < src_.size() && src_[pos_] != '\r' && src_[pos_] != '\n') advance(1);
  }

  // "_" followed by blanks up to the end of the line joins the next line to this one.
  bool continuation() {
    std::size_t p = pos_ + 1;
    while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t')) ++p;
    if (p < src_.size() && src_[p] != '\r' && src_[p] != '\n') return false;
    pos_ = p;
    if (pos_ < src_.size()) {
      if (src_[pos_] == '\r' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '\n') ++pos_;
      ++pos_;
    }
    new_line();
    return true;
  }

  void word(Token& t) {
    const std::size_t start = pos_;
    while (pos_ < src_.size() && is_ident_char(src_[pos_])) advance(1);
    t.type = Tok::Ident;
    t.text = std::string(src_.substr(start, pos_ - start));
    if (t.text.size() > kMaxIdentifier) fail_at(err::kIdentifierTooLong, t);
    t.kw = keyword_of(t.text);
  }

  void bracketed(Token& t) {
    advance(1);
    const std::size_t start = pos_;
    while (pos_ < src_.size() && src_[pos_] != ']' && src_[pos_] != '\r' && src_[pos_] != '\n') advance(1);
    if (pos_ >= src_.size() || src_[pos_] != ']') fail(err::kExpectedRBracket);
    t.type = Tok::Ident;
    t.text = std::string(src_.substr(start, pos_ - start));
    if (t.text.size() > kMaxIdentifier) fail_at(err::kIdentifierTooLong, t);
    advance(1);
  }

  void number(Token& t) {
    const std::size_t start = pos_;
    bool real = false;
    while (pos_ < src_.size() && is_digit(src_[pos_])) advance(1);
    if (pos_ < src_.size() && src_[pos_] == '.') {
      real = true;
      advance(1);
      while (pos_ < src_.size() && is_digit(src_[pos_])) advance(1);
    }
    if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < src_.size() && (src_[p] == '+' || src_[p] == '-')) ++p;
      if (p < src_.size() && is_digit(src_[p])) {
        real = true;
        advance(p - pos_);
        while (pos_ < src_.size() && is_digit(src_[pos_])) advance(1);
      }
    }
    if (pos_ < src_.size() && is_letter(src_[pos_])) fail(err::kSyntaxError);
    // from_chars reads "1.5" the same under every C locale a host program may have set.
    const std::string_view text = src_.substr(start, pos_ - start);
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small a number is 0 (1e-400); only too large a one is invalid.
      const std::size_t e = text.find_first_of("eE");
      if (e == std::string_view::npos || e + 1 >= text.size() || text[e + 1] != '-') fail_at(err::kInvalidNumber, t);
      value = 0;
    } else if (!std::isfinite(value)) {
      fail_at(err::kInvalidNumber, t);
    }
    if (!real && value <= 2147483647.0) {
      t.type = Tok::Integer;
      t.int_value = static_cast<std::int64_t>(value);
      t.long_literal = t.int_value > 32767;
    } else {
      t.type = Tok::Real;
      t.real_value = value;
    }
  }

  void radix(Token& t) {
    advance(1);
    int base = 8;
    if (src_[pos_] == 'h' || src_[pos_] == 'H') { base = 16; advance(1); }
    else if (src_[pos_] == 'o' || src_[pos_] == 'O') advance(1);
    std::uint64_t value = 0;
    int digits = 0;
    while (pos_ < src_.size() && (base == 16 ? is_hex(src_[pos_]) : (src_[pos_] >= '0' && src_[pos_] <= '7'))) {
      const char c = src_[pos_];
      const int d = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * base + d;
      if (value > 0xFFFFFFFFu) fail_at(err::kInvalidNumber, t);
      ++digits;
      advance(1);
    }
    if (digits == 0) fail_at(err::kInvalidNumber, t);
    bool long_suffix = false;
    if (pos_ < src_.size() && src_[pos_] == '&') { long_suffix = true; advance(1); }
    t.type = Tok::Integer;
    // Up to four digits without "&" are 16 bits (&HFFFF is -1); the type follows the digits'
    // value, not the result: &h10& is an Integer, &H8000 and &hFFFF& Longs.
    if (value <= 0xFFFF && !long_suffix) t.int_value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    else t.int_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    t.long_literal = value > 0x7FFF;
  }

  void string(Token& t) {
    advance(1);
    std::string text;
    for (;;) {
      if (pos_ >= src_.size() || src_[pos_] == '\r' || src_[pos_] == '\n') fail_at(err::kUnterminatedString, t);
      if (src_[pos_] == '"') {
        if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '"') {
          text += '"';
          advance(2);
          continue;
        }
        advance(1);
        break;
      }
      text += src_[pos_];
      advance(1);
    }
    t.type = Tok::String;
    t.text = std::move(text);
  }

  void date(Token& t) {
    advance(1);
    const std::size_t start = pos_;
    while (pos_ < src_.size() && src_[pos_] != '#' && src_[pos_] != '\r' && src_[pos_] != '\n') advance(1);
    if (pos_ >= src_.size() || src_[pos_] != '#') fail_at(err::kInvalidCharacter, t);
    t.type = Tok::Date;
    t.text = std::string(src_.substr(start, pos_ - start));
    advance(1);
  }

  void punct(Token& t, unsigned char c) {
    auto next_is = [&](char n) { return pos_ + 1 < src_.size() && src_[pos_ + 1] == n; };
    std::size_t len = 1;
    switch (c) {
      case '(': t.type = Tok::LParen; break;
      case ')': t.type = Tok::RParen; break;
      case ',': t.type = Tok::Comma; break;
      case '.': t.type = Tok::Dot; break;
      case ':': t.type = Tok::Colon; break;
      case '=': t.type = Tok::Eq; break;
      case '+': t.type = Tok::Plus; break;
      case '-': t.type = Tok::Minus; break;
      case '*': t.type = Tok::Star; break;
      case '/': t.type = Tok::Slash; break;
      case '\\': t.type = Tok::Backslash; break;
      case '^': t.type = Tok::Caret; break;
      case '&': t.type = Tok::Amp; break;
      case '<':
        if (next_is('>')) { t.type = Tok::Ne; len = 2; }
        else if (next_is('=')) { t.type = Tok::Le; len = 2; }
        else t.type = Tok::Lt;
        break;
      case '>':
        if (next_is('=')) { t.type = Tok::Ge; len = 2; }
        else if (next_is('<')) { t.type = Tok::Ne; len = 2; }
        else t.type = Tok::Gt;
        break;
      default: fail(err::kInvalidCharacter);
    }
    advance(len);
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  int line_;
  int column_ = 1;
};

}  // namespace

bool is_reserved(Kw kw) {
  switch (kw) {
    case Kw::None: case Kw::Default: case Kw::Error: case Kw::Explicit: case Kw::Get: case Kw::Let:
    case Kw::Preserve: case Kw::Property: case Kw::Step: case Kw::Resume: case Kw::Stop:
      return false;
    default:
      return true;
  }
}

std::vector<Token> tokenize(std::string_view source, int first_line) {
  return Lexer(source, first_line).run();
}

}  // namespace script
