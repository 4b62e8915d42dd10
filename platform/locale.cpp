#include "platform/locale.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
Locale g_locale;
}  // namespace

const Locale& current_locale() {
  std::lock_guard lock(g_mutex);
  return g_locale;
}

void set_current_locale(Locale locale) {
  std::lock_guard lock(g_mutex);
  g_locale = std::move(locale);
}

}  // namespace platform
