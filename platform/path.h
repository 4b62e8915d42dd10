// Windows paths inside the machine: parsing, full paths and the way to the host file.
//
// Every path the suite handles is a Windows path ("C:\windows\win.ini"). Lookups ignore letter
// case one component at a time and never leave the machine's drives: a link is followed only
// when its target lies inside one of them. Functions that fail set the thread's last error.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

// The absolute form of a Windows path, as GetFullPathName gives it: "C:\a\b" from "C:\a\.\b",
// "\a\b" (the current drive), "C:a" (the current folder when it is on C:, else C:\), "a\b" and
// "..\a" (the current folder). "/" separates as "\" does; runs of separators count once; "." and
// ".." are applied (never above the root); trailing dots and blanks of a name are dropped; the
// drive letter is upper-cased; no trailing separator except on a drive root.
// Refused, with the Win32 code as last error: an empty path (3), "\\?\" and "\\.\" forms (123),
// UNC paths (53), names with < > : " | ? * or control characters (123; with `allow_wildcards`
// the last name may hold ? and *), device names such as CON, NUL, COM1 or LPT1.txt (123).
[[nodiscard]] std::optional<std::string> full_path(std::string_view path, bool allow_wildcards = false);

// "C:\a\b.txt" -> "C:\a\" and "b.txt" (the folder part keeps its separator).
[[nodiscard]] std::string folder_part(std::string_view path);
[[nodiscard]] std::string name_part(std::string_view path);
// Joins with exactly one backslash between.
[[nodiscard]] std::string join_path(std::string_view folder, std::string_view name);

// Where a Windows path lives on the host.
struct HostPath {
  std::filesystem::path host;   // the host file or folder (what exists, then the rest as given)
  std::string windows;          // the full Windows path
  std::string long_name;        // the same with every existing name spelled as on disk
  bool exists = false;          // the whole path names an existing entry
  bool parent_exists = false;   // every folder above it exists
};

// Resolves a Windows path in `machine` (the current machine when omitted). Each component is
// looked up exactly, then ignoring case; a missing component and everything after it are kept
// as given. With `follow_last_link` false a link at the end is not followed (delete, rename).
// Fails (empty optional and last error) for refused names (see full_path), a drive the machine
// does not define (3), a link whose target leaves the drives (5), a file used as folder (3).
[[nodiscard]] std::optional<HostPath> resolve(std::string_view windows_path, bool follow_last_link = true);
[[nodiscard]] std::optional<HostPath> resolve(const Machine& machine, std::string_view windows_path,
                                              bool follow_last_link = true);

// As resolve, also giving the status of the entry the path names (of a followed link's target),
// valid when the result exists. Spares the file functions a second lookup of the same path.
[[nodiscard]] std::optional<HostPath> resolve_status(const Machine& machine, std::string_view windows_path,
                                                     bool follow_last_link, struct stat& status);

// The user's folder for secrets such as the key of the stored proxy password:
// $XDG_CONFIG_HOME/tarnix-pro (else ~/.config/tarnix-pro). It lies outside every drive of a
// machine of our own; on a Wine prefix whose drive reaches it (Z: is "/"), resolve() refuses
// every path into it, so no plugin reaches the key through a Windows path.
[[nodiscard]] std::filesystem::path user_secrets_folder();

// True when a host path (absolute) lies in the user's secrets folder, which resolve() refuses.
[[nodiscard]] bool in_secrets_folder(const std::string& host);

// True when a host path (absolute) lies in the machine's own files, which resolve() refuses as it
// refuses the secrets folder: the machine folder itself and everything in it but its drives
// (the hive files, the drive and hive mount tables, the lock and attribute files, dosdevices/).
// A Wine prefix's Z: of "/" reaches them otherwise, around the registry's guard.
[[nodiscard]] bool in_machine_files(const Machine& machine, const std::string& host);

// GetLongPathName: the full path of an existing entry with its names as the disk spells them
// ("C:\PROGRA~1" has no short form here, so only letter case changes). Fails with 2 or 3.
[[nodiscard]] std::optional<std::string> long_path_name(std::string_view windows_path);

// Host path of an existing or new Windows path (resolve(...)->host).
[[nodiscard]] std::optional<std::filesystem::path> to_host(std::string_view windows_path);
[[nodiscard]] std::optional<std::filesystem::path> to_host(const Machine& machine, std::string_view windows_path);

// Windows form of a host path: the drive whose folder holds it (the deepest one when drives
// nest, so C: wins over a Z: of "/"). A relative host path is taken from the process's working
// folder. A host path outside every drive has no Windows form: empty optional, last error 3.
[[nodiscard]] std::optional<std::string> to_windows(const std::filesystem::path& host);
[[nodiscard]] std::optional<std::string> to_windows(const Machine& machine, const std::filesystem::path& host);

// The Windows current folder ("C:\" form for a root, no trailing separator otherwise): the
// process's working folder when it lies on a drive, else C:\.
[[nodiscard]] std::string current_directory();
// Sets it (and the process's working folder). Fails with 3 (missing) or 267 (not a folder).
[[nodiscard]] bool set_current_directory(std::string_view windows_path);

}  // namespace platform
