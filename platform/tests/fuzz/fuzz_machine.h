// The machine a fuzz target works in: made once per process in memory-backed storage where the
// system has it, made current, and removed when the process ends.
#pragma once

#include "platform/machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

inline const std::filesystem::path& machine_root(const char* name) {
  static const std::filesystem::path root = [name] {
    const std::filesystem::path dir =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const auto r = dir / ("tnp-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    platform::Machine::create(r);
    platform::Machine::set_current(r);
    std::atexit([] { std::filesystem::remove_all(root); });
    return r;
  }();
  return root;
}

}  // namespace fuzzing
