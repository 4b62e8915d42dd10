#include "platform/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <system_error>

#include "platform/error.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

template <typename T>
std::optional<T> fail(std::uint32_t code) {
  set_last_error(code);
  return std::nullopt;
}

bool is_device_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string base(name.substr(0, dot));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = ascii_upper(base);
  static constexpr std::array kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices) {
    if (base == d) return true;
  }
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  // COM0..COM9 and LPT0..LPT9, and the superscript digits one to three (UTF-8), which current
  // Windows reserves too.
  const std::string_view n = std::string_view(base).substr(3);
  return (n.size() == 1 && n[0] >= '0' && n[0] <= '9') || n == "\xC2\xB9" || n == "\xC2\xB2" || n == "\xC2\xB3";
}

// Checks one name; empty result means refused (last error set).
bool valid_name(std::string_view name, bool allow_wildcards) {
  for (unsigned char c : name) {
    if (c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' ||
        (!allow_wildcards && (c == '?' || c == '*'))) {
      set_last_error(kErrorInvalidName);
      return false;
    }
  }
  if (is_device_name(name)) {
    set_last_error(kErrorInvalidName);
    return false;
  }
  return true;
}

std::vector<std::string> split_components(std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    std::size_t j = i;
    while (j < rest.size() && !is_separator(rest[j])) ++j;
    if (j > i) parts.emplace_back(rest.substr(i, j - i));
    i = j;
  }
  return parts;
}

bool within(const fs::path& p, const fs::path& root) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

bool inside_any_drive(const fs::path& p, const std::vector<Drive>& drives) {
  return std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return within(p, d.root); });
}

// Where a link leads: the chain followed to its end (at most 40 links, as the kernel allows),
// the folders above made canonical. A link that points nowhere still names the entry a write
// through it would create, so that is what the drives are checked against.
std::optional<fs::path> link_target(const fs::path& link) {
  fs::path p = link;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) return std::nullopt;
    if (to.is_relative()) to = p.parent_path() / to;
    p = fs::weakly_canonical(to, ec);
    if (ec) return std::nullopt;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
  }
  return std::nullopt;
}

// A host folder and a name below it, with one separator between.
std::string join_host(const std::string& folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// Finds `name` in `folder`: exactly, else the first entry (in upper-cased order) equal ignoring case.
// An exact hit fills `st` with the entry's own status (not following a link) and sets `have_st`.
std::optional<std::string> find_entry(const std::string& folder, const std::string& name, struct stat& st,
                                      bool& have_st) {
  have_st = ::lstat(join_host(folder, name).c_str(), &st) == 0;
  if (have_st) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (iequals(entry, name) && (!best || compare_upper(entry, *best) < 0 ||
                                    (compare_upper(entry, *best) == 0 && entry < *best))) {
      best = std::string(entry);
    }
  }
  ::closedir(dir);
  return best;
}

struct CurrentFolder {
  std::mutex mutex;
  std::string windows;       // empty: not yet determined
  fs::path machine_root;     // the machine it was determined for
};
CurrentFolder g_cwd;

std::string determine_current(const Machine& machine) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (!ec) {
    const std::uint32_t saved = last_error();
    auto win = to_windows(machine, cwd);
    set_last_error(saved);
    if (win) return *win;
  }
  return "C:\\";
}

}  // namespace

std::optional<std::string> full_path(std::string_view path, bool allow_wildcards) {
  if (path.empty()) return fail<std::string>(kErrorPathNotFound);
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
      is_separator(path[3])) {
    return fail<std::string>(kErrorInvalidName);
  }
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return fail<std::string>(kErrorBadNetpath);

  std::string base;  // "C:\..." folder the path is relative to
  std::string_view rest = path;
  const bool has_drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  if (has_drive) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    rest = path.substr(2);
    if (!rest.empty() && is_separator(rest[0])) {
      base = std::string(1, letter) + ":\\";
    } else {
      const std::string cur = current_directory();
      base = (cur[0] == letter) ? cur : std::string(1, letter) + ":\\";
    }
  } else if (is_separator(path[0])) {
    base = current_directory().substr(0, 3);
  } else {
    base = current_directory();
  }

  std::vector<std::string> parts = split_components(std::string_view(base).substr(3));
  const std::vector<std::string> added = split_components(rest);
  for (std::size_t i = 0; i < added.size(); ++i) {
    std::string name = added[i];
    if (name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    const bool wildcard_name = allow_wildcards && i + 1 == added.size() &&
                               name.find_first_of("*?") != std::string::npos;
    // Windows drops trailing dots and blanks of every name (not of a mask: "*." means something).
    while (!wildcard_name && !name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) continue;
    if (!valid_name(name, allow_wildcards && i + 1 == added.size())) return std::nullopt;
    parts.push_back(std::move(name));
  }
  std::string result = base.substr(0, 3);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) result += '\\';
    result += parts[i];
  }
  return result;
}

