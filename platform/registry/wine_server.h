// Detection of a Wine server that serves a machine folder (it owns the hives while it runs).
//
// Wine's server for a prefix works in a folder "server-<dev>-<inode>" (the prefix folder's device
// and inode in hexadecimal) holding its socket: under /tmp/.wine-<uid>/ for upstream Wine, and
// for Debian's Wine under the folder that the prefix's file "wineserver" names in the temporary
// folder ($TMPDIR or /tmp, "wine-XXXXXX"). It runs when that socket accepts a connection, or when
// a wineserver process works in a folder of that name.
#pragma once

#include <filesystem>
#include <string>

namespace platform::registry_detail {

// Is Wine's server running for the machine folder `root`?
[[nodiscard]] bool wine_server_running(const std::filesystem::path& root);

// "server-<dev>-<inode>" of the machine folder; "" when it cannot be read.
[[nodiscard]] std::string wine_server_folder_name(const std::filesystem::path& root);

// Why a write is refused while the server runs, and what to do.
[[nodiscard]] std::string wine_server_running_text();

}  // namespace platform::registry_detail

namespace platform {

// Is Wine's server running on the current machine (Machine::current)? Writes to its hives are
// refused meanwhile; callers that report a failed write add that reason.
[[nodiscard]] bool wine_server_running_on_machine();

}  // namespace platform
