// The mount table: hives loaded with reg_load_key, kept in the machine's ".tnp-hive-mounts" for
// every process, and opened on first use.
#include "platform/host_file.h"
#include "platform/privileges.h"
#include "platform/registry/regf.h"
#include "platform/registry/registry_state.h"
#include "platform/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {
namespace registry_detail {
namespace {

std::shared_ptr<Hive> open_mounted_hive(const std::filesystem::path& file, RegError& err) {
  bool is_regf = false;
  const std::string why = check_regf_header(file, is_regf);
  HiveFormat format = HiveFormat::Regf;
  if (!is_regf) {
    std::ifstream in(file, std::ios::binary);
    char head[32] = {};
    in.read(head, sizeof head);
    if (!is_wine_text_hive(std::string_view(head, static_cast<std::size_t>(in.gcount())))) {
      set_detail(file.string() + ": no registry hive (neither a Windows hive nor a Wine registry file)");
      err = kErrorBadDb;
      return nullptr;
    }
    format = HiveFormat::WineText;
  } else if (!why.empty()) {
    set_detail(file.string() + ": " + why);
    err = kErrorBadDb;
    return nullptr;
  }
  auto hive = std::make_shared<Hive>(file, format, false, "REGISTRY\\Machine");
  err = hive->refresh();
  if (err) {
    err = err == kErrorFileNotFound ? kErrorFileNotFound : kErrorBadDb;
    return nullptr;
  }
  return hive;
}

}  // namespace

void refresh_mounts(State& s) {
  FileStamp now;
  const bool exists = file_stamp(s.mount_table(), now);
  if (s.mounts_read && ((exists && now == s.mounts_stamp) || (!exists && s.mounts_stamp.size == -1))) return;
  std::vector<std::pair<std::string, std::filesystem::path>> entries;
  if (exists) {
    std::ifstream in(s.mount_table(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos || tab == 0) continue;
      entries.emplace_back(line.substr(0, tab), std::filesystem::path(line.substr(tab + 1)));
    }
  }
  std::vector<Mount> next;
  for (auto& [name, file] : entries) {
    std::shared_ptr<Hive> hive;
    for (auto& m : s.mounts)
      if (m.file == file && iequals(m.name, name)) hive = m.hive;
    next.push_back(Mount{name, file, hive});
  }
  for (auto& m : s.mounts) {
    const bool kept = std::any_of(next.begin(), next.end(), [&](const Mount& n) { return n.hive == m.hive; });
    if (!kept && m.hive) m.hive->detached = true;
  }
  s.mounts = std::move(next);
  s.mounts_stamp = exists ? now : FileStamp{};
  s.mounts_read = true;
}

Mount* find_mount(State& s, std::string_view name) {
  refresh_mounts(s);
  for (auto& m : s.mounts)
    if (iequals(m.name, name)) return &m;
  return nullptr;
}

// The hive of a mount, opened on first use.
RegError mount_hive(Mount& m) {
  if (m.hive) return kErrorSuccess;
  RegError err = kErrorSuccess;
  m.hive = open_mounted_hive(m.file, err);
  return err;
}

namespace {

RegError save_mounts(State& s) {
  std::string text;
  for (const auto& m : s.mounts) text += m.name + "\t" + m.file.string() + "\n";
  if (const int e = replace_file(s.mount_table(), text)) {
    set_detail(s.mount_table().string() + ": " + std::strerror(e));
    return kErrorCantWrite;
  }
  file_stamp(s.mount_table(), s.mounts_stamp);
  return kErrorSuccess;
}

}  // namespace
}  // namespace registry_detail

using namespace registry_detail;

