#include "platform/machine.h"

#include "platform/host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {
std::mutex g_mutex;
std::unique_ptr<Machine> g_current;

// <machine>/drive_c/... : the machine the running program is installed in.
std::optional<fs::path> machine_of_program() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  for (fs::path p = exe.parent_path(); p.has_relative_path(); p = p.parent_path()) {
    if (p.filename() == "drive_c") {
      const fs::path root = p.parent_path();
      if (fs::exists(root / "system.reg", ec) || fs::is_directory(root / "dosdevices", ec)) return root;
    }
  }
  return std::nullopt;
}

fs::path default_root() {
  if (auto installed = machine_of_program()) return *installed;
  if (const char* p = std::getenv("TNP_MACHINE"); p && *p) return p;
  return Machine::default_install_root();
}

void write_new_file(const fs::path& file, const std::string& text) {
  AtomicWriteOptions options;
  options.replace = false;  // a file that is there (or that another process just made) stays
  const int e = replace_file(file, text, options);
  if (e && e != EEXIST) throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(e));
}

void make_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cannot create the folder " + folder.string() + ": " + ec.message());
}

// Registry text files in the format Wine reads and writes ("WINE REGISTRY Version 2").
std::string reg_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

struct RegValue {
  std::string name;
  std::string data;
  bool expandable = false;
};

std::string reg_key(std::string_view path, const std::vector<RegValue>& values, std::time_t stamp) {
  std::string out = "[" + reg_escape(path) + "] " + std::to_string(stamp) + "\n";
  for (const auto& v : values) {
    out += "\"" + reg_escape(v.name) + "\"=" + (v.expandable ? "str(2):" : "") + "\"" +
           reg_escape(v.data) + "\"\n";
  }
  return out + "\n";
}

std::string reg_header(std::string_view relative_to) {
  return "WINE REGISTRY Version 2\n;; All keys relative to " + reg_escape(relative_to) +
         "\n\n#arch=win32\n\n";
}

std::vector<RegValue> international_values() {
  return {{"iCountry", "1"},       {"iCurrDigits", "2"},      {"iCurrency", "0"},
          {"iDate", "0"},          {"iDigits", "2"},          {"iLZero", "1"},
          {"iNegCurr", "0"},       {"iNegNumber", "1"},       {"iTime", "0"},
          {"Locale", "00000409"},  {"LocaleName", "en-US"},   {"s1159", "AM"},
          {"s2359", "PM"},         {"sCountry", "United States"}, {"sCurrency", "$"},
          {"sDate", "/"},          {"sDecimal", "."},         {"sLanguage", "ENU"},
          {"sList", ","},          {"sLongDate", "dddd, MMMM d, yyyy"},
          {"sShortDate", "M/d/yyyy"}, {"sThousand", ","},     {"sTime", ":"},
          {"sTimeFormat", "h:mm:ss tt"}};
}

}  // namespace

Machine::Machine(fs::path root) : root_(std::move(root)) {}

namespace {
// The drives of a machine, kept while its dosdevices/ folder stays unchanged (adding, removing
// or replacing a link changes the folder's time stamp).
struct DriveCache {
  std::mutex mutex;
  struct Entry {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    std::vector<Drive> drives;
  };
  std::map<fs::path, Entry> entries;
};
DriveCache g_drives;
}  // namespace

std::vector<Drive> Machine::drives() const {
  std::vector<Drive> result;
  std::error_code ec;
  const fs::path devices = root_ / "dosdevices";
  struct stat st;
  const bool cacheable = ::stat(devices.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (cacheable) {
    std::lock_guard lock(g_drives.mutex);
    auto it = g_drives.entries.find(root_);
    if (it != g_drives.entries.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.mtime.tv_sec == st.st_mtim.tv_sec && it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      return it->second.drives;
    }
  }
  if (cacheable) {
    for (const auto& entry : fs::directory_iterator(devices, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() != 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0]))) continue;
      std::error_code ec2;
      fs::path target = fs::canonical(entry.path(), ec2);
      if (ec2 || !fs::is_directory(target, ec2)) continue;
      result.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))), target});
    }
  } else if (fs::is_directory(root_ / "drive_c", ec)) {
    result.push_back({'C', fs::canonical(root_ / "drive_c", ec)});
  }
  std::sort(result.begin(), result.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  if (cacheable) {
    std::lock_guard lock(g_drives.mutex);
    g_drives.entries[root_] = {st.st_dev, st.st_ino, st.st_mtim, result};
  }
  return result;
}

