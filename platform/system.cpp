#include "platform/system.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/machine_registry.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;
using machine_registry::Root;

namespace {

constexpr std::string_view kNtVersionKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view k9xVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr std::string_view kProfileListKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr std::string_view kSystemEnvironmentKey = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Parses "M.m" or "M.m.b" into up to three numbers; nullopt unless it starts with a number.
std::optional<std::vector<std::uint32_t>> parse_dotted(std::string_view text) {
  std::vector<std::uint32_t> parts;
  std::size_t i = 0;
  while (i <= text.size() && parts.size() < 3) {
    std::size_t j = i;
    std::uint64_t v = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && v <= 0xFFFFFFFF) v = v * 10 + (text[j++] - '0');
    if (j == i) break;
    parts.push_back(static_cast<std::uint32_t>(v));
    if (j >= text.size() || text[j] != '.') break;
    i = j + 1;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::uint32_t parse_number(std::string_view text) {
  auto p = parse_dotted(text);
  return p ? (*p)[0] : 0;
}

std::optional<std::string> reg_text(Root root, std::string_view key, std::string_view value) {
  auto v = machine_registry::read_string(root, key, value);
  if (!v) return std::nullopt;
  return v->data;
}

std::string strip_trailing_separator(std::string s) {
  while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

bool vista_layout() {
  auto v = windows_version();
  return v && v->platform == OsPlatform::WindowsNt && v->major >= 6;
}

// ALLUSERSPROFILE: ProgramData on version 6 and later, "All Users" beside the profiles before.
std::string all_users_folder() {
  if (vista_layout()) {
    if (auto pd = reg_text(Root::LocalMachine, kProfileListKey, "ProgramData")) return strip_trailing_separator(*pd);
    return "C:\\ProgramData";
  }
  return folder_part(user_profile()) + "All Users";
}

void put_default(Environment& env, const std::string& name, const std::string& value) {
  if (!value.empty() && env.find(name) == env.end()) env[name] = value;
}

}  // namespace

bool EnvironmentLess::operator()(const std::string& a, const std::string& b) const {
  return compare_upper(a, b) < 0;
}

std::optional<OsVersion> windows_version() {
  OsVersion v;
  if (machine_registry::key_exists(Root::LocalMachine, kNtVersionKey)) {
    v.platform = OsPlatform::WindowsNt;
    auto major = machine_registry::read_dword(Root::LocalMachine, kNtVersionKey, "CurrentMajorVersionNumber");
    auto minor = machine_registry::read_dword(Root::LocalMachine, kNtVersionKey, "CurrentMinorVersionNumber");
    if (major && minor) {
      v.major = *major;
      v.minor = *minor;
    } else if (auto text = reg_text(Root::LocalMachine, kNtVersionKey, "CurrentVersion")) {
      auto parts = parse_dotted(*text);
      if (!parts || parts->size() < 2) {
        set_last_error(kErrorBadDb);
        return std::nullopt;
      }
      v.major = (*parts)[0];
      v.minor = (*parts)[1];
    } else {
      set_last_error(kErrorFileNotFound);
      return std::nullopt;
    }
    if (auto build = reg_text(Root::LocalMachine, kNtVersionKey, "CurrentBuildNumber")) {
      v.build = parse_number(*build);
    } else if (auto b = reg_text(Root::LocalMachine, kNtVersionKey, "CurrentBuild")) {
      v.build = parse_number(*b);
    }
    v.service_pack = reg_text(Root::LocalMachine, kNtVersionKey, "CSDVersion").value_or("");
    // What winecfg writes for a server version; a workstation says "WinNT".
    const std::string product =
        reg_text(Root::LocalMachine, "System\\CurrentControlSet\\Control\\ProductOptions", "ProductType").value_or("");
    v.server = iequals(product, "ServerNT") || iequals(product, "LanmanNT");
    return v;
  }
  if (auto text = reg_text(Root::LocalMachine, k9xVersionKey, "VersionNumber")) {
    auto parts = parse_dotted(*text);
    if (!parts || parts->size() < 2) {
      set_last_error(kErrorBadDb);
      return std::nullopt;
    }
    v.platform = OsPlatform::Windows9x;
    v.major = (*parts)[0];
    v.minor = (*parts)[1];
    v.build = parts->size() > 2 ? (*parts)[2] : 0;
    v.service_pack = reg_text(Root::LocalMachine, k9xVersionKey, "SubVersionNumber").value_or("");
    return v;
  }
  set_last_error(kErrorFileNotFound);
  return std::nullopt;
}

std::string user_profile() {
  const std::string sid = machine_registry::current_user_sid();
  std::optional<machine_registry::StringValue> path;
  if (!sid.empty()) path = machine_registry::read_string(Root::LocalMachine, std::string(kProfileListKey) + "\\" + sid, "ProfileImagePath");
  if (!path) {
    // A machine with one user profile: that one.
    std::vector<std::string> users;
    for (const auto& k : machine_registry::subkeys(Root::LocalMachine, kProfileListKey)) {
      if (k.starts_with("S-1-5-21-")) users.push_back(k);
    }
    if (users.size() == 1) {
      path = machine_registry::read_string(Root::LocalMachine, std::string(kProfileListKey) + "\\" + users[0], "ProfileImagePath");
    }
  }
  if (path) {
    // The profile's own variables cannot be used to expand it; the system ones can.
    Environment base;
    base["SystemRoot"] = windows_directory();
    base["SystemDrive"] = windows_directory().substr(0, 2);
    if (auto pd = reg_text(Root::LocalMachine, kProfileListKey, "ProfilesDirectory")) {
      base["ProfilesDirectory"] = *pd;
    }
    return strip_trailing_separator(path->expandable ? expand_environment(path->data, base) : path->data);
  }
  return std::string("C:\\users\\") + Machine::kSkeletonUser;
}

std::string user_name() {
  if (auto v = reg_text(Root::CurrentUser, "Volatile Environment", "USERNAME"); v && !v->empty()) return *v;
  const std::string profile = user_profile();
  return name_part(profile);
}

Environment environment() {
  Environment env;
  const std::string windir = windows_directory();
  env["SystemRoot"] = windir;
  env["SystemDrive"] = windir.substr(0, 2);
  env["windir"] = windir;
  auto add_key = [&](Root root, std::string_view key, bool append_path) {
    for (const auto& v : machine_registry::string_values(root, key)) {
      std::string value = v.expandable ? expand_environment(v.data, env) : v.data;
      if (append_path && iequals(v.name, "PATH") && env.count("PATH") && !env["PATH"].empty()) {
        value = env["PATH"] + ";" + value;
      }
      env[v.name] = value;
    }
  };
  add_key(Root::LocalMachine, kSystemEnvironmentKey, false);
  // The logon sets the user's own variables over whatever the system list says.
  const std::string profile = user_profile();
  env["USERPROFILE"] = profile;
  env["USERNAME"] = user_name();
  env["HOMEDRIVE"] = profile.substr(0, 2);
  env["HOMEPATH"] = profile.size() > 2 ? profile.substr(2) : "\\";
  env["APPDATA"] = special_folder(kFolderAppData);
  put_default(env, "ProgramFiles", special_folder(kFolderProgramFiles));
  put_default(env, "ALLUSERSPROFILE", all_users_folder());
  add_key(Root::CurrentUser, "Environment", true);
  add_key(Root::CurrentUser, "Volatile Environment", false);
  return env;
}

std::optional<std::string> environment_variable(std::string_view name) {
  const Environment env = environment();
  auto it = env.find(std::string(name));
  if (it == env.end()) {
    set_last_error(kErrorEnvVarNotFound);
    return std::nullopt;
  }
  return it->second;
}

std::string expand_environment(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  return expand_environment(text, environment());
}

std::string expand_environment(std::string_view text, const Environment& env) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = text.find('%', i);
    if (start == std::string_view::npos) break;
    const std::size_t end = text.find('%', start + 1);
    if (end == std::string_view::npos) break;
    out.append(text.substr(i, start - i));
    const std::string name(text.substr(start + 1, end - start - 1));
    auto it = name.empty() ? env.end() : env.find(name);
    if (it != env.end()) {
      out += it->second;
      i = end + 1;
    } else {
      // Unknown: the first "%" stays and the second may open the next name.
      out += '%';
      out += name;
      i = end;
    }
  }
  out.append(text.substr(i));
  return out;
}

