#include "script/globals.h"

#include "platform/text.h"

namespace script {

using platform::com::DispId;

std::string fold_name(std::string_view name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return platform::fold_case(name);
  return platform::ascii_lower(name);
}

const code::ClassMember* code::ClassInfo::find(std::string_view folded) const {
  const auto it = by_name.find(std::string(folded));
  return it == by_name.end() ? nullptr : &members[it->second];
}

std::int32_t Globals::add_variable(const std::string& folded) {
  const auto slot = static_cast<std::int32_t>(variables.size());
  variables.emplace_back();
  names[folded] = GlobalSymbol{GlobalSymbol::Kind::Variable, slot, {}};
  return slot;
}

std::int32_t Globals::add_hidden_variable() {
  variables.emplace_back();
  return static_cast<std::int32_t>(variables.size() - 1);
}

namespace {

struct IntrinsicName {
  std::string_view name;
  code::Intrinsic id;
};
constexpr IntrinsicName kIntrinsics[] = {
    {"eval", code::Intrinsic::Eval},           {"execute", code::Intrinsic::Execute},
    {"executeglobal", code::Intrinsic::ExecuteGlobal}, {"getref", code::Intrinsic::GetRef},
    {"createobject", code::Intrinsic::CreateObject},   {"getobject", code::Intrinsic::GetObject},
    {"msgbox", code::Intrinsic::MsgBox},       {"inputbox", code::Intrinsic::InputBox},
};

Resolved resolved(code::ExprOp op, std::int32_t slot = -1) {
  Resolved r;
  r.op = op;
  r.slot = slot;
  return r;
}

}  // namespace

std::optional<Resolved> Globals::lookup(const std::string& folded) {
  if (const auto it = names.find(folded); it != names.end()) {
    const GlobalSymbol& s = it->second;
    switch (s.kind) {
      case GlobalSymbol::Kind::Variable: return resolved(code::ExprOp::Global, s.index);
      case GlobalSymbol::Kind::Constant: {
        if (const int number = code::failed_constant_number(s.value)) return resolved(code::ExprOp::Raise, number);
        Resolved r = resolved(code::ExprOp::Const);
        r.value = s.value;
        return r;
      }
      case GlobalSymbol::Kind::Procedure: return resolved(code::ExprOp::Proc, s.index);
      case GlobalSymbol::Kind::Object: return resolved(code::ExprOp::Object, s.index);
      case GlobalSymbol::Kind::Class: return std::nullopt;
    }
  }
  if (folded == "err") return resolved(code::ExprOp::ErrObject);
  for (const auto& i : kIntrinsics) {
    if (i.name == folded) {
      Resolved r = resolved(code::ExprOp::Intrinsic);
      r.intrinsic = i.id;
      return r;
    }
  }
  if (const Builtin* b = find_builtin(folded)) {
    Resolved r = resolved(code::ExprOp::Builtin);
    r.builtin = b;
    return r;
  }
  if (const BuiltinConstant* c = find_builtin_constant(folded)) {
    Resolved r = resolved(code::ExprOp::Const);
    r.value = c->value();
    return r;
  }
  if (const auto it = object_members.find(folded); it != object_members.end()) {
    Resolved r = resolved(code::ExprOp::ObjectMember, it->second.first);
    r.dispid = it->second.second;
    return r;
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const AddedObject& o = objects[i];
    if (!o.global_members || !o.object) continue;
    DispId id = 0;
    if (platform::com::succeeded(o.object->get_id_of_name(folded, &id))) {
      object_members[folded] = {static_cast<std::int32_t>(i), id};
      Resolved r = resolved(code::ExprOp::ObjectMember, static_cast<std::int32_t>(i));
      r.dispid = id;
      return r;
    }
  }
  return std::nullopt;
}

void Globals::clear() {
  names.clear();
  object_members.clear();
  objects.clear();
  variables.clear();
  fixed_arrays.clear();
  units.clear();
  classes.clear();
  procedures.clear();
}

}  // namespace script
