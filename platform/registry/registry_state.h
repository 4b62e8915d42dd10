// What the registry's parts share inside the process: the hives of the current machine, the mount
// table of loaded hives, and the handles' positions. Everything here is used under
// g_registry_mutex.
#pragma once

#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry_detail {

struct Mount {
  std::string name;
  std::filesystem::path file;
  std::shared_ptr<Hive> hive;
};

struct State {
  std::filesystem::path root;
  std::shared_ptr<Hive> system, user, userdef;
  std::vector<Mount> mounts;
  FileStamp mounts_stamp;
  bool mounts_read = false;

  [[nodiscard]] std::filesystem::path mount_table() const { return root / ".tnp-hive-mounts"; }
};

// A position in the registry: a key of a hive, or the virtual HKEY_USERS.
struct Loc {
  std::shared_ptr<Hive> hive;
  std::vector<std::string> path;
  bool users_root = false;
  std::string display;
};

struct KeyState {
  bool predefined = false;
  RegRoot root = RegRoot::LocalMachine;
  Loc loc;
  std::uint32_t access = kKeyAllAccess;
};

extern std::mutex g_registry_mutex;

// The state of the current machine (made anew when the machine changes).
[[nodiscard]] State& state();

// Fails with `e`, `detail` saying why.
inline RegError fail(RegError e, std::string detail) {
  set_detail(std::move(detail));
  return e;
}

// ---- the mount table (mounts.cpp) ----

// Re-reads the table when another process changed it.
void refresh_mounts(State& s);
[[nodiscard]] Mount* find_mount(State& s, std::string_view name);
// The hive of a mount, opened on first use.
[[nodiscard]] RegError mount_hive(Mount& m);

}  // namespace platform::registry_detail