std::string folder_part(std::string_view path) {
  const std::size_t pos = path.find_last_of("\\/:");
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string name_part(std::string_view path) {
  const std::size_t pos = path.find_last_of("\\/:");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string result(folder);
  while (!result.empty() && is_separator(result.back())) result.pop_back();
  std::size_t start = 0;
  while (start < name.size() && is_separator(name[start])) ++start;
  return result + "\\" + std::string(name.substr(start));
}

std::optional<HostPath> resolve(std::string_view windows_path, bool follow_last_link) {
  return resolve(Machine::current(), windows_path, follow_last_link);
}

fs::path user_secrets_folder() {
  fs::path home;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    home = xdg;
  } else if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = fs::path(h) / ".config";
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = fs::path(pw->pw_dir) / ".config";
  } else {
    home = "/nonexistent/.config";
  }
  return home / "tarnix-pro";
}

namespace {

// Drive roots and the names found below them are canonical already, so comparing with the
// canonical secrets folder (kept per configuration folder) needs no further system call.
bool inside_secrets(const std::string& host) {
  static std::mutex mutex;
  static std::string for_xdg, for_home, canonical;
  static bool known = false;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string secrets;
  {
    std::lock_guard lock(mutex);
    if (!known || for_xdg != (xdg ? xdg : "") || for_home != (home ? home : "")) {
      const fs::path folder = user_secrets_folder();
      std::error_code ec;
      fs::path c = fs::weakly_canonical(folder, ec);
      canonical = (ec ? folder : c).lexically_normal().string();
      while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
      for_xdg = xdg ? xdg : "";
      for_home = home ? home : "";
      known = true;
    }
    secrets = canonical;
  }
  // A plain path (no "." or ".." names, no doubled separators) compares as text.
  const bool plain = host.find("//") == std::string::npos && host.find("/.") == std::string::npos;
  const std::string target = plain ? host : fs::path(host).lexically_normal().string();
  if (secrets == "/") return true;
  return target.starts_with(secrets) && (target.size() == secrets.size() || target[secrets.size()] == '/');
}

}  // namespace

bool in_secrets_folder(const std::string& host) { return inside_secrets(host); }

bool in_machine_files(const Machine& machine, const std::string& host) {
  static std::mutex mutex;
  static fs::path for_root;
  static std::string canonical;
  std::string root;
  {
    std::lock_guard lock(mutex);
    if (for_root != machine.root()) {
      std::error_code ec;
      fs::path c = fs::weakly_canonical(machine.root(), ec);
      canonical = (ec ? machine.root() : c).lexically_normal().string();
      while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
      for_root = machine.root();
    }
    root = canonical;
  }
  const bool plain = host.find("//") == std::string::npos && host.find("/.") == std::string::npos;
  const std::string target = plain ? host : fs::path(host).lexically_normal().string();
  if (!(target.starts_with(root) && (target.size() == root.size() || target[root.size()] == '/'))) return false;
  // Inside the machine folder only its drives (drive_c/) are open to Windows paths.
  const fs::path path(target);
  for (const Drive& d : machine.drives()) {
    const std::string r = d.root.string();
    if (r.size() > root.size() && r.starts_with(root) && r[root.size()] == '/' && within(path, d.root)) return false;
  }
  return true;
}

std::optional<HostPath> resolve(const Machine& machine, std::string_view windows_path, bool follow_last_link) {
  struct stat st;
  return resolve_status(machine, windows_path, follow_last_link, st);
}