std::string windows_directory() {
  if (auto v = reg_text(Root::LocalMachine, kNtVersionKey, "SystemRoot"); v && v->size() >= 3) {
    return strip_trailing_separator(*v);
  }
  return "C:\\windows";
}

std::string system_directory() { return windows_directory() + "\\system32"; }

std::string temp_path() {
  const Environment env = environment();
  for (const char* name : {"TMP", "TEMP"}) {
    auto it = env.find(name);
    if (it == env.end() || it->second.empty()) continue;
    auto full = full_path(it->second);
    if (full && folder_exists(*full)) return strip_trailing_separator(*full) + (full->size() > 3 ? "\\" : "");
  }
  const std::string fallback = windows_directory() + "\\temp";
  (void)create_directories(fallback);
  return fallback + "\\";
}

std::string temp_file_name(std::string_view folder, std::string_view prefix) {
  static std::atomic<unsigned> counter{static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid())};
  const std::string head(char_substr(prefix, 0, 3));
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    const unsigned n = (counter++ & 0xFFFF);
    if (n == 0) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", n);
    const std::string name = join_path(folder, head + hex + ".tmp");
    if (File::open(name, Access::Write, kShareNone, Disposition::CreateNew)) return name;
    if (last_error() != kErrorFileExists) return {};
  }
  set_last_error(kErrorFileExists);
  return {};
}

