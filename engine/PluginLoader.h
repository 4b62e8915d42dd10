// Reads and checks the header of a plugin file.
#pragma once

#include "engine/NQPlugin.h"
#include "typelib/tnpEngine.h"

#include <array>
#include <string>
#include <string_view>

class TPluginLoader {
 public:
  // Each list keeps one spare entry behind its last used one (6, 21) that is never filled.
  using List6 = std::array<std::string, 6>;
  using List21 = std::array<std::string, 21>;

  std::string File;  // the identification line
  int Type = tnpEngine::ptypeEditAll;
  int Count = 0;
  std::string Name;
  List6 UIPath;
  std::string Warning;
  std::string OSVersion;
  std::string Version;
  std::string Language;
  std::string Author;
  std::string Copyright;
  std::string ContactURL;
  bool AdminRights = true;
  List21 Description;
  List21 Comment;
  List6 ElementText;
  List6 Data;
  bool LoadOnlyTypeInfo = false;

  TPluginLoader();

  // Every field to its value before any load; LoadOnlyTypeInfo false.
  void ResetDefaults();
  // Reads and checks the file; raises ETarnixException with the plugin file ending on failure,
  // keeping the values read before the failing check.
  void LoadPluginFile(std::string_view FullFileName);

  [[nodiscard]] std::string GetUIPath(int Index) const;       // 1..6
  [[nodiscard]] std::string GetElementText(int Index) const;  // 1..6
  [[nodiscard]] std::string GetData(int Index) const;         // 1..6
  [[nodiscard]] std::string GetComment(int Index) const;      // 1..21
  [[nodiscard]] std::string GetDescription(int Index) const;  // 1..21
  [[nodiscard]] std::string GetBodyLine(int N) const { return reader_.GetBodyLine(N); }
  [[nodiscard]] const std::string& GetCode() const { return reader_.Code; }
  [[nodiscard]] int GetBodyStart() const { return reader_.BodyStart; }

  // One leading and one trailing "\" removed.
  [[nodiscard]] static std::string StripBackslashes(std::string_view Text);

  // The four identification lines that plugin files may carry.
  [[nodiscard]] static bool IsPluginIdentification(std::string_view Line);

 private:
  void ReadAndCheck(std::string_view FullFileName);

  TNQPlugin reader_;
};
