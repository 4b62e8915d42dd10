// The syntax tree that the parser builds and the compiler reads.
#pragma once

#include "platform/com/variant.h"

#include <memory>
#include <string>
#include <vector>

namespace script::ast {

using platform::com::Variant;

enum class Op : std::uint8_t {
  // binary, lowest precedence first
  Imp, Eqv, Xor, Or, And,
  Eq, Ne, Lt, Le, Gt, Ge, Is,
  Concat, Add, Sub, Mod, IntDiv, Mul, Div, Pow,
  // unary
  Not, Neg, Plus,
};

enum class ExprKind : std::uint8_t {
  Literal,   // `value`
  Date,      // `name` holds the literal text
  Name,      // `name`
  Member,    // `children[0]`.`name`; no child inside With (".name")
  Call,      // `children[0]`(args...), args are children[1..]; null child = omitted argument
  Paren,     // (children[0]): a by-value argument
  Unary,     // `op` children[0]
  Binary,    // children[0] `op` children[1]
  New,       // New `name`
  Me,
  Nothing,
};

struct Expr {
  ExprKind kind;
  Op op = Op::Add;
  int line = 0;
  int column = 0;
  int depth = 1;  // of the tree below, bounded by the parser
  std::string name;
  Variant value;
  std::vector<std::unique_ptr<Expr>> children;
};
using ExprPtr = std::unique_ptr<Expr>;

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct DimVar {
  std::string name;
  bool is_array = false;                 // "Dim a()" or "Dim a(3)"
  std::vector<ExprPtr> bounds;           // upper bounds; empty for a dynamic array
  int line = 0, column = 0;
};

// One test of a Case: a value, "Is <op> value" or "low To high".
struct CaseValue {
  enum class Form : std::uint8_t { Value, Is, Range } form = Form::Value;
  Op op = Op::Eq;
  ExprPtr a, b;
};

struct CaseClause {
  std::vector<CaseValue> values;         // empty: Case Else
  bool is_else = false;
  Block body;
};

struct Param {
  std::string name;
  bool by_val = false;
  bool is_array = false;
};

enum class ProcKind : std::uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Procedure {
  ProcKind kind = ProcKind::Sub;
  std::string name;
  bool is_public = true;
  bool is_default = false;
  std::vector<Param> params;
  Block body;
  int line = 0, column = 0;
};

struct ClassDecl {
  std::string name;
  std::vector<std::pair<DimVar, bool>> fields;  // variable, public
  std::vector<std::unique_ptr<Procedure>> procs;
  int line = 0, column = 0;
};

enum class StmtKind : std::uint8_t {
  Assign,        // target = value (Set when `is_set`)
  Call,          // expression evaluated as a statement (a call)
  Dim,           // vars (Dim, Private, Public at module level)
  ReDim,         // redims
  Erase,         // exprs[0]
  Const,         // consts
  If,            // cond = exprs, bodies = blocks (last one Else when has_else)
  Select,        // exprs[0], cases
  For,           // var name, exprs: from, to, [step]
  ForEach,       // var name, exprs[0]
  DoLoop,        // loop_kind, exprs[0] optional condition
  While,         // exprs[0]
  With,          // exprs[0]
  Exit,          // exit_kind
  OnErrorResume,
  OnErrorGoto0,
  ProcDecl,      // proc
  ClassDecl,     // cls
  Nop,
};

enum class ExitKind : std::uint8_t { Do, For, Function, Sub, Property };
// Do-loop condition: where it stands and whether it is While or Until.
enum class LoopKind : std::uint8_t { None, PreWhile, PreUntil, PostWhile, PostUntil };

struct ReDimItem {
  ExprPtr target;
  std::vector<ExprPtr> bounds;
};

struct ConstItem {
  std::string name;
  ExprPtr value;
  int line = 0, column = 0;
};

struct Stmt {
  StmtKind kind;
  int line = 0;
  int column = 0;
  bool is_set = false;
  bool preserve = false;
  bool has_else = false;
  bool is_public = false;          // Dim/Const: declared Public (or plain Dim)
  ExitKind exit_kind = ExitKind::Do;
  LoopKind loop_kind = LoopKind::None;
  std::string name;
  std::vector<ExprPtr> exprs;
  std::vector<Block> blocks;
  std::vector<DimVar> vars;
  std::vector<ReDimItem> redims;
  std::vector<ConstItem> consts;
  std::vector<CaseClause> cases;
  std::unique_ptr<Procedure> proc;
  std::unique_ptr<ClassDecl> cls;
};

struct Program {
  bool option_explicit = false;
  Block body;
};

}  // namespace script::ast
