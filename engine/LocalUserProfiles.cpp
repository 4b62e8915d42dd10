#include "engine/LocalUserProfiles.h"

#include "platform/registry/registry.h"
#include "platform/system.h"
#include "platform/text.h"

#include <vector>

namespace {

constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The text after the last "\" or ":".
std::string LastElement(const std::string& Folder) {
  const std::size_t cut = Folder.find_last_of("\\:");
  return cut == std::string::npos ? Folder : Folder.substr(cut + 1);
}

}  // namespace

TLocalUserProfiles::TLocalUserProfiles() {
  platform::RegKey list;
  std::vector<std::string> names;
  if (platform::reg_open_key(platform::HKEY_LOCAL_MACHINE, kProfileList, platform::kKeyRead, list) ==
      platform::kErrorSuccess) {
    if (platform::reg_enum_key_names(list, names) != platform::kErrorSuccess) names.clear();
  }
  const platform::Environment environment = platform::environment();
  for (const std::string& name : names) {
    // The built-in accounts (S-1-5-18 and the like) are no users' profiles.
    if (platform::char_count(name) <= 9) continue;
    platform::RegKey profile;
    if (platform::reg_open_key(list, name, platform::kKeyRead, profile) != platform::kErrorSuccess) continue;
    platform::RegValue value;
    std::string folder;
    if (platform::reg_query_value(profile, "ProfileImagePath", value) == platform::kErrorSuccess &&
        (value.type == platform::kRegSz || value.type == platform::kRegExpandSz))
      folder = platform::expand_environment(value.as_string(), environment);
    std::string hive = folder;
    if (hive.empty() || hive.back() != '\\') hive += '\\';
    hive += "NTUser.DAT";
    const int row = list_.AddItem();
    list_.SetItemValue(row, 0, name);
    list_.SetItemValue(row, 1, LastElement(folder));
    list_.SetItemValue(row, 2, hive);
  }
}
