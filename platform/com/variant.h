// VARIANT with the OLE Automation types the suite passes, and the coercions between them.
// One set of coercion rules serves the whole project: COM calls and the script engine alike.
#pragma once

#include "platform/com/com.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::com {

// Numbers as VARTYPE has them (VarType() in VBScript answers these).
enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,         // Integer
  I4 = 3,         // Long
  R4 = 4,         // Single
  R8 = 5,         // Double
  Currency = 6,   // 64-bit integer scaled by 10,000
  Date = 7,       // OLE date: days since 1899-12-30, fraction = time of day
  String = 8,     // BSTR, held as UTF-8
  Dispatch = 9,   // Object
  Error = 10,     // SCODE (missing optional arguments are Error with DISP_E_PARAMNOTFOUND)
  Bool = 11,      // -1 / 0
  Variant = 12,   // only as an array element type or behind a reference
  Unknown = 13,
  UI1 = 17,       // Byte
};
constexpr std::uint16_t kVtArray = 0x2000;
constexpr std::uint16_t kVtByRef = 0x4000;

struct Currency {
  std::int64_t scaled = 0;  // value * 10,000
  friend bool operator==(Currency, Currency) = default;
};

class SafeArray;

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(const Variant&) = default;
  Variant(Variant&&) noexcept = default;
  Variant& operator=(const Variant&) = default;
  Variant& operator=(Variant&&) noexcept = default;

  [[nodiscard]] static Variant null() { return make(VarType::Null, std::monostate{}); }
  [[nodiscard]] static Variant from_i2(std::int16_t v) { return make(VarType::I2, v); }
  [[nodiscard]] static Variant from_i4(std::int32_t v) { return make(VarType::I4, v); }
  [[nodiscard]] static Variant from_ui1(std::uint8_t v) { return make(VarType::UI1, v); }
  [[nodiscard]] static Variant from_r4(float v) { return make(VarType::R4, v); }
  [[nodiscard]] static Variant from_r8(double v) { return make(VarType::R8, v); }
  [[nodiscard]] static Variant from_currency(Currency v) { return make(VarType::Currency, v); }
  [[nodiscard]] static Variant from_date(double ole_date) { return make(VarType::Date, ole_date); }
  [[nodiscard]] static Variant from_bool(bool v) { return make(VarType::Bool, v); }
  [[nodiscard]] static Variant from_string(std::string utf8) { return make(VarType::String, std::move(utf8)); }
  [[nodiscard]] static Variant from_error(HRESULT scode) { return make(VarType::Error, std::int32_t(scode)); }
  // An optional argument left out by the caller.
  [[nodiscard]] static Variant missing() { return from_error(DISP_E_PARAMNOTFOUND); }
  [[nodiscard]] static Variant from_dispatch(ComPtr<IDispatch> v) {  // null pointer: Nothing
    return make(VarType::Dispatch, std::move(v));
  }
  [[nodiscard]] static Variant from_unknown(ComPtr<IUnknown> v) { return make(VarType::Unknown, std::move(v)); }
  [[nodiscard]] static Variant from_array(std::shared_ptr<SafeArray> a);
  // A reference to the caller's variable, for by-reference arguments. `target` must outlive it.
  [[nodiscard]] static Variant by_ref(Variant* target);

  // The type of the value itself; a reference reports its target's type plus kVtByRef.
  [[nodiscard]] std::uint16_t vt() const {
    if (is_byref()) return std::uint16_t(deref().vt() | kVtByRef);
    return std::uint16_t(type_);
  }
  // The type after following a reference, without flags other than kVtArray.
  [[nodiscard]] VarType type() const { return deref().type_; }
  [[nodiscard]] bool is_empty() const { return type() == VarType::Empty; }
  [[nodiscard]] bool is_null() const { return type() == VarType::Null; }
  [[nodiscard]] bool is_array() const { return (std::uint16_t(type()) & kVtArray) != 0; }
  [[nodiscard]] bool is_byref() const { return std::holds_alternative<Variant*>(value_); }
  [[nodiscard]] bool is_missing() const {
    const Variant& v = deref();
    return v.type_ == VarType::Error && std::get<std::int32_t>(v.value_) == DISP_E_PARAMNOTFOUND;
  }
  [[nodiscard]] bool is_object() const {  // Dispatch or Unknown, Nothing included
    const VarType t = type();
    return t == VarType::Dispatch || t == VarType::Unknown;
  }

  // The value behind a reference (itself when it is none).
  [[nodiscard]] const Variant& deref() const {
    if (auto* p = std::get_if<Variant*>(&value_)) return **p;
    return *this;
  }
  [[nodiscard]] Variant& deref() {
    if (auto* p = std::get_if<Variant*>(&value_)) return **p;
    return *this;
  }

  // Typed access without conversion; the value must be of that type (checked, throws
  // VariantError(DISP_E_TYPEMISMATCH) otherwise).
  [[nodiscard]] std::int16_t as_i2() const { return typed<std::int16_t>(VarType::I2); }
  [[nodiscard]] std::int32_t as_i4() const { return typed<std::int32_t>(VarType::I4); }
  [[nodiscard]] std::uint8_t as_ui1() const { return typed<std::uint8_t>(VarType::UI1); }
  [[nodiscard]] float as_r4() const { return typed<float>(VarType::R4); }
  [[nodiscard]] double as_r8() const { return typed<double>(VarType::R8); }
  [[nodiscard]] Currency as_currency() const { return typed<Currency>(VarType::Currency); }
  [[nodiscard]] double as_date() const { return typed<double>(VarType::Date); }
  [[nodiscard]] bool as_bool() const { return typed<bool>(VarType::Bool); }
  [[nodiscard]] HRESULT as_error() const { return typed<std::int32_t>(VarType::Error); }
  [[nodiscard]] const std::string& as_string() const { return typed<std::string>(VarType::String); }
  [[nodiscard]] const ComPtr<IDispatch>& as_dispatch() const { return typed<ComPtr<IDispatch>>(VarType::Dispatch); }
  [[nodiscard]] const ComPtr<IUnknown>& as_unknown() const { return typed<ComPtr<IUnknown>>(VarType::Unknown); }
  [[nodiscard]] const SafeArray& as_array() const { return *array_ptr(); }
  // Writable array: copies it first when another Variant shares it (arrays are values).
  [[nodiscard]] SafeArray& as_array_mut();
  [[nodiscard]] const std::shared_ptr<SafeArray>& array_ptr() const {
    const Variant& d = deref();
    if (!d.is_array()) type_mismatch();
    return std::get<std::shared_ptr<SafeArray>>(d.value_);
  }

  // Identity of the stored value, no coercion (same type and equal payload).
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  template <class T>
  static Variant make(VarType t, T&& value) {
    Variant v;
    v.type_ = t;
    v.value_ = std::forward<T>(value);
    return v;
  }
  template <class T>
  const T& typed(VarType want) const {
    const Variant& d = deref();
    if (d.type_ != want) type_mismatch();
    return std::get<T>(d.value_);
  }
  [[noreturn]] static void type_mismatch();

  VarType type_ = VarType::Empty;
  std::variant<std::monostate, std::int16_t, std::int32_t, std::uint8_t, float, double, Currency,
               bool, std::string, ComPtr<IDispatch>, ComPtr<IUnknown>, std::shared_ptr<SafeArray>,
               Variant*>
      value_;
};

