#include "platform/privileges.h"

#include "platform/text.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::atomic<int> g_withheld{-1};  // bit per privilege; -1 until the environment was read

int bit(Privilege p) { return 1 << static_cast<int>(p); }

int withheld_mask() {
  int mask = g_withheld.load();
  if (mask >= 0) return mask;
  mask = 0;
  if (const char* env = std::getenv("TNP_WITHHOLD_PRIVILEGES")) {
    const std::string list = ascii_lower(env);
    if (list.find("restore") != std::string::npos) mask |= bit(Privilege::Restore);
    if (list.find("backup") != std::string::npos) mask |= bit(Privilege::Backup);
    if (list.find("shutdown") != std::string::npos) mask |= bit(Privilege::Shutdown);
  }
  int expected = -1;
  g_withheld.compare_exchange_strong(expected, mask);
  return g_withheld.load();
}

}  // namespace

bool holds_privilege(Privilege p) { return (withheld_mask() & bit(p)) == 0; }

void set_privilege_withheld(Privilege p, bool withheld) {
  int mask = withheld_mask();
  while (!g_withheld.compare_exchange_weak(mask, withheld ? (mask | bit(p)) : (mask & ~bit(p)))) {
  }
}

}  // namespace platform
