// The machine: a folder laid out like a Wine prefix (drive_c/, dosdevices/, system.reg ...).
#pragma once

#include <filesystem>

namespace platform {

class Machine {
 public:
  explicit Machine(std::filesystem::path root);

  // Host folder of the machine (the prefix folder).
  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path system_reg() const { return root_ / "system.reg"; }
  [[nodiscard]] std::filesystem::path user_reg() const { return root_ / "user.reg"; }
  [[nodiscard]] std::filesystem::path userdef_reg() const { return root_ / "userdef.reg"; }

  // The machine of this process: the one the running program is installed in, else the test
  // setting, else $WINEPREFIX, else ~/.local/share/tarnix-pro/machine.
  [[nodiscard]] static const Machine& current();
  // Tests and tools name the machine explicitly.
  static void set_current(std::filesystem::path root);

 private:
  std::filesystem::path root_;
};

}  // namespace platform
