// The script control: the host surface through which the suite runs plugin scripts. It keeps the
// members of the Windows control (Language, Timeout, AllowUI, UseSafeSubset, Reset, AddObject,
// AddCode, ExecuteStatement, Eval, Error) as plain C++, so a COM class can wrap it one to one.
#pragma once

#include "platform/com/variant.h"
#include "script/interpreter.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace script {

// The control's Error object: the last failure of AddCode, ExecuteStatement or Eval.
struct ScriptErrorInfo {
  int number = 0;
  std::string description;
  std::string source;
  std::string text;  // the line of code that failed
  int line = 0;      // counted from 1 in the code handed to AddCode
  int column = 0;    // counted from 1
};

// A failed member of the control; its text is the error's description.
class ControlError : public std::runtime_error {
 public:
  ControlError(int number, const std::string& description) : std::runtime_error(description), number_(number) {}
  [[nodiscard]] int number() const { return number_; }

 private:
  int number_;
};

class ScriptControl {
 public:
  // The Windows control's time-out when nobody sets one; -1 means none.
  static constexpr long kDefaultTimeout = 10000;
  static constexpr long kNoTimeout = -1;

  ScriptControl();
  ~ScriptControl();
  ScriptControl(const ScriptControl&) = delete;
  ScriptControl& operator=(const ScriptControl&) = delete;

  [[nodiscard]] const std::string& language() const { return language_; }
  // "VBScript", letter case ignored; any other language fails and leaves the setting as it was.
  void set_language(std::string_view name);

  [[nodiscard]] long timeout() const { return timeout_; }
  // Milliseconds of the engine's own running time per call; -1 for none.
  void set_timeout(long ms);
  // The most memory the engine may take in all (Engine::kDefaultMaxMemory, 256 MB, unless set);
  // beyond it the script ends with error 7 "Out of memory". 0: no limit.
  void set_max_memory(std::size_t bytes);

  [[nodiscard]] bool allow_ui() const { return allow_ui_; }
  void set_allow_ui(bool v);
  [[nodiscard]] bool use_safe_subset() const { return safe_subset_; }
  void set_use_safe_subset(bool v);
  // Where MsgBox and InputBox go while AllowUI is true (the message-box service).
  void set_ui(UiHandlers ui);

  // Drops all code and added objects, releasing them. Language and the settings stay.
  void reset();
  // `global_members`: the object's members can also be called without its name.
  void add_object(std::string_view name, platform::com::ComPtr<platform::com::IDispatch> object,
                  bool global_members = false);
  // Adds code and runs its top-level statements; a syntax or run-time error fails it.
  void add_code(std::string_view code);
  void execute_statement(std::string_view statement);
  [[nodiscard]] platform::com::Variant eval(std::string_view expression);

  [[nodiscard]] const ScriptErrorInfo& error() const { return error_; }
  void clear_error() { error_ = {}; }

  // The engine itself, for hosts that tune its limits (tests, the runner).
  Engine& engine() { return *engine_; }

 private:
  void require_language() const;
  template <class F>
  auto guarded(F&& f) -> decltype(f());

  std::unique_ptr<Engine> engine_;
  std::string language_;
  long timeout_ = kDefaultTimeout;
  bool allow_ui_ = true;
  bool safe_subset_ = false;
  ScriptErrorInfo error_;
};

}  // namespace script
