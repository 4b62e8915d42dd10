// The global names of one engine: variables, constants, procedures, classes and added objects,
// shared by every piece of code added to it.
#pragma once

#include "platform/com/com.h"
#include "script/code.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace script {

struct GlobalSymbol {
  enum class Kind : std::uint8_t { Variable, Constant, Procedure, Class, Object };
  Kind kind;
  std::int32_t index = -1;
  Variant value;  // constants
};

struct AddedObject {
  std::string name;
  platform::com::ComPtr<platform::com::IDispatch> object;
  bool global_members = false;
};

// What a name means at global level, ready to become an expression.
struct Resolved {
  code::ExprOp op = code::ExprOp::Const;
  std::int32_t slot = -1;
  platform::com::DispId dispid = 0;
  const Builtin* builtin = nullptr;
  code::Intrinsic intrinsic = code::Intrinsic::Eval;
  Variant value;
};

// Names compare as VBScript compares them: letter case ignored.
[[nodiscard]] std::string fold_name(std::string_view name);

struct Globals {
  std::unordered_map<std::string, GlobalSymbol> names;
  std::deque<Variant> variables;  // a deque: references to variables stay valid as it grows
  std::vector<std::unique_ptr<code::Procedure>> procedures;
  std::vector<std::unique_ptr<code::ClassInfo>> classes;
  std::vector<AddedObject> objects;
  std::vector<std::int32_t> fixed_arrays;  // variables declared with bounds: ReDim fails on them
  std::vector<std::unique_ptr<code::Unit>> units;
  // Global members of added objects found so far, by folded name.
  std::unordered_map<std::string, std::pair<std::int32_t, platform::com::DispId>> object_members;

  std::int32_t add_variable(const std::string& folded);
  std::int32_t add_hidden_variable();
  // Script names first, then the engine's own (Err, Eval ...), the built-in functions and
  // constants, and last the members of objects added with their members global.
  [[nodiscard]] std::optional<Resolved> lookup(const std::string& folded);
  void clear();
};

}  // namespace script
