// Type tests: IsArray, IsDate, IsEmpty, IsNull, IsNumeric, IsObject, TypeName, VarType.
#include "script/builtins/support.h"

namespace script::builtins {
namespace {

namespace com = platform::com;

// The value an object stands for (its default member); the object itself when it has none.
Variant scalar_or_self(const Variant& v) {
  if (!v.is_object()) return v;
  try {
    return com::default_value(v);
  } catch (const com::VariantError&) {
    com::clear_error_info();  // the object's own failure is not the script's
    return v;
  } catch (const ScriptError&) {
    com::clear_error_info();
    return v;
  }
}

Variant is_array(BuiltinContext&, Args a) { return Variant::from_bool(arg(a, 0).is_array()); }
Variant is_empty(BuiltinContext&, Args a) { return Variant::from_bool(arg(a, 0).is_empty()); }
Variant is_null_fn(BuiltinContext&, Args a) { return Variant::from_bool(arg(a, 0).is_null()); }
Variant is_object(BuiltinContext&, Args a) { return Variant::from_bool(arg(a, 0).is_object()); }

Variant is_date(BuiltinContext&, Args a) {
  const Variant v = scalar_or_self(arg(a, 0));
  if (v.type() == VarType::Date) return Variant::from_bool(true);
  if (v.type() != VarType::String) return Variant::from_bool(false);
  try {
    (void)com::to_date(v);
    return Variant::from_bool(true);
  } catch (const com::VariantError&) {
    return Variant::from_bool(false);
  }
}

Variant is_numeric(BuiltinContext&, Args a) {
  const Variant v = scalar_or_self(arg(a, 0));
  switch (v.type()) {
    case VarType::Empty:
    case VarType::I2:
    case VarType::I4:
    case VarType::R4:
    case VarType::R8:
    case VarType::Currency:
    case VarType::Bool:
    case VarType::UI1: return Variant::from_bool(true);
    case VarType::String:
      try {
        (void)com::to_r8(v);
        return Variant::from_bool(true);
      } catch (const com::VariantError&) {
        return Variant::from_bool(false);
      }
    default: return Variant::from_bool(false);
  }
}

std::string_view scalar_type_name(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::I2: return "Integer";
    case VarType::I4: return "Long";
    case VarType::R4: return "Single";
    case VarType::R8: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Dispatch: return "Object";
    case VarType::Error: return "Error";
    case VarType::Bool: return "Boolean";
    case VarType::Variant: return "Variant";
    case VarType::Unknown: return "Unknown";
    case VarType::UI1: return "Byte";
  }
  return "Unknown";
}

Variant type_name(BuiltinContext&, Args a) {
  const Variant& v = arg(a, 0);
  if (v.is_array())
    return Variant::from_string(std::string(scalar_type_name(v.as_array().element_type())) + "()");
  if (v.type() == VarType::Dispatch || v.type() == VarType::Unknown) {
    platform::com::IUnknown* unk = v.type() == VarType::Dispatch
                                       ? static_cast<platform::com::IUnknown*>(v.as_dispatch().get())
                                       : v.as_unknown().get();
    if (!unk) return Variant::from_string("Nothing");
    platform::com::ComPtr<IScriptTypeName> named;
    if (com::succeeded(unk->query_interface(IID_IScriptTypeName, named.put_void())) && named)
      return Variant::from_string(named->type_name());
  }
  return Variant::from_string(std::string(scalar_type_name(v.type())));
}

// An object with a default member answers the type of that member's value, as documented.
Variant var_type(BuiltinContext&, Args a) {
  const Variant& v = arg(a, 0);
  if (v.is_array()) return Variant::from_i2(std::int16_t(std::uint16_t(v.type())));
  if (v.type() == VarType::Dispatch && v.as_dispatch()) {
    const Variant d = scalar_or_self(v);
    if (!d.is_object()) return Variant::from_i2(std::int16_t(std::uint16_t(d.type())));
  }
  return Variant::from_i2(std::int16_t(std::uint16_t(v.type())));
}

constexpr Builtin kFunctions[] = {
    {"IsArray", 1, 1, guarded<is_array>},
    {"IsDate", 1, 1, guarded<is_date>},
    {"IsEmpty", 1, 1, guarded<is_empty>},
    {"IsNull", 1, 1, guarded<is_null_fn>},
    {"IsNumeric", 1, 1, guarded<is_numeric>},
    {"IsObject", 1, 1, guarded<is_object>},
    {"TypeName", 1, 1, guarded<type_name>},
    {"VarType", 1, 1, guarded<var_type>},
};

}  // namespace

std::span<const Builtin> test_functions() { return kFunctions; }

}  // namespace script::builtins