std::optional<HostPath> resolve_status(const Machine& machine, std::string_view windows_path, bool follow_last_link,
                                       struct stat& status) {
  auto full = full_path(windows_path, true);
  if (!full) return std::nullopt;
  const std::vector<Drive> drives = machine.drives();
  auto drive = std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == (*full)[0]; });
  if (drive == drives.end()) return fail<HostPath>(kErrorPathNotFound);

  HostPath result;
  result.windows = *full;
  result.long_name = full->substr(0, 3);
  auto add_name = [&](std::string_view name) {
    if (result.long_name.size() > 3) result.long_name += '\\';
    result.long_name += name;
  };
  std::string current = drive->root.string();
  const std::vector<std::string> parts = split_components(std::string_view(*full).substr(3));
  result.exists = true;
  result.parent_exists = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (!result.exists) {
      current = join_host(current, parts[i]);
      add_name(parts[i]);
      continue;
    }
    struct stat& st = status;
    bool have_st = false;
    auto found = find_entry(current, parts[i], st, have_st);
    add_name(found ? *found : parts[i]);
    if (!found) {
      result.exists = false;
      if (!last) result.parent_exists = false;
      current = join_host(current, parts[i]);
      continue;
    }
    std::string next = join_host(current, *found);
    if (!have_st && ::lstat(next.c_str(), &st) != 0) {
      result.exists = false;
      current = std::move(next);
      continue;
    }
    if (S_ISLNK(st.st_mode) && (!last || follow_last_link)) {
      auto target = link_target(next);
      if (!target || !inside_any_drive(*target, drives)) return fail<HostPath>(kErrorAccessDenied);
      next = target->string();
      if (::stat(next.c_str(), &st) != 0) {
        result.exists = false;
        if (!last) result.parent_exists = false;
        current = std::move(next);
        continue;
      }
    }
    if (!last && !S_ISDIR(st.st_mode)) return fail<HostPath>(kErrorPathNotFound);
    current = std::move(next);
  }
  if (inside_secrets(current) || in_machine_files(machine, current)) return fail<HostPath>(kErrorAccessDenied);
  if (parts.empty() && ::stat(current.c_str(), &status) != 0) result.exists = false;
  result.host = std::move(current);
  return result;
}

std::optional<std::string> long_path_name(std::string_view windows_path) {
  auto r = resolve(windows_path);
  if (!r) return std::nullopt;
  if (!r->exists) return fail<std::string>(r->parent_exists ? kErrorFileNotFound : kErrorPathNotFound);
  return r->long_name;
}

std::optional<fs::path> to_host(std::string_view windows_path) { return to_host(Machine::current(), windows_path); }

std::optional<fs::path> to_host(const Machine& machine, std::string_view windows_path) {
  auto r = resolve(machine, windows_path);
  if (!r) return std::nullopt;
  return r->host;
}

std::optional<std::string> to_windows(const fs::path& host) { return to_windows(Machine::current(), host); }

std::optional<std::string> to_windows(const Machine& machine, const fs::path& host) {
  std::error_code ec;
  fs::path absolute = fs::absolute(host, ec);
  if (ec) return fail<std::string>(kErrorPathNotFound);
  const fs::path canonical = fs::weakly_canonical(absolute.lexically_normal(), ec);
  if (ec) return fail<std::string>(kErrorPathNotFound);
  const Drive* best = nullptr;
  const std::vector<Drive> drives = machine.drives();
  for (const Drive& d : drives) {
    if (within(canonical, d.root) &&
        (!best || std::distance(d.root.begin(), d.root.end()) > std::distance(best->root.begin(), best->root.end()))) {
      best = &d;
    }
  }
  if (!best) return fail<std::string>(kErrorPathNotFound);
  std::string result = std::string(1, best->letter) + ":\\";
  bool first = true;
  const fs::path relative = canonical.lexically_relative(best->root);
  for (const auto& part : relative) {
    const std::string s = part.string();
    if (s.empty() || s == ".") continue;
    if (!first) result += '\\';
    result += s;
    first = false;
  }
  return result;
}

std::string current_directory() {
  const Machine& machine = Machine::current();
  std::lock_guard lock(g_cwd.mutex);
  if (g_cwd.windows.empty() || g_cwd.machine_root != machine.root()) {
    g_cwd.windows = determine_current(machine);
    g_cwd.machine_root = machine.root();
  }
  return g_cwd.windows;
}

bool set_current_directory(std::string_view windows_path) {
  auto r = resolve(windows_path);
  if (!r) return false;
  std::error_code ec;
  if (!r->exists) {
    set_last_error(r->parent_exists ? kErrorFileNotFound : kErrorPathNotFound);
    return false;
  }
  if (!fs::is_directory(r->host, ec)) {
    set_last_error(kErrorDirectory);
    return false;
  }
  if (::chdir(r->host.c_str()) != 0) {
    set_last_error(win32_from_errno(errno));
    return false;
  }
  std::lock_guard lock(g_cwd.mutex);
  g_cwd.windows = r->windows;
  g_cwd.machine_root = Machine::current().root();
  return true;
}

}  // namespace platform