std::optional<Drive> Machine::drive(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (auto& d : drives()) {
    if (d.letter == letter) return d;
  }
  return std::nullopt;
}

bool Machine::exists() const {
  std::error_code ec;
  return fs::is_directory(root_ / "drive_c", ec) || fs::exists(system_reg(), ec);
}

bool Machine::made_by_wine() const {
  std::error_code ec;
  return fs::exists(root_ / ".update-timestamp", ec);
}

Machine Machine::create(const fs::path& root) {
  const fs::path c = root / "drive_c";
  const std::string user = kSkeletonUser;
  for (const char* sub : {"windows/system32/config", "windows/temp", "Program Files"}) make_folder(c / sub);
  make_folder(c / "users" / user / "Desktop");
  make_folder(c / "users" / user / "Application Data");
  make_folder(c / "users" / "Public");
  make_folder(root / "dosdevices");
  std::error_code ec;
  const fs::path link = root / "dosdevices" / "c:";
  if (!fs::exists(fs::symlink_status(link, ec))) {
    fs::create_directory_symlink("../drive_c", link, ec);
    if (ec) throw std::runtime_error("cannot create the drive link " + link.string() + ": " + ec.message());
  }

  const std::time_t now = std::time(nullptr);
  const std::string profile = "C:\\users\\" + user;
  std::string system = reg_header("REGISTRY\\Machine");
  system += reg_key("Software\\Microsoft\\Windows NT\\CurrentVersion",
                    {{"CSDVersion", "Service Pack 3"},
                     {"CurrentBuildNumber", "2600"},
                     {"CurrentType", "Uniprocessor Free"},
                     {"CurrentVersion", "5.1"},
                     {"ProductName", "Microsoft Windows XP"},
                     {"RegisteredOrganization", ""},
                     {"RegisteredOwner", user},
                     {"SystemRoot", "C:\\windows"}},
                    now);
  system += reg_key("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                    {{"ProfilesDirectory", "C:\\users", true}}, now);
  system += reg_key(std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + kSkeletonUserSid,
                    {{"ProfileImagePath", profile}}, now);
  system += reg_key("Software\\Microsoft\\Windows\\CurrentVersion",
                    {{"CommonFilesDir", "C:\\Program Files\\Common Files"},
                     {"ProgramFilesDir", "C:\\Program Files"}},
                    now);
  system += reg_key("System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                    {{"ComSpec", "%SystemRoot%\\system32\\cmd.exe", true},
                     {"OS", "Windows_NT"},
                     {"PATH", "%SystemRoot%\\system32;%SystemRoot%", true},
                     {"PATHEXT", ".COM;.EXE;.BAT;.CMD"},
                     {"TEMP", "%SystemRoot%\\temp", true},
                     {"TMP", "%SystemRoot%\\temp", true},
                     {"windir", "%SystemRoot%", true}},
                    now);
  std::string user_hive = reg_header(std::string("REGISTRY\\User\\") + kSkeletonUserSid);
  user_hive += reg_key("Control Panel\\International", international_values(), now);
  user_hive += reg_key("Environment", {}, now);
  user_hive += reg_key("Volatile Environment",
                       {{"APPDATA", profile + "\\Application Data"},
                        {"HOMEDRIVE", "C:"},
                        {"HOMEPATH", "\\users\\" + user},
                        {"USERNAME", user},
                        {"USERPROFILE", profile}},
                       now);
  std::string default_hive = reg_header("REGISTRY\\User\\.Default");
  default_hive += reg_key("Control Panel\\International", international_values(), now);

  Machine machine(root);
  write_new_file(machine.system_reg(), system);
  write_new_file(machine.user_reg(), user_hive);
  write_new_file(machine.userdef_reg(), default_hive);
  return machine;
}

fs::path Machine::default_install_root() {
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) return p;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".local/share/tarnix-pro/machine";
}

const Machine& Machine::current() {
  std::lock_guard lock(g_mutex);
  if (!g_current) g_current = std::make_unique<Machine>(default_root());
  return *g_current;
}

void Machine::set_current(fs::path root) {
  std::lock_guard lock(g_mutex);
  g_current = std::make_unique<Machine>(std::move(root));
}

}  // namespace platform