std::string special_folder(int csidl) {
  const bool vista = vista_layout();
  const std::string profile = user_profile();
  auto in_profile = [&](const char* xp, const char* v6) { return profile + "\\" + (vista ? v6 : xp); };
  switch (csidl) {
    case kFolderDesktop:
    case kFolderDesktopDirectory: return profile + "\\Desktop";
    case kFolderPersonal: return in_profile("My Documents", "Documents");
    case kFolderAppData: return in_profile("Application Data", "AppData\\Roaming");
    case kFolderLocalAppData: return in_profile("Local Settings\\Application Data", "AppData\\Local");
    case kFolderStartMenu: return in_profile("Start Menu", "AppData\\Roaming\\Microsoft\\Windows\\Start Menu");
    case kFolderPrograms:
      return in_profile("Start Menu\\Programs", "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
    case kFolderProfile: return profile;
    case kFolderWindows: return windows_directory();
    case kFolderSystem: return system_directory();
    case kFolderFonts: return windows_directory() + "\\Fonts";
    case kFolderProgramFiles:
      return strip_trailing_separator(reg_text(Root::LocalMachine, k9xVersionKey, "ProgramFilesDir").value_or("C:\\Program Files"));
    case kFolderProgramFilesCommon:
      return strip_trailing_separator(
          reg_text(Root::LocalMachine, k9xVersionKey, "CommonFilesDir").value_or("C:\\Program Files\\Common Files"));
    case kFolderCommonAppData: return all_users_folder() + (vista ? "" : "\\Application Data");
    default:
      set_last_error(kErrorInvalidParameter);
      return {};
  }
}

std::string program_file() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const std::string name = exe.filename().string();
  if (const char* dir = std::getenv("TNP_PROGRAM_DIR"); dir && *dir) {
    std::string folder = dir;
    if (folder.starts_with("/")) {
      auto win = to_windows(folder);
      if (!win) return {};
      folder = *win;
    }
    return join_path(folder, name);
  }
  if (ec) {
    set_last_error(kErrorPathNotFound);
    return {};
  }
  return to_windows(exe).value_or("");
}

}  // namespace platform
