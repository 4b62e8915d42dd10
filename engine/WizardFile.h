// The values of one wizard file and their reading and checking (the wizard object's Load and
// Reset).
#pragma once

#include "engine/NQPlugin.h"

#include <array>
#include <string>
#include <string_view>

class TWizardFile {
 public:
  std::string FileName;  // exactly the name handed to Load
  std::string UIPath;
  std::string Name;
  std::string Version;
  int Count = 0;  // steps: the leading non-empty PLUGIN entries
  std::string Author;
  std::string Copyright;
  std::string ContactURL;
  std::array<std::string, 20> Welcome;
  std::array<std::string, 20> Comment;
  std::array<std::string, 30> Plugin;

  TWizardFile();

  void Reset();
  // Reads the wizard file Path; a bare name that does not exist as given is looked for in
  // WizardDir (which ends with a backslash). Raises ETarnixException with the wizard file ending.
  void Load(std::string_view Path, std::string_view WizardDir);

  [[nodiscard]] std::string GetWelcome(int Index) const;  // 1..20
  [[nodiscard]] std::string GetComment(int Index) const;  // 1..20
  [[nodiscard]] std::string GetPlugin(int Index) const;   // 1..30

 private:
  void ReadAndCheck(std::string_view Path, std::string_view WizardDir);

  TNQPlugin reader_;
};
