#include "script/builtins/dispatch.h"

#include "platform/text.h"

#include <vector>

namespace script {
// {5D8A4C31-7E2B-4F19-9B60-3C1E8A7D2F45}
const platform::com::Guid IID_IScriptTypeName =
    platform::com::guid("{5D8A4C31-7E2B-4F19-9B60-3C1E8A7D2F45}");
}  // namespace script

namespace script::builtins {

namespace com = platform::com;

HRESULT DispatchObject::query_interface(const Guid& iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch)
    *out = static_cast<IDispatch*>(this);
  else if (iid == IID_IScriptTypeName)
    *out = static_cast<IScriptTypeName*>(this);
  else
    return com::E_NOINTERFACE;
  add_ref();
  return com::S_OK;
}

std::uint32_t DispatchObject::release() {
  const std::uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT DispatchObject::get_id_of_name(std::string_view name, DispId* id) {
  if (!id) return com::E_POINTER;
  for (const Member& m : members()) {
    if (platform::iequals(m.name, name)) {
      *id = m.id;
      return com::S_OK;
    }
  }
  *id = com::DISPID_UNKNOWN;
  return com::DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) {
  const auto fail = [](int number, const std::string& text) {
    com::set_error_info({text, "Microsoft VBScript runtime error", {}});
    return vbs_hresult(number);
  };
  try {
    std::vector<Variant> values;
    values.reserve(args.size());
    for (const Variant& a : args) values.push_back(a.deref());
    // Keep this object alive while a member runs, whatever the script does with it meanwhile.
    ComPtr<IDispatch> self(static_cast<IDispatch*>(this));
    Variant r = call(id, kind, values);
    if (result) *result = std::move(r);
    return com::S_OK;
  } catch (const ScriptError& e) {
    return fail(e.number(), e.description());
  } catch (const com::VariantError& e) {
    const int n = error_number_of(e.code());
    return fail(n, std::string(error_text(n)));
  } catch (const std::bad_alloc&) {
    return fail(err::kOutOfMemory, std::string(error_text(err::kOutOfMemory)));
  }
}

void expect_args(std::span<const Variant> args, std::size_t min, std::size_t max) {
  if (args.size() < min || args.size() > max) raise(err::kWrongArgCount);
  for (std::size_t i = 0; i < min; ++i)
    if (args[i].is_missing()) raise(err::kArgumentNotOptional);  // Argument not optional
}

void no_member() { raise(err::kNoSuchMember); }

Variant enumeration(std::vector<Variant> elements) {
  return Variant::from_array(SafeArray::vector(std::move(elements)));
}

}  // namespace script::builtins
