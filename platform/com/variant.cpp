#include "platform/com/variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::com {
namespace {

[[noreturn]] void mismatch() { throw VariantError(DISP_E_TYPEMISMATCH); }

Variant default_element(VarType t) {
  switch (t) {
    case VarType::I2: return Variant::from_i2(0);
    case VarType::I4: return Variant::from_i4(0);
    case VarType::UI1: return Variant::from_ui1(0);
    case VarType::R4: return Variant::from_r4(0);
    case VarType::R8: return Variant::from_r8(0);
    case VarType::Currency: return Variant::from_currency({});
    case VarType::Date: return Variant::from_date(0);
    case VarType::Bool: return Variant::from_bool(false);
    case VarType::String: return Variant::from_string({});
    case VarType::Error: return Variant::from_error(S_OK);
    case VarType::Dispatch: return Variant::from_dispatch(nullptr);
    case VarType::Unknown: return Variant::from_unknown(nullptr);
    default: return Variant();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Variant

void Variant::type_mismatch() { mismatch(); }

Variant Variant::from_array(std::shared_ptr<SafeArray> a) {
  if (!a) throw VariantError(E_POINTER);
  Variant v;
  v.type_ = static_cast<VarType>(kVtArray | std::uint16_t(a->element_type()));
  v.value_ = std::move(a);
  return v;
}
Variant Variant::by_ref(Variant* target) {
  if (!target) throw VariantError(E_POINTER);
  Variant v;
  // A reference to a reference refers to the variable itself.
  v.value_ = &target->deref();
  return v;
}

SafeArray& Variant::as_array_mut() {
  Variant& d = deref();
  if (!d.is_array()) mismatch();
  auto& p = std::get<std::shared_ptr<SafeArray>>(d.value_);
  if (p.use_count() > 1) p = std::make_shared<SafeArray>(*p);
  return *p;
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.type_ != b.type_ || a.value_.index() != b.value_.index()) return false;
  if (a.is_byref()) return std::get<Variant*>(a.value_) == std::get<Variant*>(b.value_);
  if (a.is_array()) {
    const auto& x = std::get<std::shared_ptr<SafeArray>>(a.value_);
    const auto& y = std::get<std::shared_ptr<SafeArray>>(b.value_);
    if (x == y) return true;
    const auto same_bounds = [](const SafeArray::Bound& p, const SafeArray::Bound& q) {
      return p.lower == q.lower && p.count == q.count;
    };
    return x->element_type() == y->element_type() &&
           std::equal(x->bounds().begin(), x->bounds().end(), y->bounds().begin(),
                      y->bounds().end(), same_bounds) &&
           x->data() == y->data();
  }
  return a.value_ == b.value_;
}

// ---------------------------------------------------------------------------------------------
// SafeArray

SafeArray::SafeArray(VarType element_type, std::vector<Bound> bounds)
    : element_type_(element_type), bounds_(std::move(bounds)) {
  // No dimensions: a dynamic array not yet allocated ("Dim a()"), holding nothing.
  std::size_t total = bounds_.empty() ? 0 : 1;
  for (const Bound& b : bounds_) {
    if (b.count != 0 && total > std::numeric_limits<std::size_t>::max() / b.count)
      throw VariantError(E_OUTOFMEMORY);
    total *= b.count;
    // The upper bound must stay a 32-bit index.
    if (std::int64_t(b.lower) + std::int64_t(b.count) - 1 > std::numeric_limits<std::int32_t>::max())
      throw VariantError(E_INVALIDARG);
  }
  data_.assign(total, default_element(element_type_));
}

std::shared_ptr<SafeArray> SafeArray::vector(std::vector<Variant> values, VarType element_type) {
  auto a = std::make_shared<SafeArray>(element_type,
                                       std::vector<Bound>{{0, std::uint32_t(values.size())}});
  for (std::size_t i = 0; i < values.size(); ++i) {
    a->data_[i] = element_type == VarType::Variant ? std::move(values[i])
                                                   : change_type(values[i], element_type);
  }
  return a;
}

const Variant& SafeArray::at(std::span<const std::int32_t> indices) const {
  if (indices.size() != bounds_.size()) throw VariantError(DISP_E_BADINDEX);
  std::size_t offset = 0, stride = 1;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::int64_t rel = std::int64_t(indices[i]) - bounds_[i].lower;
    if (rel < 0 || rel >= std::int64_t(bounds_[i].count)) throw VariantError(DISP_E_BADINDEX);
    offset += std::size_t(rel) * stride;
    stride *= bounds_[i].count;
  }
  return data_[offset];
}
Variant& SafeArray::at(std::span<const std::int32_t> indices) {
  return const_cast<Variant&>(std::as_const(*this).at(indices));
}

void SafeArray::resize_last(std::uint32_t new_count) {
  if (bounds_.empty()) throw VariantError(DISP_E_BADINDEX);
  std::size_t others = 1;
  for (std::size_t i = 0; i + 1 < bounds_.size(); ++i) others *= bounds_[i].count;
  if (new_count != 0 && others > std::numeric_limits<std::size_t>::max() / new_count)
    throw VariantError(E_OUTOFMEMORY);
  if (std::int64_t(bounds_.back().lower) + std::int64_t(new_count) - 1 >
      std::numeric_limits<std::int32_t>::max())
    throw VariantError(E_INVALIDARG);
  // The last index varies slowest, so the elements that stay keep their places.
  data_.resize(others * new_count, default_element(element_type_));
  bounds_.back().count = new_count;
}

// ---------------------------------------------------------------------------------------------
// VariantError

const char* VariantError::what() const noexcept {
  switch (hr_) {
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_OVERFLOW: return "Overflow";
    case DISP_E_BADINDEX: return "Subscript out of range";
    case DISP_E_DIVBYZERO: return "Division by zero";
    case DISP_E_ARRAYISLOCKED: return "This array is fixed or temporarily locked";
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return "Object doesn't support this property or method";
    case DISP_E_BADPARAMCOUNT: return "Wrong number of arguments or invalid property assignment";
    case DISP_E_PARAMNOTOPTIONAL: return "Argument not optional";
    case E_OUTOFMEMORY: return "Out of memory";
    case E_INVALIDARG: return "Invalid procedure call or argument";
    case E_POINTER: return "Object variable not set";
    default: return "Unexpected failure of a value conversion";
  }
}

}  // namespace platform::com
