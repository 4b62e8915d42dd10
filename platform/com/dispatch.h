// Error transport and the pieces that generated dispatch code builds on: the exception guard of
// every member, raising a failed HRESULT again on the client side, name lookup ignoring case and
// the argument conversions of IDispatch::invoke.
#pragma once

#include "platform/com/variant.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

// A failed HRESULT raised on the client side, with the server's error description as its text.
class ComError : public std::runtime_error {
 public:
  ComError(HRESULT code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  ~ComError() override;  // defined once, so every library catches the same type
  [[nodiscard]] HRESULT code() const { return code_; }

 private:
  HRESULT code_;
};

// The system's text for a result code ("Class not registered" ...).
[[nodiscard]] std::string hresult_text(HRESULT hr);

// Raises a failed HRESULT as ComError whose text is the thread's error description (taken and
// cleared), or the code's own text when the server left none.
void check(HRESULT hr);

// The HRESULT for the exception being handled, its message left as the thread's error
// description. Call only inside a catch block.
[[nodiscard]] HRESULT current_exception_to_hresult(const Guid& iid) noexcept;

// Runs `body` inside the exception guard: S_OK, or the exception's code with its message as the
// error description (ComError and VariantError keep their codes, anything else is E_FAIL).
template <class F>
[[nodiscard]] HRESULT guard(const Guid& iid, F&& body) noexcept {
  clear_error_info();
  try {
    std::forward<F>(body)();
    return S_OK;
  } catch (...) {
    return current_exception_to_hresult(iid);
  }
}

// One name of a dispatch interface.
struct DispName {
  std::string_view name;
  DispId id;
};

// Case-insensitive lookup, as VBScript names members: DISP_E_UNKNOWNNAME when missing.
[[nodiscard]] HRESULT find_dispid(std::span<const DispName> names, std::string_view name, DispId* id);

// Late binding from the client side: looks the name up, invokes, raises a failure as ComError.
Variant invoke_by_name(IDispatch* object, std::string_view name, InvokeKind kind,
                       std::span<Variant> args = {});

// Conversions used by generated invoke code. A failed conversion throws VariantError.
namespace dispatch_detail {
[[nodiscard]] inline bool is_get(InvokeKind k) { return k == InvokeKind::PropertyGet || k == InvokeKind::Method; }
[[nodiscard]] inline bool is_put(InvokeKind k) { return k == InvokeKind::PropertyPut || k == InvokeKind::PropertyPutRef; }
[[nodiscard]] inline bool is_method(InvokeKind k) { return k == InvokeKind::Method || k == InvokeKind::PropertyGet; }

[[nodiscard]] std::string arg_text(const Variant& v);
[[nodiscard]] bool arg_bool(const Variant& v);
[[nodiscard]] std::int32_t arg_int(const Variant& v);
[[nodiscard]] std::int16_t arg_short(const Variant& v);
[[nodiscard]] double arg_double(const Variant& v);
[[nodiscard]] double arg_date(const Variant& v);
[[nodiscard]] Variant arg_variant(const Variant& v);
[[nodiscard]] ComPtr<IDispatch> arg_dispatch(const Variant& v);
[[nodiscard]] ComPtr<IUnknown> arg_unknown(const Variant& v);
template <class I>
[[nodiscard]] ComPtr<I> arg_interface(const Variant& v) {
  ComPtr<IUnknown> unk = arg_unknown(v);
  if (!unk) return nullptr;
  ComPtr<I> out;
  if (failed(unk->query_interface(I::iid(), out.put_void()))) throw VariantError(DISP_E_TYPEMISMATCH);
  return out;
}

[[nodiscard]] inline Variant ret(const std::string& v) { return Variant::from_string(v); }
[[nodiscard]] inline Variant ret(bool v) { return Variant::from_bool(v); }
[[nodiscard]] inline Variant ret(std::int32_t v) { return Variant::from_i4(v); }
[[nodiscard]] inline Variant ret(std::int16_t v) { return Variant::from_i2(v); }
[[nodiscard]] inline Variant ret(double v) { return Variant::from_r8(v); }
[[nodiscard]] inline Variant ret_date(double v) { return Variant::from_date(v); }
[[nodiscard]] inline Variant ret(const Variant& v) { return v.deref(); }
[[nodiscard]] inline Variant ret(const ComPtr<IUnknown>& v) { return Variant::from_unknown(v); }
template <class I>
[[nodiscard]] Variant ret(const ComPtr<I>& v) {
  return Variant::from_dispatch(ComPtr<IDispatch>(static_cast<IDispatch*>(v.get())));
}
}  // namespace dispatch_detail

}  // namespace platform::com
