#include "script/runner.h"

#include "platform/com/variant.h"
#include "script/operators.h"
#include "script/script_control.h"

#include <atomic>

namespace script {

using namespace platform::com;

namespace {

class WScript final : public IDispatch {
 public:
  explicit WScript(std::ostream& out) : out_(out) {}
  HRESULT query_interface(const Guid& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      add_ref();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t add_ref() override { return ++refs_; }
  std::uint32_t release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT get_id_of_name(std::string_view name, DispId* id) override {
    if (name.size() == 4 && (name[0] | 0x20) == 'e' && (name[1] | 0x20) == 'c' && (name[2] | 0x20) == 'h' &&
        (name[3] | 0x20) == 'o') {
      *id = 1;
      return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT invoke(DispId id, InvokeKind, std::span<Variant> args, Variant* result) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    std::string line;
    try {
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        const Variant& v = args[i].deref();
        if (v.is_missing() || v.is_empty()) continue;
        if (v.is_null()) {
          line += "Null";
          continue;
        }
        line += to_string(v.is_object() ? scalar(v) : v);
      }
    } catch (const VariantError& e) {
      return e.code();
    } catch (const ScriptError& e) {
      set_error_info({e.description(), {}, {}});
      return DISP_E_EXCEPTION;
    }
    out_ << line << '\n';
    if (result) *result = Variant();
    return S_OK;
  }

 private:
  ~WScript() = default;
  std::ostream& out_;
  std::atomic<std::uint32_t> refs_{0};
};

}  // namespace

ComPtr<IDispatch> make_wscript(std::ostream& out) { return ComPtr<IDispatch>(new WScript(out)); }

int run_script(std::string_view source, std::ostream& out, std::ostream& err, const RunOptions& options) {
  ScriptControl control;
  control.set_language("VBScript");
  control.set_timeout(options.timeout_ms);
  control.set_use_safe_subset(options.safe_subset);
  control.set_allow_ui(options.allow_ui);
  control.set_ui(UiHandlers{
      [&out](const std::string& prompt, int, const std::string&) {
        out << prompt << '\n';
        return 1;
      },
      nullptr});
  control.add_object("WScript", make_wscript(out));
  if (options.prepare) options.prepare(control, options.prepare_data);
  try {
    control.add_code(source);
  } catch (const ControlError&) {
    const ScriptErrorInfo& e = control.error();
    out.flush();
    err << e.line << ':' << e.column << ": " << e.number << ": " << e.description << '\n';
    return 1;
  }
  return 0;
}

}  // namespace script
