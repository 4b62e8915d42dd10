// A small base for the built-in objects: reference counting, named members, error transport.
#pragma once

#include "script/builtins/support.h"

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

namespace script::builtins {

using platform::com::ComPtr;
using platform::com::DispId;
using platform::com::Guid;
using platform::com::IDispatch;
using platform::com::InvokeKind;

struct Member {
  std::string_view name;
  DispId id;
};

class DispatchObject : public IDispatch, public IScriptTypeName {
 public:
  HRESULT query_interface(const Guid& iid, void** out) override;
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override;
  HRESULT get_id_of_name(std::string_view name, DispId* id) override;
  // Calls `call` and reports a ScriptError as its VBScript number (FACILITY_CONTROL) with the
  // error's text in the thread's error information.
  HRESULT invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) override;

  virtual ~DispatchObject() = default;

 protected:
  DispatchObject() = default;
  [[nodiscard]] virtual std::span<const Member> members() const = 0;
  // `args` have their references followed. Throws ScriptError; an unknown member raises 438.
  virtual Variant call(DispId id, InvokeKind kind, std::span<const Variant> args) = 0;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

template <class T, class... A>
ComPtr<T> make_object(A&&... a) {
  return ComPtr<T>(new T(std::forward<A>(a)...));
}

// Checks the argument count of a member call; a wrong count raises 450.
void expect_args(std::span<const Variant> args, std::size_t min, std::size_t max);
[[noreturn]] void no_member();

// The array handed back for For Each (DISPID_NEWENUM): the elements in order.
[[nodiscard]] Variant enumeration(std::vector<Variant> elements);

}  // namespace script::builtins
