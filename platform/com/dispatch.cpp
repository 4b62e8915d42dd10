#include "platform/com/dispatch.h"

#include "platform/text.h"

#include <cstdio>
#include <exception>

namespace platform::com {

ComError::~ComError() = default;

std::string hresult_text(HRESULT hr) {
  switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation (or class object is remote)";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case DISP_E_UNKNOWNINTERFACE: return "Unknown interface.";
    case DISP_E_MEMBERNOTFOUND: return "Member not found.";
    case DISP_E_PARAMNOTFOUND: return "Parameter not found.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_NONAMEDARGS: return "No named arguments.";
    case DISP_E_BADVARTYPE: return "Bad variable type.";
    case DISP_E_EXCEPTION: return "Exception occurred.";
    case DISP_E_OVERFLOW: return "Out of present range.";
    case DISP_E_BADINDEX: return "Invalid index.";
    case DISP_E_ARRAYISLOCKED: return "Memory is locked.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional.";
    case DISP_E_DIVBYZERO: return "Division by zero.";
    default: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "Error 0x%08X", static_cast<unsigned>(hr));
      return buf;
    }
  }
}

void check(HRESULT hr) {
  if (succeeded(hr)) return;
  auto info = take_error_info();
  if (info && !info->description.empty()) throw ComError(hr, info->description);
  throw ComError(hr, hresult_text(hr));
}

HRESULT current_exception_to_hresult(const Guid& iid) noexcept {
  HRESULT hr = E_FAIL;
  std::string text;
  try {
    throw;
  } catch (const ComError& e) {
    hr = e.code();
    text = e.what();
  } catch (const VariantError& e) {
    hr = e.code();
    text = e.what();
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
    text = hresult_text(hr);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = hresult_text(E_UNEXPECTED);
  }
  if (succeeded(hr)) hr = E_FAIL;  // an exception is never a success
  try {
    set_error_info({std::move(text), {}, iid});
  } catch (...) {
  }
  return hr;
}

HRESULT find_dispid(std::span<const DispName> names, std::string_view name, DispId* id) {
  if (!id) return E_POINTER;
  for (const DispName& n : names) {
    if (platform::iequals(n.name, name)) {
      *id = n.id;
      return S_OK;
    }
  }
  *id = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

Variant invoke_by_name(IDispatch* object, std::string_view name, InvokeKind kind,
                       std::span<Variant> args) {
  if (!object) throw ComError(E_POINTER, hresult_text(E_POINTER));
  DispId id = DISPID_UNKNOWN;
  clear_error_info();
  check(object->get_id_of_name(name, &id));
  Variant result;
  check(object->invoke(id, kind, args, &result));
  return result;
}

namespace dispatch_detail {

std::string arg_text(const Variant& v) { return to_string(v); }
bool arg_bool(const Variant& v) { return to_bool(v); }
std::int32_t arg_int(const Variant& v) { return to_i4(v); }
std::int16_t arg_short(const Variant& v) { return to_i2(v); }
double arg_double(const Variant& v) { return to_r8(v); }
double arg_date(const Variant& v) { return to_date(v); }
Variant arg_variant(const Variant& v) { return v.deref(); }

ComPtr<IUnknown> arg_unknown(const Variant& v) {
  const Variant& d = v.deref();
  if (d.type() == VarType::Dispatch) return ComPtr<IUnknown>(d.as_dispatch());
  if (d.type() == VarType::Unknown) return d.as_unknown();
  throw VariantError(DISP_E_TYPEMISMATCH);
}

ComPtr<IDispatch> arg_dispatch(const Variant& v) {
  const Variant& d = v.deref();
  if (d.type() == VarType::Dispatch) return d.as_dispatch();
  return change_type(d, VarType::Dispatch).as_dispatch();
}

}  // namespace dispatch_detail
}  // namespace platform::com
