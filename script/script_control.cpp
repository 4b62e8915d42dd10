#include "script/script_control.h"

#include "platform/text.h"

namespace script {

namespace {
constexpr int kNoLanguage = 1001;  // reported as the control's own failure
}

ScriptControl::ScriptControl() : engine_(std::make_unique<Engine>()) {
  set_timeout(kDefaultTimeout);
  engine_->set_allow_ui(allow_ui_);
  engine_->set_safe_subset(safe_subset_);
}

ScriptControl::~ScriptControl() = default;

void ScriptControl::set_language(std::string_view name) {
  if (!platform::iequals(name, "VBScript")) {
    throw ControlError(kNoLanguage, "The scripting language \"" + std::string(name) + "\" is not available");
  }
  language_ = "VBScript";
}

void ScriptControl::set_timeout(long ms) {
  if (ms < -1) throw ControlError(err::kInvalidProcedureCall, std::string(error_text(err::kInvalidProcedureCall)));
  timeout_ = ms;
  engine_->set_timeout(std::chrono::milliseconds(ms <= 0 ? 0 : ms));
}

void ScriptControl::set_max_memory(std::size_t bytes) { engine_->set_max_memory(bytes); }

void ScriptControl::set_allow_ui(bool v) {
  allow_ui_ = v;
  engine_->set_allow_ui(v);
}

void ScriptControl::set_use_safe_subset(bool v) {
  safe_subset_ = v;
  engine_->set_safe_subset(v);
}

void ScriptControl::set_ui(UiHandlers ui) { engine_->set_ui(std::move(ui)); }

void ScriptControl::reset() {
  engine_->reset();
  error_ = {};
}

void ScriptControl::require_language() const {
  if (language_.empty()) throw ControlError(kNoLanguage, "The script control has no scripting language set");
}

void ScriptControl::add_object(std::string_view name, platform::com::ComPtr<platform::com::IDispatch> object,
                               bool global_members) {
  require_language();
  if (!object) throw ControlError(err::kObjectRequired, std::string(error_text(err::kObjectRequired)));
  if (name.empty()) throw ControlError(err::kInvalidProcedureCall, "An added object needs a name");
  guarded([&] { engine_->add_object(std::string(name), std::move(object), global_members); });
}

template <class F>
auto ScriptControl::guarded(F&& f) -> decltype(f()) {
  try {
    error_ = {};
    return f();
  } catch (const ScriptFailure& e) {
    const Failure& x = e.failure();
    error_ = ScriptErrorInfo{x.number, x.description, x.source, x.text, x.line, x.column};
    throw ControlError(x.number, x.description);
  }
}

void ScriptControl::add_code(std::string_view code) {
  require_language();
  guarded([&] { engine_->add_code(code); });
}

void ScriptControl::execute_statement(std::string_view statement) {
  require_language();
  guarded([&] { engine_->execute_statement(statement); });
}

platform::com::Variant ScriptControl::eval(std::string_view expression) {
  require_language();
  return guarded([&] { return engine_->eval(expression); });
}

}  // namespace script
