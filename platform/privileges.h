// Privileges of the process (SeRestorePrivilege ...). All are held; a test setting withholds one.
#pragma once

namespace platform {

enum class Privilege { Restore, Backup, Shutdown };

[[nodiscard]] bool holds_privilege(Privilege p);
// For tests: withhold (or grant again) a privilege in this process. The environment variable
// TNP_WITHHOLD_PRIVILEGES ("restore,backup,shutdown") does the same for child processes.
void set_privilege_withheld(Privilege p, bool withheld);

}  // namespace platform
