#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

#include "platform/text.h"

namespace platform {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* f) const { FcFontSetDestroy(f); }
};

// A configuration of our own, loaded once and freed at exit (fontconfig's global one never is).
class Config {
 public:
  Config() : config_(FcInitLoadConfigAndFonts()) {}
  ~Config() {
    if (config_) FcConfigDestroy(config_);
  }
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;
  [[nodiscard]] FcConfig* get() const { return config_; }

 private:
  FcConfig* config_;
};

// Families (every name a font gives itself) of the fonts matching `pattern`.
std::vector<std::string> families_matching(FcPattern* pattern) {
  static const Config config;
  std::vector<std::string> out;
  if (!config.get()) return out;
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(config.get(), pattern, objects.get()));
  if (!fonts) return out;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      out.emplace_back(reinterpret_cast<const char*>(name));
    }
  }
  return out;
}

}  // namespace

bool font_installed(std::string_view family) {
  if (family.empty()) return false;
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  const std::string name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  const auto found = families_matching(pattern.get());
  return std::any_of(found.begin(), found.end(), [&](const std::string& f) { return iequals(f, family); });
}

std::vector<std::string> font_families() {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  auto all = families_matching(pattern.get());
  std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return compare_upper(a, b) < 0; });
  all.erase(std::unique(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return iequals(a, b); }),
            all.end());
  return all;
}

}  // namespace platform
