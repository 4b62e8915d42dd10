// Turns the syntax tree into the engine's internal form, resolving names to slots.
#pragma once

#include "script/ast.h"
#include "script/code.h"
#include "script/globals.h"

namespace script {

// Where code is compiled: at global level, or (Execute and Eval) inside a running procedure,
// whose locals it then shares.
struct CompileScope {
  const code::Procedure* procedure = nullptr;
  const code::ClassInfo* owner = nullptr;
  std::shared_ptr<const std::string> source;  // for the error texts of the compiled code
  std::size_t max_string = 64u * 1024 * 1024;   // the engine's longest string, for folding constants
};

// Compiles a program into `globals`: its procedures, classes and variables join the global
// names; the returned unit's `main` runs its top-level statements. Throws SyntaxError.
[[nodiscard]] std::unique_ptr<code::Unit> compile_program(Globals& globals, ast::Program& program,
                                                          const CompileScope& scope = {});
// Compiles one expression for Eval.
[[nodiscard]] code::ExprPtr compile_expression(Globals& globals, ast::Expr& expr, const CompileScope& scope);

}  // namespace script
