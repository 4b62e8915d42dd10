// The registry helper of the script object: the path grammar of plugin scripts, redirection into
// loaded hives, the guard of the suite's own settings, the registry members of "nqset" with
// their action texts and record entries, and loading and unloading the hives.
#pragma once

#include "engine/CommonPluginValues.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Mount keys under HKEY_LOCAL_MACHINE.
inline constexpr const char* kMountUser = "TNP-LoadReg-User";
inline constexpr const char* kMountSoftware = "TNP-LoadReg-Soft";
inline constexpr const char* kMountSystem = "TNP-LoadReg-Syst";

// A registry path as a script writes it, taken apart.
struct TParsedRegPath {
  platform::RegRoot Root = platform::RegRoot::CurrentUser;  // the handle actually opened
  std::string RootName = "HKEY_CURRENT_USER";               // the long name the script meant
  std::string KeyPath;         // "\part\part" below the root
  std::string MountedKeyPath;  // what is opened below Root
  std::string ValueName;       // empty: the default value
  bool Redirected = false;     // the path points into a loaded hive
};

class TInnerPlugin_Registry {
 public:
  explicit TInnerPlugin_Registry(TCommonPluginValues& Values) : values_(Values) {}

  // Splits, resolves the root, redirects and guards; raises the path errors. With the flag the
  // default marker is appended (calls that name a key alone).
  const TParsedRegPath& ParseRegPath(std::string_view Path, bool AppendDefaultMarker);
  [[nodiscard]] const TParsedRegPath& Parsed() const { return parsed_; }

  [[nodiscard]] platform::com::Variant ReadValue(const std::string& Path);
  [[nodiscard]] bool PathExists(const std::string& Path);
  [[nodiscard]] bool ValueExists(const std::string& Path);
  [[nodiscard]] std::int32_t ValueType(const std::string& Path);
  [[nodiscard]] std::int32_t EnumPaths(const std::string& Path);
  [[nodiscard]] std::int32_t EnumValues(const std::string& Path);
  [[nodiscard]] std::string EnumElement(std::int32_t Index) const;

  void DescribeWriteValue(const std::string& Path, const platform::com::Variant& Value, std::int32_t Type);
  void WriteValue(const std::string& Path, const platform::com::Variant& Value, std::int32_t Type);
  void DescribeDeleteValue(const std::string& Path);
  void DeleteValue(const std::string& Path);
  void DescribeDeletePath(const std::string& Path);
  void DeletePath(const std::string& Path);

  // Hive files are Windows paths of the machine.
  void LoadUserHive(const std::string& FileName);
  [[nodiscard]] bool UnloadUserHive();
  void LoadMachineHives(const std::string& SoftwareFileName, const std::string& SystemFileName);
  [[nodiscard]] bool UnloadMachineHives();

 private:
  enum class Open { Read, Write, WriteCreate };
  bool OpenRegPath(Open How);
  void MarkRegChanged();
  void AddLoadedHiveNote();
  static void LoadHive(const std::string& FileName, const char* MountKey);
  static bool UnloadHive(const char* MountKey);

  TCommonPluginValues& values_;
  platform::RegKey key_;
  bool keyOpen_ = false;
  TParsedRegPath parsed_;
  std::vector<std::string> enumList_;
};

// The text a value has in a record line ("dword:0000002A", "hex(2):41,00" ...) and the bytes
// binary text stores; exposed for the tests of the record forms.
[[nodiscard]] std::string tnpRegQuoteString(std::string_view Text);
[[nodiscard]] std::vector<std::uint8_t> tnpRegBinaryBytes(std::string_view Text, std::size_t* Pairs = nullptr);
