// VBScript run-time and syntax errors: the engine's own numbers and texts.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace script {

// A few numbers that the engine and the built-ins raise by name.
namespace err {
constexpr int kInvalidProcedureCall = 5;   // "Invalid procedure call or argument"
constexpr int kOverflow = 6;               // "Overflow"
constexpr int kOutOfMemory = 7;            // "Out of memory"
constexpr int kSubscriptOutOfRange = 9;    // "Subscript out of range"
constexpr int kDivisionByZero = 11;        // "Division by zero"
constexpr int kTypeMismatch = 13;          // "Type mismatch"
constexpr int kOutOfStackSpace = 28;       // "Out of stack space"
constexpr int kObjectRequired = 424;       // "Object required"
constexpr int kNoSuchMember = 438;         // "Object doesn't support this property or method"
constexpr int kWrongArgCount = 450;        // "Wrong number of arguments or invalid property assignment"
constexpr int kVariableUndefined = 500;    // "Variable is undefined"
// The host stopped a script that ran longer than its time-out (not a VBScript number).
constexpr int kTimedOut = 9001;
}  // namespace err

// The standard text of a VBScript error number ("Type mismatch" for 13); empty when unknown.
[[nodiscard]] std::string_view error_text(int number);

// A VBScript error on its way to the nearest handler. `description` empty means the standard text.
class ScriptError : public std::exception {
 public:
  explicit ScriptError(int number, std::string description = {}, std::string source = {});
  [[nodiscard]] int number() const { return number_; }
  [[nodiscard]] const std::string& description() const { return description_; }
  [[nodiscard]] const std::string& source() const { return source_; }
  // Err.Raise's help file and context, which the Err object keeps.
  [[nodiscard]] const std::string& help_file() const { return help_file_; }
  [[nodiscard]] int help_context() const { return help_context_; }
  void set_help(std::string file, int context) {
    help_file_ = std::move(file);
    help_context_ = context;
  }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int number_;
  std::string description_;
  std::string source_;
  std::string help_file_;
  int help_context_ = 0;
};

}  // namespace script
