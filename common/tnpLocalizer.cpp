#include "common/tnpLocalizer.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "platform/path.h"
#include "platform/registry/registry.h"
#include "platform/ui/localizer.h"

#include <exception>

namespace {
std::string g_current_language;
}  // namespace

const std::string& CurrentLanguage() { return g_current_language; }

void LocalizerInit() {
  g_current_language.clear();

  // The key is built from the three values as they stand, without the defaults that the options
  // key uses for an empty company or version.
  const std::string key_path = "Software\\" + tnpGetSystemCfgProp(scpRegSoftCompany) + "\\" +
                               tnpGetSystemCfgProp(scpRegSoftProduct) + "\\" +
                               tnpGetSystemCfgProp(scpRegSoftVersion);
  std::string code;
  platform::RegKey key;
  // The key is created when missing; where the hive cannot be written (a running Wine server),
  // the value is still read.
  bool opened = platform::reg_create_key(platform::HKEY_CURRENT_USER, key_path,
                                         platform::kKeyRead | platform::kKeySetValue, key) == platform::kErrorSuccess;
  if (!opened)
    opened = platform::reg_open_key(platform::HKEY_CURRENT_USER, key_path, platform::kKeyRead, key) == platform::kErrorSuccess;
  if (opened) {
    platform::RegValue value;
    if (platform::reg_query_value(key, tnpGetSystemCfgProp(scpLangRegValueName), value) == platform::kErrorSuccess) {
      if (value.type == platform::kRegSz || value.type == platform::kRegExpandSz) {
        code = value.as_string();
      } else {
        NQ_DebugOut("LocalizerInit(): the language value is not a text (type " + std::to_string(value.type) +
                    "); the built-in texts stay");
      }
    }
    key.reset();
  }

  const std::string folder = tnpGetBasePath() + tnpGetSystemCfgProp(scpLangFolder);
  if (code.empty()) return;

  std::string step = "LangBefore...";
  try {
    platform::ui::Localizer& localizer = platform::ui::Localizer::instance();
    const auto host = platform::to_host(folder);
    if (!host) throw std::runtime_error("The language folder " + folder + " is not inside the machine");
    localizer.set_folder(*host);
    step = "LangInit...";
    localizer.init();
    step = "SwitchToExt...";
    localizer.switch_to(code);
  } catch (const std::exception& e) {
    NQ_DebugOut(std::string("Try-Except block inside LocalizerInit(): ") + e.what() + " - CurStep:" + step);
  }
  g_current_language = code;
}
