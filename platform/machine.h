// The machine: a folder laid out like a Wine prefix (drive_c/, dosdevices/, system.reg ...).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A drive of the machine: its letter (upper case) and the host folder it names.
struct Drive {
  char letter = 'C';
  std::filesystem::path root;  // canonical host folder
};

class Machine {
 public:
  explicit Machine(std::filesystem::path root);

  // Host folder of the machine (the prefix folder).
  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path system_reg() const { return root_ / "system.reg"; }
  [[nodiscard]] std::filesystem::path user_reg() const { return root_ / "user.reg"; }
  [[nodiscard]] std::filesystem::path userdef_reg() const { return root_ / "userdef.reg"; }

  // The drives the machine defines (dosdevices/<letter>: links), sorted by letter. A machine
  // without dosdevices/ but with drive_c/ has C: alone. Links that lead nowhere are no drive.
  [[nodiscard]] std::vector<Drive> drives() const;
  [[nodiscard]] std::optional<Drive> drive(char letter) const;

  // A machine folder exists: it holds drive_c/ or a registry file.
  [[nodiscard]] bool exists() const;
  // Wine made it (its .update-timestamp is there): Windows programs run through wine only then.
  [[nodiscard]] bool made_by_wine() const;

  // Creates the skeleton of a new machine (C: alone, an XP identity, C:\windows with system32,
  // config and temp, a user profile with Desktop). Files that exist are kept. Throws
  // std::runtime_error naming what failed.
  static Machine create(const std::filesystem::path& root);

  // The user of the skeleton (the profile folder is C:\users\<name>).
  static constexpr const char* kSkeletonUser = "User";
  static constexpr const char* kSkeletonUserSid = "S-1-5-21-0-0-0-1000";

  // The machine of this process: the one the running program is installed in (its file lies
  // under <machine>/drive_c/), else the test setting TNP_MACHINE, else $WINEPREFIX, else
  // ~/.local/share/tarnix-pro/machine.
  [[nodiscard]] static const Machine& current();
  // Tests and tools name the machine explicitly.
  static void set_current(std::filesystem::path root);

  // The install target of the install command: $WINEPREFIX, else ~/.local/share/tarnix-pro/machine.
  [[nodiscard]] static std::filesystem::path default_install_root();

 private:
  std::filesystem::path root_;
};

}  // namespace platform
