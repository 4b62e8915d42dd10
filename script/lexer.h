// Tokens of VBScript source text.
#pragma once

#include "script/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

enum class Tok : std::uint8_t {
  End,
  Newline,     // end of line; ':' is its own token
  Colon,
  Ident,       // also keywords; `kw` tells which
  Integer,     // `int_value`, `long_literal` when it only fits a Long or had a '&' suffix
  Real,        // `real_value`
  String,      // `text`
  Date,        // `text` between the '#'
  LParen, RParen, Comma, Dot,
  Eq, Ne, Lt, Le, Gt, Ge,
  Plus, Minus, Star, Slash, Backslash, Caret, Amp,
};

enum class Kw : std::uint8_t {
  None,
  And, ByRef, ByVal, Call, Case, Class, Const, Default, Dim, Do, Each, Else, ElseIf, Empty, End,
  Eqv, Erase, Error, Exit, Explicit, False, For, Function, Get, GoTo, If, Imp, In, Is, Let, Loop,
  Me, Mod, New, Next, Not, Nothing, Null, On, Option, Or, Preserve, Private, Property, Public,
  ReDim, Resume, Select, Set, Step, Stop, Sub, Then, To, True, Until, Wend, While, With, Xor,
};

struct Token {
  Tok type = Tok::End;
  Kw kw = Kw::None;
  bool space_before = false;  // blank before the token: tells "f (a)" from "f(a)"
  bool long_literal = false;
  bool after_continuation = false;  // the first token of a line joined by " _"
  int line = 1;               // 1-based
  int column = 1;             // 1-based, in characters
  std::int64_t int_value = 0;
  double real_value = 0;
  std::string text;           // identifier as written, string or date contents
};

// Keywords that can never name a variable or procedure; the others (Default, Error, Explicit,
// Get, Let, Preserve, Property, Step ...) are only keywords where the grammar expects them.
[[nodiscard]] bool is_reserved(Kw kw);

// A syntax error at a place in the source.
class SyntaxError : public ScriptError {
 public:
  SyntaxError(int number, int line, int column) : ScriptError(number), line_(line), column_(column) {}
  [[nodiscard]] int line() const { return line_; }
  [[nodiscard]] int column() const { return column_; }

 private:
  int line_;
  int column_;
};

// Splits `source` into tokens; line continuations and comments are dropped. Throws SyntaxError.
// `first_line` numbers the first line (code added later keeps counting where it is placed).
[[nodiscard]] std::vector<Token> tokenize(std::string_view source, int first_line = 1);

}  // namespace script