// A SAFEARRAY: bounds per dimension, elements stored column-major (first index fastest).
class SafeArray {
 public:
  struct Bound {
    std::int32_t lower = 0;
    std::uint32_t count = 0;
  };
  // Empty `bounds`: an unallocated dynamic array (no dimensions, no elements).
  SafeArray(VarType element_type, std::vector<Bound> bounds);
  // A one-dimensional 0-based array of `values` (VBScript's Array()).
  [[nodiscard]] static std::shared_ptr<SafeArray> vector(std::vector<Variant> values,
                                                         VarType element_type = VarType::Variant);

  [[nodiscard]] VarType element_type() const { return element_type_; }
  [[nodiscard]] const std::vector<Bound>& bounds() const { return bounds_; }
  [[nodiscard]] std::size_t dimensions() const { return bounds_.size(); }
  [[nodiscard]] std::size_t size() const { return data_.size(); }
  [[nodiscard]] std::vector<Variant>& data() { return data_; }
  [[nodiscard]] const std::vector<Variant>& data() const { return data_; }
  // Element by its indices; throws VariantError(DISP_E_BADINDEX) when one is out of bounds.
  [[nodiscard]] Variant& at(std::span<const std::int32_t> indices);
  [[nodiscard]] const Variant& at(std::span<const std::int32_t> indices) const;
  // ReDim Preserve: only the last dimension may change; elements keep their indices.
  void resize_last(std::uint32_t new_count);

 private:
  VarType element_type_;
  std::vector<Bound> bounds_;
  std::vector<Variant> data_;
};

// A failed coercion or access: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADINDEX ...
class VariantError : public std::exception {
 public:
  explicit VariantError(HRESULT hr) : hr_(hr) {}
  [[nodiscard]] HRESULT code() const { return hr_; }
  const char* what() const noexcept override;

 private:
  HRESULT hr_;
};

// Coercions as VariantChangeType defines them (text to number and back, booleans, dates), using
// the machine's locale (platform/locale.h). Each throws VariantError on a type mismatch or
// overflow. Objects coerce through their default member (DISPID_VALUE, property get).
[[nodiscard]] Variant change_type(const Variant& v, VarType to);
[[nodiscard]] std::int16_t to_i2(const Variant& v);
[[nodiscard]] std::int32_t to_i4(const Variant& v);
[[nodiscard]] std::uint8_t to_ui1(const Variant& v);
[[nodiscard]] float to_r4(const Variant& v);
[[nodiscard]] double to_r8(const Variant& v);
[[nodiscard]] Currency to_currency(const Variant& v);
[[nodiscard]] double to_date(const Variant& v);
[[nodiscard]] bool to_bool(const Variant& v);
[[nodiscard]] std::string to_string(const Variant& v);
// The value of an object's default member; the value itself for non-objects.
[[nodiscard]] Variant default_value(const Variant& v);

// Half to even, as OLE rounds every conversion to an integer (and VBScript's Round).
[[nodiscard]] double round_half_even(double x);

// OLE date helpers (days since 1899-12-30; negative dates count the time part forward).
struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
[[nodiscard]] bool date_from_parts(const DateParts& parts, double* ole_date);
[[nodiscard]] DateParts date_to_parts(double ole_date);

}  // namespace platform::com
