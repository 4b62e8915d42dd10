#include "common/TarnixOSVersion.h"

#include "platform/system.h"

#include <stdexcept>

namespace {

TWindowsVersionInfo machine_version() {
  const std::optional<platform::OsVersion> v = platform::windows_version();
  if (!v) {
    throw std::runtime_error(
        "Call to Windows API function GetVersionEx() failed, so the running OS could not be determined - unable to "
        "continue!");
  }
  TWindowsVersionInfo info;
  switch (v->platform) {
    case platform::OsPlatform::Windows9x: info.platform = TWindowsVersionInfo::Platform::Win9x; break;
    case platform::OsPlatform::WindowsNt: info.platform = TWindowsVersionInfo::Platform::NT; break;
    default: info.platform = TWindowsVersionInfo::Platform::Other; break;
  }
  info.major = static_cast<int>(v->major);
  info.minor = static_cast<int>(v->minor);
  info.server = v->server;
  return info;
}

}  // namespace

TTarnixOSVersion::TTarnixOSVersion() : running_os_(RunningOSFromVersion(machine_version())) {}

TTarnixOSVersion::TTarnixOSVersion(const TWindowsVersionInfo& version)
    : running_os_(RunningOSFromVersion(version)) {}

int TTarnixOSVersion::RunningOSFromVersion(const TWindowsVersionInfo& v) {
  switch (v.platform) {
    case TWindowsVersionInfo::Platform::Win9x:
      if (v.minor == 0) return 1;
      if (v.minor == 90) return 5;
      return 3;
    case TWindowsVersionInfo::Platform::NT:
      if (v.major < 5) return 2;
      if (v.major > 5) return v.server ? 7 : 6;
      if (v.minor == 0) return 4;
      if (v.minor == 1) return 6;
      return 7;
    case TWindowsVersionInfo::Platform::Other:
      break;
  }
  throw std::runtime_error("Not supported (unknown) OS Version detected - unable to continue!");
}

std::string TTarnixOSVersion::GetOSVersionString() const {
  bool any = false;
  for (bool f : flags_) any = any || f;
  if (!any) return {};
  std::string s;
  for (bool f : flags_) s += f ? '1' : '0';
  return s;
}

void TTarnixOSVersion::SetOSVersionString(std::string_view text) {
  if (text.empty()) {
    Reset();
    return;
  }
  for (std::size_t i = 0; i < flags_.size() && i < text.size(); ++i) {
    if (text[i] == '1') flags_[i] = true;
  }
}

bool TTarnixOSVersion::OSVersionCompatibleWithRunningOS(std::string_view text) const {
  if (text.empty()) return true;
  const std::size_t pos = static_cast<std::size_t>(running_os_);
  return pos >= 1 && pos <= text.size() && text[pos - 1] == '1';
}
