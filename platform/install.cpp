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
#include "platform/host_file.h"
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

// The value of one key of the installation's cfg\system.cfg; "" when absent.
std::string cfg_value(const Machine& machine, const std::string& folder, std::string_view key) {
  std::ifstream cfg(host_of(machine, folder + "\\cfg\\system.cfg"));
  for (std::string line; std::getline(cfg, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos && iequals(line.substr(0, eq), key)) return line.substr(eq + 1);
  }
  return {};
}

// One argument of an Exec line: quoted when it holds a reserved character, with the double
// quote, backquote, dollar sign and backslash escaped inside the quotes.
std::string exec_argument(const std::string& a) {
  bool quote = a.empty();
  for (char c : a) {
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) quote = true;
  }
  std::string out;
  if (quote) out += '"';
  for (char c : a) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A value of the string type: backslash, line breaks and tabs escaped.
std::string entry_value(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace

std::string desktop_entry(const std::string& name, const std::string& comment, const fs::path& program,
                          const std::vector<std::string>& arguments, const fs::path& icon) {
  std::string exec = exec_argument(program.string());
  for (const auto& a : arguments) exec += " " + exec_argument(a);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + entry_value(name) + "\n"
         "Comment=" + entry_value(comment) + "\n"
         "Exec=" + entry_value(exec) + "\n"
         "Icon=" + entry_value(icon.string()) + "\n"
         "Terminal=false\n"
         "Categories=Settings;\n";
}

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
  // The prepared links are desktop entries that start the launcher of this installation; the
  // Welcome window copies them to the desktop, and the applications menu gets the Welcome one.
  const fs::path launcher = host_of(machine, bin + "\\tnpStart");
  const fs::path icon = host_of(machine, report.folder + "\\icons\\tarnix-pro.svg");
  const std::string app = cfg_value(machine, report.folder, "System_AppName1");
  struct PreparedLink {
    const char* key;
    const char* argument;
    const char* comment;
  };
  const PreparedLink links[] = {{"LinkFile_DefaultUI", "/LAUNCH_CLASSIC_UI", "Change the settings of Windows with plugins"},
                            {"LinkFile_Welcome", nullptr, "Start the programs of the suite"},
                            {"LinkFile_Wizards", "/LAUNCH_WIZARDS", "Change Windows step by step"},
                            {"LinkFile_AutoUpdate", "/LAUNCH_WEBUPDATE", "Update the installation"}};
  for (const PreparedLink& link : links) {
    const std::string value = cfg_value(machine, report.folder, link.key);
    if (value.empty() || value.find("..") != std::string::npos || value.find(':') != std::string::npos) continue;
    const std::string target = report.folder + "\\" + value + ".desktop";
    ensure_folder(machine, folder_part(target));
    std::vector<std::string> args;
    if (link.argument) args.push_back(link.argument);
    const std::string text = desktop_entry(name_part(value), link.comment, launcher, args, icon);
    if (replace_file(host_of(machine, target), text) != 0) throw std::runtime_error("cannot write " + target);
    report.links.push_back(target);
    if (!link.argument) report.menu_entry = desktop_entry(app.empty() ? name_part(value) : app, link.comment, launcher, {}, icon);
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
    const SelfRegResult r = self_register_library(library.string(), false);
    switch (r.outcome) {
      case SelfRegOutcome::Done: result.registered.push_back(windows_name); break;
      case SelfRegOutcome::NotLoaded: result.failed.push_back(windows_name + ": cannot load: " + r.detail); break;
      case SelfRegOutcome::NoEntry: result.failed.push_back(windows_name + " has no DllRegisterServer"); break;
      // A server without an error description is named by its file.
      case SelfRegOutcome::Failed:
        result.failed.push_back(r.detail.starts_with("(0x") ? windows_name + " " + r.detail : r.detail);
        break;
      case SelfRegOutcome::Left:
        result.left.push_back(r.detail.starts_with("(0x") ? windows_name + " " + r.detail : r.detail);
        break;
    }
  }
  if (batch.commit() != kErrorSuccess) throw std::runtime_error("cannot save the registry: " + reg_error_detail());
  return result;
}

SelfRegResult self_register_library(const std::string& library, bool unregister) {
  SelfRegResult r;
  ::dlerror();
  // Released again afterwards, but never unmapped: a server's libraries (Qt among them) leave
  // exit handlers behind that must still find their code.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    r.outcome = SelfRegOutcome::NotLoaded;
    r.detail = why ? why : "unknown error";
    std::error_code ec;
    const bool named_file = library.find('/') != std::string::npos;
    r.load_error = (named_file && fs::exists(library, ec)) ? kErrorBadExeFormat : kErrorModNotFound;
    set_last_error(r.load_error);
    return r;
  }
  using EntryFn = std::int32_t (*)();
  auto fn = reinterpret_cast<EntryFn>(::dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  if (!fn) {
    r.outcome = SelfRegOutcome::NoEntry;
    ::dlclose(handle);
    return r;
  }
  com::clear_error_info();
  r.hr = fn();
  if (r.hr < 0) {
    const auto info = com::take_error_info();
    std::string text = info && !info->description.empty() ? info->description : std::string();
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(r.hr));
    text += std::string(text.empty() ? "" : " ") + "(0x" + code + ")";
    r.detail = std::move(text);
    r.outcome = !unregister && (r.hr == com::SELFREG_E_CLASS || r.hr == com::SELFREG_E_TYPELIB) ? SelfRegOutcome::Left
                                                                                                : SelfRegOutcome::Failed;
  }
  ::dlclose(handle);
  return r;
}

}  // namespace platform
