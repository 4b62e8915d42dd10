#include "platform/com/library_path.h"

#include "platform/text.h"

#include <cctype>
#include <vector>

namespace platform::com {
namespace {

namespace fs = std::filesystem;

struct Drive {
  char letter;
  fs::path folder;  // canonical
};

// The machine's drives: dosdevices/<x>: links, and drive_c for C: when there is no link.
std::vector<Drive> drives_of(const Machine& machine) {
  std::vector<Drive> out;
  std::error_code ec;
  bool have_c = false;
  for (char l = 'a'; l <= 'z'; ++l) {
    const fs::path link = machine.root() / "dosdevices" / (std::string(1, l) + ":");
    if (!fs::exists(link, ec)) continue;
    const fs::path target = fs::canonical(link, ec);
    if (ec || !fs::is_directory(target, ec)) continue;
    out.push_back({char(l - 'a' + 'A'), target});
    have_c = have_c || l == 'c';
  }
  if (!have_c) {
    const fs::path c = fs::canonical(machine.root() / "drive_c", ec);
    if (!ec) out.push_back({'C', c});
  }
  return out;
}

// `p` below (or equal to) `folder`, both canonical: the relative part.
std::optional<fs::path> below(const fs::path& p, const fs::path& folder) {
  auto pi = p.begin();
  for (auto fi = folder.begin(); fi != folder.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return std::nullopt;
  }
  fs::path rel;
  for (; pi != p.end(); ++pi) rel /= *pi;
  return rel;
}

// The drive holding a canonical path; the deepest one when drives nest.
const Drive* drive_holding(const std::vector<Drive>& drives, const fs::path& p, fs::path* rel) {
  const Drive* best = nullptr;
  for (const Drive& d : drives) {
    auto r = below(p, d.folder);
    if (r && (!best || d.folder.native().size() > best->folder.native().size())) {
      best = &d;
      *rel = *r;
    }
  }
  return best;
}

}  // namespace

std::optional<std::string> library_windows_path(const Machine& machine, const fs::path& host) {
  std::error_code ec;
  const fs::path p = fs::canonical(host, ec);
  if (ec) return std::nullopt;
  const auto drives = drives_of(machine);
  fs::path rel;
  const Drive* d = drive_holding(drives, p, &rel);
  if (!d) return std::nullopt;
  std::string out = std::string(1, d->letter) + ":";
  for (const auto& part : rel) out += "\\" + part.string();
  if (rel.empty()) out += "\\";
  return out;
}

std::optional<fs::path> library_host_path(const Machine& machine, std::string_view windows) {
  if (windows.size() < 3 || windows[1] != ':' || (windows[2] != '\\' && windows[2] != '/')) return std::nullopt;
  const char letter = char(std::toupper(static_cast<unsigned char>(windows[0])));
  const auto drives = drives_of(machine);
  const Drive* drive = nullptr;
  for (const Drive& d : drives)
    if (d.letter == letter) drive = &d;
  if (!drive) return std::nullopt;
  fs::path p = drive->folder;
  std::error_code ec;
  std::string_view rest = windows.substr(3);
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    fs::path next = p / std::string(part);
    if (!fs::exists(next, ec)) {
      bool found = false;
      for (const auto& e : fs::directory_iterator(p, ec)) {
        if (platform::iequals(e.path().filename().string(), part)) {
          next = e.path();
          found = true;
          break;
        }
      }
      if (!found) return std::nullopt;
    }
    p = next;
  }
  // Links may point anywhere on the host; the file must stay on one of the machine's drives.
  const fs::path real = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  fs::path rel;
  if (!drive_holding(drives, real, &rel)) return std::nullopt;
  return real;
}

}  // namespace platform::com
