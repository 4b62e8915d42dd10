// tnp-machine: creates machines, installs the suite into one and converts paths.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/install.h"
#include "platform/machine.h"
#include "platform/path.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char* kUsage =
    "usage: tnp-machine create --machine DIR\n"
    "       tnp-machine install --machine DIR --from BUILD_BIN --data REPO_ROOT [--applications DIR]\n"
    "       tnp-machine drives [--machine DIR]\n"
    "       tnp-machine path-to-host [--machine DIR] WINDOWS_PATH\n"
    "       tnp-machine path-to-windows [--machine DIR] HOST_PATH\n"
    "Without --machine: the machine of TNP_MACHINE, else $WINEPREFIX, else\n"
    "~/.local/share/tarnix-pro/machine.\n";

struct Arguments {
  std::string command;
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
};

// Every line of a text of several lines, after `indent`.
std::string indented(const std::string& text, const std::string& indent) {
  std::string out = indent;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

int usage_error(const std::string& message) {
  std::cerr << "tnp-machine: " << message << "\n" << kUsage;
  return 2;
}

fs::path machine_root(const Arguments& a) {
  if (auto it = a.options.find("--machine"); it != a.options.end()) return fs::absolute(it->second);
  if (const char* p = std::getenv("TNP_MACHINE"); p && *p) return p;
  return Machine::default_install_root();
}

int run(const Arguments& a) {
  static const char* const kCommands[] = {"create", "install", "drives", "path-to-host", "path-to-windows"};
  if (std::find(std::begin(kCommands), std::end(kCommands), a.command) == std::end(kCommands)) {
    return usage_error("unknown command " + a.command);
  }
  const fs::path root = machine_root(a);
  Machine::set_current(root);
  const Machine& machine = Machine::current();
  if (a.command == "create") {
    const bool existed = machine.exists();
    Machine::create(root);
    std::cout << (existed ? "Machine already exists, skeleton completed: " : "Created machine ") << root.string() << "\n";
    return 0;
  }
  if (a.command == "install") {
    for (const char* opt : {"--from", "--data"}) {
      if (!a.options.count(opt)) return usage_error(std::string("install needs ") + opt);
    }
    const InstallReport r = install_suite(machine, fs::absolute(a.options.at("--from")), fs::absolute(a.options.at("--data")));
    if (r.machine_created) std::cout << "Created machine " << root.string() << "\n";
    std::cout << "Installed Tarnix Pro into " << r.folder << "\\ of the machine " << root.string() << "\n"
              << "  (on this computer: " << r.host_folder.string() << ")\n"
              << "  " << r.programs.size() << " programs and libraries in " << r.folder << "\\bin\\\n";
    for (const auto& p : r.programs) std::cout << "    " << p << "\n";
    std::cout << "  " << r.files.size() << " installation files\n";
    for (const auto& f : r.files) std::cout << "    " << f << "\n";
    std::cout << "  " << r.com_servers.size() << " COM servers registered\n";
    for (const auto& c : r.com_servers) std::cout << "    " << c << "\n";
    if (!r.com_left.empty()) {
      std::cout << "  " << r.com_left.size() << " COM servers left unregistered, since the machine registers "
                << "their identifiers for another program (the suite's programs create these classes from "
                << "their own libraries):\n";
      for (const auto& c : r.com_left) std::cout << indented(c, "    ") << "\n";
    }
    for (const auto& c : r.com_failed) std::cerr << "tnp-machine: registering failed:\n" << indented(c, "    ") << "\n";
    std::cout << "  " << r.links.size() << " desktop entries\n";
    for (const auto& l : r.links) std::cout << "    " << l << "\n";
    // The user's applications menu gets the entry that starts the launcher of this machine.
    if (auto it = a.options.find("--applications"); it != a.options.end() && !r.menu_entry.empty()) {
      std::error_code ec;
      fs::create_directories(it->second, ec);
      const fs::path entry = fs::path(it->second) / "tarnix-pro.desktop";
      if (platform::replace_file(entry, r.menu_entry) != 0) {
        std::cerr << "tnp-machine: cannot write " << entry.string() << "\n";
        return 1;
      }
      std::cout << "  applications menu: " << entry.string() << "\n";
    }
    const bool has_launcher = std::any_of(r.programs.begin(), r.programs.end(), [](const std::string& p) {
      return p.ends_with("\\tnpStart");
    });
    if (!has_launcher) std::cout << "The launcher is not built yet, so nothing was started.\n";
    return r.com_failed.empty() ? 0 : 1;
  }
  if (!machine.exists()) {
    std::cerr << "tnp-machine: no machine at " << root.string() << " (create it first)\n";
    return 1;
  }
  if (a.command == "drives") {
    for (const Drive& d : machine.drives()) std::cout << d.letter << ":\t" << d.root.string() << "\n";
    return 0;
  }
  if (a.command == "path-to-host" || a.command == "path-to-windows") {
    if (a.positional.size() != 1) return usage_error(a.command + " takes one path");
    const std::string& in = a.positional[0];
    if (a.command == "path-to-host") {
      auto host = to_host(in);
      if (!host) {
        std::cerr << "tnp-machine: " << in << ": " << error_string(last_error()) << "\n";
        return 1;
      }
      std::cout << host->string() << "\n";
    } else {
      auto win = to_windows(in);
      if (!win) {
        std::cerr << "tnp-machine: " << in << " lies outside every drive of the machine " << root.string()
                  << ", so it has no Windows path\n";
        return 1;
      }
      std::cout << *win << "\n";
    }
    return 0;
  }
  return usage_error("unknown command " + a.command);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  if (argc < 2) return usage_error("no command");
  a.command = argv[1];
  if (a.command == "--help" || a.command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--machine" || arg == "--from" || arg == "--data" || arg == "--applications") {
      if (i + 1 >= argc) return usage_error(arg + " needs a value");
      a.options[arg] = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage_error("unknown option " + arg);
    } else {
      a.positional.push_back(arg);
    }
  }
  try {
    return run(a);
  } catch (const std::exception& e) {
    std::cerr << "tnp-machine: " << e.what() << "\n";
    return 1;
  }
}
