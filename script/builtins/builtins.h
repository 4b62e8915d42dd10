// The built-in functions, constants and objects of VBScript, as tables the compiler binds to.
#pragma once

#include "platform/com/variant.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace script {

using platform::com::Variant;

// What a built-in may need from the engine that runs it. One per engine instance.
struct BuiltinContext {
  std::uint64_t rnd_seed = 0x50000;  // Rnd's generator state (Randomize changes it)
  std::size_t max_string_length = 64u * 1024 * 1024;  // longer results raise error 7
  std::size_t max_array_elements = 16u * 1024 * 1024;
  std::int32_t locale_id = 0;        // SetLocale's choice; 0: the machine's locale
  // Bytes of the strings and arrays made since the engine last measured its memory: much of it
  // makes the engine measure early.
  mutable std::size_t allocated = 0;
};

// A built-in function. Arguments arrive in source order, by value (references already
// followed); an omitted optional argument is Variant::missing(). Failures throw ScriptError.
using BuiltinFn = Variant (*)(BuiltinContext& ctx, std::span<const Variant> args);

// max_args of a function that takes any number of arguments (Array): no upper limit at all.
constexpr std::uint8_t kAnyNumberOfArgs = 255;

struct Builtin {
  std::string_view name;  // as documented ("InStrRev"); looked up without regard to case
  std::uint8_t min_args;
  std::uint8_t max_args;
  BuiltinFn fn;
};

struct BuiltinConstant {
  std::string_view name;  // "vbCrLf", "vbTextCompare" ...
  Variant (*value)();
};

[[nodiscard]] std::span<const Builtin> builtin_functions();
[[nodiscard]] std::span<const BuiltinConstant> builtin_constants();
// Finds a function or constant by name, case ignored; null when there is none.
[[nodiscard]] const Builtin* find_builtin(std::string_view name);
[[nodiscard]] const BuiltinConstant* find_builtin_constant(std::string_view name);

// The objects that are safe for scripting and built in: `New RegExp`,
// CreateObject("VBScript.RegExp") and CreateObject("Scripting.Dictionary").
[[nodiscard]] platform::com::ComPtr<platform::com::IDispatch> make_regexp();
[[nodiscard]] platform::com::ComPtr<platform::com::IDispatch> make_dictionary();

// Objects that know their VBScript type name answer it through this interface (TypeName asks
// it; "RegExp" objects say "IRegExp2", dictionaries "Dictionary"); others are "Object".
class IScriptTypeName : public platform::com::IUnknown {
 public:
  [[nodiscard]] virtual std::string type_name() const = 0;

 protected:
  ~IScriptTypeName() = default;
};
extern const platform::com::Guid IID_IScriptTypeName;

// Engine facts that ScriptEngine and its version functions answer.
constexpr std::string_view kScriptEngineName = "VBScript";
constexpr int kScriptEngineMajorVersion = 5;
constexpr int kScriptEngineMinorVersion = 8;
constexpr int kScriptEngineBuildVersion = 16384;

}  // namespace script
