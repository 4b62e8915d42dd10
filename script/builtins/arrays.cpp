// Array functions: Array, LBound, UBound.
#include "script/builtins/support.h"

namespace script::builtins {
namespace {

Variant array_of(BuiltinContext& ctx, Args a) {
  std::vector<Variant> values;
  values.reserve(a.size());
  for (const Variant& v : a) values.push_back(v.deref());
  return array_result(ctx, std::move(values));
}

// The bounds of dimension `dimension` (1-based, default 1).
// An object counts by its default value ("LBound(o)" of a class whose default is an array).
SafeArray::Bound bound_of(Args a) {
  const Variant v = arg(a, 0).is_object() ? platform::com::default_value(arg(a, 0)) : arg(a, 0);
  if (!v.is_array()) raise(err::kTypeMismatch);
  const SafeArray& arr = v.as_array();
  const std::int32_t dim = long_arg_or(a, 1, 1);
  if (dim < 1 || std::size_t(dim) > arr.dimensions()) raise(err::kSubscriptOutOfRange);
  return arr.bounds()[std::size_t(dim) - 1];
}

Variant lbound(BuiltinContext&, Args a) { return Variant::from_i4(bound_of(a).lower); }

Variant ubound(BuiltinContext&, Args a) {
  const SafeArray::Bound b = bound_of(a);
  return Variant::from_i4(std::int32_t(std::int64_t(b.lower) + std::int64_t(b.count) - 1));
}

constexpr Builtin kFunctions[] = {
    {"Array", 0, kAnyNumberOfArgs, guarded<array_of>},
    {"LBound", 1, 2, guarded<lbound>},
    {"UBound", 1, 2, guarded<ubound>},
};

}  // namespace

std::span<const Builtin> array_functions() { return kFunctions; }

}  // namespace script::builtins
