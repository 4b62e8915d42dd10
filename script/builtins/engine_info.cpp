// ScriptEngine and its version functions.
#include "script/builtins/support.h"

namespace script::builtins {
namespace {

Variant engine_name(BuiltinContext&, Args) { return Variant::from_string(std::string(kScriptEngineName)); }
Variant engine_major(BuiltinContext&, Args) { return Variant::from_i4(kScriptEngineMajorVersion); }
Variant engine_minor(BuiltinContext&, Args) { return Variant::from_i4(kScriptEngineMinorVersion); }
Variant engine_build(BuiltinContext&, Args) { return Variant::from_i4(kScriptEngineBuildVersion); }

constexpr Builtin kEngineFunctions[] = {
    {"ScriptEngine", 0, 0, engine_name},
    {"ScriptEngineMajorVersion", 0, 0, engine_major},
    {"ScriptEngineMinorVersion", 0, 0, engine_minor},
    {"ScriptEngineBuildVersion", 0, 0, engine_build},
};

}  // namespace

std::span<const Builtin> engine_info_functions() { return kEngineFunctions; }

}  // namespace script::builtins
