#include "platform/machine.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
std::unique_ptr<Machine> g_current;

std::filesystem::path default_root() {
  if (const char* p = std::getenv("TNP_MACHINE"); p && *p) return p;
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) return p;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / ".local/share/tarnix-pro/machine";
}
}  // namespace

Machine::Machine(std::filesystem::path root) : root_(std::move(root)) {}

const Machine& Machine::current() {
  std::lock_guard lock(g_mutex);
  if (!g_current) g_current = std::make_unique<Machine>(default_root());
  return *g_current;
}

void Machine::set_current(std::filesystem::path root) {
  std::lock_guard lock(g_mutex);
  g_current = std::make_unique<Machine>(std::move(root));
}

}  // namespace platform