namespace {

bool is_local_machine(const RegKey& k) {
  return k.state() && k.state()->predefined && k.state()->root == RegRoot::LocalMachine;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

RegError reg_load_key(const RegKey& parent, std::string_view name, const std::filesystem::path& file) {
  std::lock_guard lock(g_registry_mutex);
  set_detail({});
  if (!parent.state()) return fail(kErrorInvalidHandle, "the key handle is not open");
  if (!holds_privilege(Privilege::Restore) || !holds_privilege(Privilege::Backup))
    return fail(kErrorPrivilegeNotHeld, "loading a hive needs the restore and backup privileges");
  if (!is_local_machine(parent)) return fail(kErrorInvalidParameter, "hives load under HKEY_LOCAL_MACHINE only");
  if (name.empty() || name.find('\\') != std::string_view::npos ||
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) ||
      utf16_length(name) > kMaxKeyNameLength)
    return fail(kErrorInvalidParameter, "\"" + std::string(name) + "\" is no valid name for a loaded hive");
  State& s = state();

  FileLock table_lock;
  if (const int e = table_lock.lock_beside(s.mount_table()))
    return fail(kErrorCantWrite, s.mount_table().string() + ": cannot lock: " + std::strerror(e));
  refresh_mounts(s);
  if (find_mount(s, name)) return fail(kErrorAlreadyExists, "a hive is already loaded as \"" + std::string(name) + "\"");
  if (s.system->refresh() == kErrorSuccess && s.system->root()->find_child(name))
    return fail(kErrorAlreadyExists, "HKEY_LOCAL_MACHINE already has a key \"" + std::string(name) + "\"");

  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(file, ec).lexically_normal();
  if (abs.native().find_first_of("\t\n") != std::string::npos)
    return fail(kErrorInvalidParameter, "a hive file name may not hold a tab or a line break");  // the table's separators
  struct stat st;
  if (::stat(abs.c_str(), &st) != 0) {
    const int e = errno;
    struct stat dst;
    const bool folder = ::stat(abs.parent_path().c_str(), &dst) == 0 && S_ISDIR(dst.st_mode);
    if (e == ENOENT && folder) return fail(kErrorFileNotFound, abs.string() + ": no such file");
    if (e == ENOENT || e == ENOTDIR) return fail(kErrorPathNotFound, abs.string() + ": no such folder");
    return fail(kErrorAccessDenied, abs.string() + ": " + std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) return fail(kErrorAccessDenied, abs.string() + " is not a file");
  // A hive is written back, so the file and its folder must be writable; a file without write
  // bits counts as read-only even for root, as the read-only attribute would on Windows.
  if ((st.st_mode & 0222) == 0 || ::access(abs.c_str(), W_OK) != 0 || ::access(abs.parent_path().c_str(), W_OK) != 0)
    return fail(kErrorAccessDenied, abs.string() + " cannot be written");
  for (const auto& m : s.mounts)
    if (same_file(m.file, abs))
      return fail(kErrorSharingViolation, abs.string() + " is already loaded as \"" + m.name + "\"");
  for (const auto* h : {&s.system, &s.user, &s.userdef})
    if (same_file((*h)->file(), abs)) return fail(kErrorSharingViolation, abs.string() + " is in use by the machine");

  RegError err = kErrorSuccess;
  auto hive = open_mounted_hive(abs, err);
  if (!hive) return err;
  s.mounts.push_back(Mount{std::string(name), abs, std::move(hive)});
  if (const RegError e = save_mounts(s)) {
    s.mounts.pop_back();
    return e;
  }
  return kErrorSuccess;
}

RegError reg_unload_key(const RegKey& parent, std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  set_detail({});
  if (!parent.state()) return fail(kErrorInvalidHandle, "the key handle is not open");
  if (!holds_privilege(Privilege::Restore) || !holds_privilege(Privilege::Backup))
    return fail(kErrorPrivilegeNotHeld, "unloading a hive needs the restore and backup privileges");
  if (!is_local_machine(parent)) return fail(kErrorInvalidParameter, "hives load under HKEY_LOCAL_MACHINE only");
  State& s = state();
  FileLock table_lock;
  if (const int e = table_lock.lock_beside(s.mount_table()))
    return fail(kErrorCantWrite, s.mount_table().string() + ": cannot lock: " + std::strerror(e));
  refresh_mounts(s);
  auto it = std::find_if(s.mounts.begin(), s.mounts.end(), [&](const Mount& m) { return iequals(m.name, name); });
  if (it == s.mounts.end()) return fail(kErrorFileNotFound, "no hive is loaded as \"" + std::string(name) + "\"");
  // Open handles of this process hold the hive.
  if (it->hive && it->hive.use_count() > 1)
    return fail(kErrorAccessDenied, "a key inside \"" + it->name + "\" is still open");
  Mount gone = std::move(*it);
  s.mounts.erase(it);
  if (const RegError e = save_mounts(s)) {
    s.mounts.push_back(std::move(gone));
    return e;
  }
  if (gone.hive) gone.hive->detached = true;
  return kErrorSuccess;
}

std::vector<RegMount> reg_mounts() {
  std::lock_guard lock(g_registry_mutex);
  State& s = state();
  refresh_mounts(s);
  std::vector<RegMount> out;
  for (const auto& m : s.mounts) out.push_back(RegMount{m.name, m.file});
  return out;
}

}  // namespace platform
