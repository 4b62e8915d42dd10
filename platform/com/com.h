// Our own small COM: identifiers, result codes, IUnknown/IDispatch, references, error information.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
// DllRegisterServer: the type library or a class could not be registered (here: another program
// holds one of its identifiers).
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);
constexpr HRESULT DISP_E_DIVBYZERO = static_cast<HRESULT>(0x80020012);

[[nodiscard]] constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
[[nodiscard]] constexpr bool failed(HRESULT hr) { return hr < 0; }

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional, letter case ignored.
  [[nodiscard]] static std::optional<Guid> parse(std::string_view text);
  // Upper-case hexadecimal with braces, as the registry writes it.
  [[nodiscard]] std::string to_string() const;
  friend bool operator==(const Guid&, const Guid&) = default;
  friend auto operator<=>(const Guid&, const Guid&) = default;
};

// A Guid from a literal known to be well formed (a table of the type library); aborts otherwise.
[[nodiscard]] Guid guid(std::string_view text);

extern const Guid IID_IUnknown;
extern const Guid IID_IDispatch;
extern const Guid IID_IClassFactory;

class IUnknown {
 public:
  virtual HRESULT query_interface(const Guid& iid, void** out) = 0;
  virtual std::uint32_t add_ref() = 0;
  virtual std::uint32_t release() = 0;

 protected:
  ~IUnknown() = default;
};

class Variant;
using DispId = std::int32_t;

constexpr DispId DISPID_UNKNOWN = -1;
constexpr DispId DISPID_VALUE = 0;
constexpr DispId DISPID_NEWENUM = -4;

enum class InvokeKind : std::uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

class IDispatch : public IUnknown {
 public:
  // Names ignore letter case, as VBScript does.
  virtual HRESULT get_id_of_name(std::string_view name, DispId* id) = 0;
  // Arguments in source order (not reversed as in Win32). A by-reference argument is a Variant
  // that refers to the caller's variable; the callee writes through it. `result` may be null.
  // A failure leaves its text in the thread's error information (set_error_info).
  virtual HRESULT invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) = 0;

 protected:
  ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT create_instance(IUnknown* outer, const Guid& iid, void** out) = 0;
  virtual HRESULT lock_server(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Owning reference: add_ref on copy, release on destruction.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to `p`.
  explicit ComPtr(T* p) : p_(p) { if (p_) p_->add_ref(); }
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->add_ref(); }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& o) : p_(o.get()) { if (p_) p_->add_ref(); }
  ~ComPtr() { reset(); }
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }

  // Adopts a reference that the caller already owns (an out parameter of query_interface).
  [[nodiscard]] static ComPtr adopt(T* p) { ComPtr r; r.p_ = p; return r; }
  void reset() { if (auto* p = std::exchange(p_, nullptr)) p->release(); }
  [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }
  // For out parameters: releases the current reference and hands out the slot.
  [[nodiscard]] void** put_void() { reset(); return reinterpret_cast<void**>(&p_); }
  [[nodiscard]] T** put() { reset(); return &p_; }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// The thread's error information (SetErrorInfo/GetErrorInfo): the text of the last failure.
struct ErrorInfo {
  std::string description;
  std::string source;
  Guid iid;
};
void set_error_info(ErrorInfo info);
void clear_error_info();
// Takes the thread's error information and clears it.
[[nodiscard]] std::optional<ErrorInfo> take_error_info();

}  // namespace platform::com
