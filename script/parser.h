// Builds the syntax tree of a VBScript program or expression.
#pragma once

#include "script/ast.h"
#include "script/lexer.h"

#include <string_view>

namespace script {

// A whole program (AddCode, ExecuteGlobal, Execute). Throws SyntaxError.
[[nodiscard]] ast::Program parse_program(std::string_view source, int first_line = 1);
// A single expression (Eval). Throws SyntaxError.
[[nodiscard]] ast::ExprPtr parse_expression(std::string_view source);

}  // namespace script
