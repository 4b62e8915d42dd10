// The script control as a COM class: the control object over script::ScriptControl, and its
// Error object, a live view of the control's last failure.
#pragma once

#include "script/script_control.h"
#include "typelib/ScriptControl_server.h"

#include <string>

namespace script::control {

class ScriptControl final : public platform::com::Object<::ScriptControl::IScriptControlImpl> {
 public:
  ScriptControl() = default;

  std::string get_Language() override;
  void put_Language(const std::string& value) override;
  std::int32_t get_Timeout() override;
  void put_Timeout(std::int32_t value) override;
  bool get_AllowUI() override;
  void put_AllowUI(bool value) override;
  bool get_UseSafeSubset() override;
  void put_UseSafeSubset(bool value) override;
  platform::com::ComPtr<::ScriptControl::IScriptError> get_Error() override;
  void Reset() override;
  void AddObject(const std::string& name, platform::com::IDispatch* object, bool add_members) override;
  void AddCode(const std::string& code) override;
  void ExecuteStatement(const std::string& statement) override;

  [[nodiscard]] const ScriptErrorInfo& last_error() const { return control_.error(); }

 private:
  script::ScriptControl control_;
};

// Keeps its control alive, as a client may hold the Error object after releasing the control.
class ErrorObject final : public platform::com::Object<::ScriptControl::IScriptErrorImpl> {
 public:
  explicit ErrorObject(platform::com::ComPtr<ScriptControl> owner) : owner_(std::move(owner)) {}

  std::int32_t get_Number() override { return owner_->last_error().number; }
  std::string get_Source() override { return owner_->last_error().source; }
  std::string get_Description() override { return owner_->last_error().description; }
  std::string get_Text() override { return owner_->last_error().text; }
  std::int32_t get_Line() override { return owner_->last_error().line; }
  std::int32_t get_Column() override { return owner_->last_error().column; }

 private:
  platform::com::ComPtr<ScriptControl> owner_;
};

}  // namespace script::control
