// TFileLoader: installs a plugin or wizard file into the folder the options name, asking before
// it replaces an installed copy, and tells the running programs.
#pragma once

#include <string>
#include <vector>

class TFileLoader {
 public:
  // Reports every outcome in a box; nothing is copied after a failure.
  void InstallItemFile(const std::string& path);
  // Fills the fields from the file's header (throws on an unreadable or invalid file).
  void ReadItemInfo(const std::string& path);

  bool IsPlugin = false;
  std::string FileName;
  std::string DisplayName;
  std::string ItemVersion;
};

// The item file's path from the command line: the arguments joined by blanks, trimmed; a host
// path becomes its Windows form.
[[nodiscard]] std::string ItemPathFromArguments(const std::vector<std::string>& arguments);
