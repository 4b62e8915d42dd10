// ScriptEngine and its version functions, GetLocale and SetLocale.
#include "platform/locale.h"
#include "platform/text.h"
#include "script/builtins/support.h"

namespace script::builtins {
namespace {

struct LocaleId {
  std::string_view name;
  std::int32_t lcid;
};

// The locale identifiers of the locales a machine names most often.
constexpr LocaleId kLocaleIds[] = {
    {"en-us", 1033}, {"de-de", 1031}, {"en-gb", 2057}, {"fr-fr", 1036}, {"es-es", 3082},
    {"it-it", 1040}, {"nl-nl", 1043}, {"de-at", 3079}, {"de-ch", 2055}, {"fr-ch", 4108},
    {"pt-br", 1046}, {"pt-pt", 2070}, {"pl-pl", 1045}, {"ru-ru", 1049}, {"sv-se", 1053},
    {"da-dk", 1030}, {"nb-no", 1044}, {"fi-fi", 1035}, {"cs-cz", 1029}, {"hu-hu", 1038},
    {"ja-jp", 1041}, {"zh-cn", 2052}, {"ko-kr", 1042}, {"tr-tr", 1055}, {"en-ca", 4105},
    {"en-au", 3081}, {"fr-ca", 3084}, {"fr-be", 2060}, {"nl-be", 2067}, {"el-gr", 1032},
};

std::int32_t lcid_of(std::string_view name) {
  const std::string folded = platform::ascii_lower(name);
  for (const auto& l : kLocaleIds)
    if (l.name == folded) return l.lcid;
  return 0;
}

// The script's locale: the one SetLocale chose, else the machine's.
std::int32_t current_lcid(const BuiltinContext& ctx) {
  if (ctx.locale_id) return ctx.locale_id;
  const std::int32_t id = lcid_of(platform::current_locale().name);
  return id ? id : 1033;
}

Variant get_locale(BuiltinContext& ctx, Args) { return Variant::from_i4(current_lcid(ctx)); }

// SetLocale(lcid or name): answers the locale before. It changes what GetLocale answers; the
// texts of numbers and dates keep following the machine's locale.
Variant set_locale(BuiltinContext& ctx, Args a) {
  const std::int32_t before = current_lcid(ctx);
  std::int32_t id = 0;
  if (!given(a, 0)) {
    id = 0;
  } else if (arg(a, 0).type() == VarType::String) {
    id = lcid_of(str_arg(a, 0));
    if (!id) raise(err::kInvalidProcedureCall);
  } else {
    id = long_arg(a, 0);
    bool known = id == 0;
    for (const auto& l : kLocaleIds) known = known || l.lcid == id;
    if (!known) raise(err::kInvalidProcedureCall);
  }
  ctx.locale_id = id;
  return Variant::from_i4(before);
}

Variant engine_name(BuiltinContext&, Args) { return Variant::from_string(std::string(kScriptEngineName)); }
Variant engine_major(BuiltinContext&, Args) { return Variant::from_i4(kScriptEngineMajorVersion); }
Variant engine_minor(BuiltinContext&, Args) { return Variant::from_i4(kScriptEngineMinorVersion); }
Variant engine_build(BuiltinContext&, Args) { return Variant::from_i4(kScriptEngineBuildVersion); }

constexpr Builtin kEngineFunctions[] = {
    {"ScriptEngine", 0, 0, engine_name},
    {"ScriptEngineMajorVersion", 0, 0, engine_major},
    {"ScriptEngineMinorVersion", 0, 0, engine_minor},
    {"ScriptEngineBuildVersion", 0, 0, engine_build},
    {"GetLocale", 0, 0, guarded<get_locale>},
    {"SetLocale", 0, 1, guarded<set_locale>},
};

}  // namespace

std::span<const Builtin> engine_info_functions() { return kEngineFunctions; }

}  // namespace script::builtins
