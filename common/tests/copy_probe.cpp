// A library that carries its own copy of the tools, as tnpSettings does.
#include "common/tnpTools.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) int probe_base_path(char* buffer, int size) {
  const std::string base = tnpGetBasePath();
  if (size <= 0 || static_cast<int>(base.size()) >= size) return -1;
  std::memcpy(buffer, base.c_str(), base.size() + 1);
  return static_cast<int>(base.size());
}
