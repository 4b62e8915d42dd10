// NQRegSet: a typed accessor of one key "Software\<company>\<product>\<version>[\<section>]",
// whose reads never fail (they give their default) and whose writes raise the registry's error.
#pragma once

#include "platform/registry/registry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class NQRegSet {
 public:
  // Opens the key under HKEY_CURRENT_USER for full access, creating it when it is missing. A key
  // that cannot be opened is not reported here: reads then give their defaults and writes raise.
  NQRegSet(std::string company, std::string product, std::string version, std::string section);

  // Opens the key under `root` for reading only and creates nothing (a key that is missing
  // there reads as all defaults).
  struct ReadOnly {};
  NQRegSet(ReadOnly, platform::RegRoot root, std::string company, std::string product, std::string version,
           std::string section);

  [[nodiscard]] std::string GetKeyPath() const;
  // HKEY_CURRENT_USER becomes HKEY_LOCAL_MACHINE and back; the same path is opened (created when
  // missing) under the new root.
  void SwitchRootKey();
  [[nodiscard]] platform::RegRoot RootKey() const { return root_; }

  [[nodiscard]] std::string ReadString(std::string_view name, std::string_view default_value) const;
  [[nodiscard]] std::int32_t ReadInteger(std::string_view name, std::int32_t default_value) const;
  // Only a stored 1 reads as true.
  [[nodiscard]] bool ReadBool(std::string_view name, bool default_value) const;
  // The value as stored (type and bytes); empty when it is missing or cannot be read.
  [[nodiscard]] std::optional<platform::RegValue> ReadRaw(std::string_view name) const;

  void WriteString(std::string_view name, std::string_view text);
  void WriteInteger(std::string_view name, std::int32_t value);
  void WriteBool(std::string_view name, bool value);
  void WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes);

  [[nodiscard]] bool ValueExists(std::string_view name) const;
  void DeleteValue(std::string_view name);

 private:
  void open(bool create);
  void write(std::string_view name, const platform::RegValue& value);
  [[nodiscard]] std::string failure(std::string_view what, platform::RegError rc) const;

  std::string company_, product_, version_, section_;
  platform::RegRoot root_ = platform::HKEY_CURRENT_USER;
  platform::RegKey key_;
  platform::RegError open_error_ = platform::kErrorSuccess;
};
