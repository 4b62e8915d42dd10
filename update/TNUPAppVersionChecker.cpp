#include "update/TNUPAppVersionChecker.h"

#include <charconv>
#include <optional>

#include "common/tnpTools.h"

namespace {

std::optional<std::int64_t> to_int64(std::string_view text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

void TTNUPAppVersionChecker::ProcessCommandItems(bool trusted, TTNUPList& list) {
  Log("Checking list...");
  if (trusted) Log("Current file is from a trusted site");
  for (int i = list.Count(); i >= 1; --i) {
    auto& item = list.Item(i);
    if (item.FileName == "trp:appver") {
      if (trusted) {
        Log("Found trp:appver command");
        const std::string version = tnpGetSystemCfgProp(scpSystemVersion);
        Log("TNP Version Number: " + version);
        std::string digits;
        for (char c : version)
          if (c >= '0' && c <= '9') digits += c;
        Log("Current Local Version:  " + digits);
        Log("Current Remote Version: " + item.RemoteVersion);
        const auto local = to_int64(digits), remote = to_int64(item.RemoteVersion);
        if (local && remote && *remote > *local) {
          Log("Remote version is newer than local version!");
          new_version_url_ = item.URL;
        }
      } else {
        Log("Removing trp:appver item from unsecure site. URL was: " + item.URL);
      }
      list.Delete(i);
    } else if (item.FileName == "trp:redirect") {
      if (trusted) {
        redirect_url_ = item.URL;
        Log("Found trp:redirect command");
        Log(item.URL.empty() ? std::string("URL is empty, ignoring") : "URL is: " + item.URL);
      } else {
        Log("Removing trp:redirect item from unsecure site. URL was: " + item.URL);
      }
      list.Delete(i);
    }
  }
  Log("Job done");
}
