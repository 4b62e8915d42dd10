#include "script/control/control_object.h"

#include "platform/com/dispatch.h"

namespace script::control {

namespace {

// A failure of the control reaches COM clients as the HRESULT that carries its VBScript number
// (FACILITY_CONTROL), as the Windows engine reports script errors; a number that already is an
// HRESULT (a failed member of an added object) stays as it is.
platform::com::HRESULT hresult_of(int number) {
  if (number > 0 && number <= 0xFFFF)
    return static_cast<platform::com::HRESULT>(0x800A0000u | static_cast<std::uint32_t>(number));
  return number < 0 ? number : platform::com::E_FAIL;
}

template <class F>
auto rethrown(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const ControlError& e) {
    throw platform::com::ComError(hresult_of(e.number()), e.what());
  }
}

}  // namespace

std::string ScriptControl::get_Language() { return control_.language(); }
void ScriptControl::put_Language(const std::string& value) {
  rethrown([&] { control_.set_language(value); });
}

std::int32_t ScriptControl::get_Timeout() { return static_cast<std::int32_t>(control_.timeout()); }
void ScriptControl::put_Timeout(std::int32_t value) {
  rethrown([&] { control_.set_timeout(value); });
}

bool ScriptControl::get_AllowUI() { return control_.allow_ui(); }
void ScriptControl::put_AllowUI(bool value) { control_.set_allow_ui(value); }
bool ScriptControl::get_UseSafeSubset() { return control_.use_safe_subset(); }
void ScriptControl::put_UseSafeSubset(bool value) { control_.set_use_safe_subset(value); }

platform::com::ComPtr<::ScriptControl::IScriptError> ScriptControl::get_Error() {
  return platform::com::make_object<ErrorObject>(platform::com::ComPtr<ScriptControl>(this));
}

void ScriptControl::Reset() { control_.reset(); }

void ScriptControl::AddObject(const std::string& name, platform::com::IDispatch* object, bool add_members) {
  rethrown([&] { control_.add_object(name, platform::com::ComPtr<platform::com::IDispatch>(object), add_members); });
}

void ScriptControl::AddCode(const std::string& code) {
  rethrown([&] { control_.add_code(code); });
}

void ScriptControl::ExecuteStatement(const std::string& statement) {
  rethrown([&] { control_.execute_statement(statement); });
}

}  // namespace script::control
