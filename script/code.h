// The engine's internal form: what the compiler makes of the syntax tree. Names are resolved to
// slots here; a name that later code may still define stays `Late` and rewrites itself to its
// slot the first time it runs.
#pragma once

#include "platform/com/variant.h"
#include "script/ast.h"
#include "script/builtins/builtins.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace script::code {

using platform::com::DispId;
using platform::com::Variant;

enum class Intrinsic : std::uint8_t {
  Eval, Execute, ExecuteGlobal, GetRef, CreateObject, GetObject, MsgBox, InputBox,
};

enum class ExprOp : std::uint8_t {
  Const,        // value
  Local,        // slot in the frame
  Global,       // slot in the global variables
  Field,        // slot in Me's fields
  Late,         // name, resolved at first run (slot: local to fall back on, -1 for none)
  Proc,         // slot: global procedure (called when used as a value)
  Method,       // slot: member of Me's class
  Builtin,      // builtin
  Intrinsic,    // intrinsic
  Object,       // slot: a named added object
  ObjectMember, // slot: added object whose members are global, dispid
  ErrObject,
  Me,
  Nothing,
  New,          // slot: class, or -1 with name for RegExp or a class defined later
  Raise,        // slot: the error number it raises when evaluated
  Unary,        // op, args[0]
  Binary,       // op, args[0], args[1]
  Call,         // target(args...), null argument = omitted
  Member,       // target.name
  Paren,        // args[0] passed by value
};

struct Procedure;
struct ClassInfo;

// A constant whose expression raises an error (Const A = 1 / 0) holds that error: no literal or
// operator gives an Error value, so it tells such a constant from every other. Its uses raise it.
[[nodiscard]] inline Variant failed_constant(int number) {
  return Variant::from_error(static_cast<platform::com::HRESULT>(0x800A0000u | (static_cast<unsigned>(number) & 0xFFFFu)));
}
// The error of a failed constant; 0 for every other value.
[[nodiscard]] inline int failed_constant_number(const Variant& v) {
  if (v.type() != platform::com::VarType::Error || v.is_missing()) return 0;
  return static_cast<int>(static_cast<std::uint32_t>(v.as_error()) & 0xFFFFu);
}

struct Expr {
  ExprOp op;
  ast::Op binop = ast::Op::Add;
  Intrinsic intrinsic = Intrinsic::Eval;
  bool option_explicit = false;   // Late: undefined names fail with error 500
  bool fixed_array = false;       // an argument that is a variable declared with bounds
  int line = 0, column = 0;
  std::int32_t slot = -1;
  DispId dispid = 0;
  const Builtin* builtin = nullptr;
  std::string name;
  Variant value;
  std::unique_ptr<Expr> target;
  std::vector<std::unique_ptr<Expr>> args;
  // Member cache: the class and member index seen last at this site.
  const ClassInfo* cached_class = nullptr;
  std::int32_t cached_member = -1;
  // Dispatch identifier cache for added objects, which live as long as the code.
  const void* cached_object = nullptr;
  DispId cached_dispid = 0;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtOp : std::uint8_t {
  Eval,          // exprs[0] as a call statement
  Assign,        // exprs[0] = exprs[1]
  Set,           // Set exprs[0] = exprs[1]
  Append,        // exprs[0] = exprs[0] & exprs[1], appended in place
  Dim,           // exprs: variables; bounds per variable
  ReDim,         // exprs: variables; redim_bounds per variable
  Erase,         // exprs[0]
  If,            // exprs: conditions; blocks: one per condition, then Else
  Select,        // exprs[0]; cases
  For,           // exprs: variable, from, to, [step]
  ForEach,       // exprs: variable, collection
  Do,            // loop_kind, exprs[0] when there is a condition
  While,         // exprs[0]
  With,          // exprs[0] stored into exprs[1] (a hidden variable)
  Exit,          // exit_kind
  OnErrorResume,
  OnErrorGoto0,
};

struct CaseTest {
  ast::CaseValue::Form form;
  ast::Op op;
  ExprPtr a, b;
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct Case {
  std::vector<CaseTest> tests;
  bool is_else = false;
  Block body;
};

struct Stmt {
  StmtOp op;
  int line = 0, column = 0;
  bool preserve = false;
  bool has_else = false;
  ast::ExitKind exit_kind = ast::ExitKind::Do;
  ast::LoopKind loop_kind = ast::LoopKind::None;
  std::vector<ExprPtr> exprs;
  std::vector<Block> blocks;
  std::vector<std::vector<std::int32_t>> bounds;       // Dim: fixed upper bounds
  std::vector<std::vector<ExprPtr>> redim_bounds;      // ReDim
  std::vector<bool> fixed;                             // ReDim: the variable is a fixed array
  std::vector<Case> cases;
};

struct Procedure {
  std::string name;
  ast::ProcKind kind = ast::ProcKind::Sub;
  bool is_public = true;
  std::vector<bool> by_val;                  // one per parameter
  std::int32_t local_count = 0;              // parameters first
  std::int32_t result_slot = -1;             // Function and Property Get
  Block body;
  const ClassInfo* owner = nullptr;
  bool option_explicit = false;
  std::unordered_map<std::string, std::int32_t> locals;  // folded name -> slot, for Execute/Eval
  std::unordered_map<std::string, Variant> constants;    // folded name -> value
  std::vector<std::int32_t> fixed_arrays;                // locals declared with bounds
  int line = 0;
  std::shared_ptr<const std::string> source;  // the code it came from, for error texts
  [[nodiscard]] std::size_t param_count() const { return by_val.size(); }
};

struct ClassMember {
  std::string name;
  bool is_public = true;
  std::int32_t field = -1;
  Procedure* method = nullptr;  // Sub or Function
  Procedure* get = nullptr;
  Procedure* let = nullptr;
  Procedure* set = nullptr;
};

struct FieldInfo {
  std::vector<std::int32_t> bounds;  // a fixed array when not empty
  bool dynamic_array = false;
};

struct ClassInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  std::vector<ClassMember> members;
  std::unordered_map<std::string, std::int32_t> by_name;  // folded name -> member
  std::int32_t default_member = -1;
  Procedure* initialize = nullptr;
  Procedure* terminate = nullptr;
  std::vector<std::unique_ptr<Procedure>> procs;
  [[nodiscard]] const ClassMember* find(std::string_view folded) const;
};

// A compiled piece of code: its top-level statements run as a procedure of their own.
struct Unit {
  std::unique_ptr<Procedure> main;
};

}  // namespace script::code
