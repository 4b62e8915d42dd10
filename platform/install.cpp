#include "platform/install.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "platform/com/com.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/registry/registry.h"
#include "platform/registry/wine_server.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

bool is_test_program(const std::string& name) {
  for (const char* suffix : {"_test", "_tests", "_bench", "_benchmark", "_fuzz"}) {
    if (name.ends_with(suffix)) return true;
  }
  // Build tools and the libraries that only tests load.
  for (const char* tool : {"vbsrun", "tnp_tlbgen"}) {
    if (name == tool) return true;
  }
  return name.find("Test") != std::string::npos;
}

bool is_program_or_library(const fs::directory_entry& e) {
  std::error_code ec;
  const std::string name = e.path().filename().string();
  if (name.find(".so") != std::string::npos) return true;
  if (!e.is_regular_file(ec)) return false;
  const auto perms = fs::status(e.path(), ec).permissions();
  return (perms & fs::perms::owner_exec) != fs::perms::none;
}

fs::path host_of(const Machine& machine, const std::string& windows) {
  auto r = resolve(machine, windows);
  if (!r) throw std::runtime_error(windows + ": " + error_string(last_error()));
  return r->host;
}

void ensure_folder(const Machine& machine, const std::string& windows) {
  const fs::path host = host_of(machine, windows);
  std::error_code ec;
  fs::create_directories(host, ec);
  if (ec) throw std::runtime_error("cannot create " + windows + " (" + host.string() + "): " + ec.message());
}

void copy_entry(const Machine& machine, const fs::path& source, const std::string& windows) {
  const fs::path target = host_of(machine, windows);
  std::error_code ec;
  if (fs::is_symlink(source, ec)) {
    // Library version links stay links, pointing at their neighbour.
    fs::remove(target, ec);
    fs::create_symlink(fs::read_symlink(source), target, ec);
  } else {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  }
  if (ec) throw std::runtime_error("cannot copy " + source.string() + " to " + windows + ": " + ec.message());
}

std::string windows_relative(const fs::path& relative) {
  std::string out;
  for (const auto& part : relative) {
    if (!out.empty()) out += '\\';
    out += part.string();
  }
  return out;
}

// The values of the installation's cfg\system.cfg whose names begin with `prefix`, in file order.
std::vector<std::string> cfg_values(const Machine& machine, const std::string& folder, std::string_view prefix) {
  std::vector<std::string> values;
  std::ifstream cfg(host_of(machine, folder + "\\cfg\\system.cfg"));
  for (std::string line; std::getline(cfg, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq < prefix.size() || !iequals(line.substr(0, prefix.size()), prefix)) continue;
    if (eq + 1 < line.size()) values.push_back(line.substr(eq + 1));
  }
  return values;
}

}  // namespace

InstallReport install_suite(const Machine& machine, const fs::path& build_bin, const fs::path& repo_root) {
  RegWriteBatch batch;  // every hive written once, at the end
  InstallReport report;
  std::error_code ec;
  if (!fs::is_directory(build_bin, ec)) throw std::runtime_error("no build folder " + build_bin.string());
  // Wine would overwrite the registration; nothing is copied either, so the machine stays as it is.
  if (machine.exists() && registry_detail::wine_server_running(machine.root()))
    throw std::runtime_error("cannot install into " + machine.root().string() + ": " +
                             registry_detail::wine_server_running_text());
  if (!machine.exists()) {
    Machine::create(machine.root());
    report.machine_created = true;
  }
  report.folder = kInstallFolder;
  const std::string bin = report.folder + "\\bin";
  ensure_folder(machine, bin);
  report.host_folder = host_of(machine, report.folder);

  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(build_bin)) entries.push_back(e);
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    const std::string name = e.path().filename().string();
    if (is_test_program(name) || !is_program_or_library(e)) continue;
    const std::string target = bin + "\\" + name;
    copy_entry(machine, e.path(), target);
    report.programs.push_back(target);
  }

  std::vector<fs::path> trees;
  for (const auto& e : fs::directory_iterator(repo_root)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".") || !e.is_directory(ec)) continue;
    if (fs::is_directory(e.path() / "install", ec)) trees.push_back(e.path() / "install");
  }
  std::sort(trees.begin(), trees.end());
  for (const auto& tree : trees) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(tree); it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_directory(ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      const fs::path relative = file.lexically_relative(tree);
      const std::string target = report.folder + "\\" + windows_relative(relative);
      ensure_folder(machine, folder_part(target));
      copy_entry(machine, file, target);
      report.files.push_back(target);
    }
  }
  // The folders the options default to (plugins, wizards, backups, logfile ...) exist from the
  // start, so the first logfile or backup has a place to go.
  for (const std::string& folder : cfg_values(machine, report.folder, "DefaultFolder-")) {
    if (folder.find("..") != std::string::npos || folder.find(':') != std::string::npos) continue;
    std::string name = folder;
    while (!name.empty() && name.back() == '\\') name.pop_back();
    if (!name.empty()) ensure_folder(machine, report.folder + "\\" + name);
  }
  ComRegistration com = register_com_servers(machine, bin);
  report.com_servers = std::move(com.registered);
  report.com_left = std::move(com.left);
  report.com_failed = std::move(com.failed);
  if (batch.commit() != kErrorSuccess) throw std::runtime_error("cannot save the registry: " + reg_error_detail());
  return report;
}

ComRegistration register_com_servers(const Machine& machine, const std::string& bin_folder) {
  // The COM files are the ones cfg\system.cfg names under SysFile_COM_*, as the registration
  // tool reads them. A server registers the path it was loaded from, so the installed copy is
  // the one loaded.
  std::vector<std::string> names;
  for (std::string& name : cfg_values(machine, folder_part(bin_folder), "SysFile_COM_")) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  RegWriteBatch batch;
  ComRegistration result;
  const fs::path host_bin = host_of(machine, bin_folder);
  std::error_code ec;
  for (const std::string& name : names) {
    const fs::path library = host_bin / name;
    // A server that this build does not make yet is left for a later install.
    if (!fs::is_regular_file(library, ec)) continue;
    const std::string windows_name = bin_folder + "\\" + name;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      result.failed.push_back(windows_name + ": cannot load: " + (why ? why : "unknown error"));
      continue;
    }
    using RegisterFn = std::int32_t (*)();
    auto fn = reinterpret_cast<RegisterFn>(::dlsym(handle, "DllRegisterServer"));
    if (!fn) {
      result.failed.push_back(windows_name + " has no DllRegisterServer");
      continue;
    }
    com::clear_error_info();
    const std::int32_t hr = fn();
    if (hr >= 0) {
      result.registered.push_back(windows_name);
      continue;
    }
    const auto info = com::take_error_info();
    std::string text = info && !info->description.empty() ? info->description : windows_name;
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    text += std::string(" (0x") + code + ")";
    if (hr == com::SELFREG_E_CLASS || hr == com::SELFREG_E_TYPELIB) result.left.push_back(std::move(text));
    else result.failed.push_back(std::move(text));
  }
  if (batch.commit() != kErrorSuccess) throw std::runtime_error("cannot save the registry: " + reg_error_detail());
  return result;
}

}  // namespace platform
