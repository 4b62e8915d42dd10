#include "settings/NQRegSetUnit.h"

#include "platform/error.h"

#include <stdexcept>
#include <utility>

namespace {

constexpr const char* kDefaultCompany = "Velmora Systems";
constexpr const char* kDefaultVersion = "CurrentVersion";

std::string root_name(platform::RegRoot root) {
  return root == platform::HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace

NQRegSet::NQRegSet(std::string company, std::string product, std::string version, std::string section)
    : company_(std::move(company)), product_(std::move(product)), version_(std::move(version)),
      section_(std::move(section)) {
  open(true);
}

NQRegSet::NQRegSet(ReadOnly, platform::RegRoot root, std::string company, std::string product, std::string version,
                   std::string section)
    : company_(std::move(company)), product_(std::move(product)), version_(std::move(version)),
      section_(std::move(section)), root_(root) {
  open(false);
}

std::string NQRegSet::GetKeyPath() const {
  std::string path = "Software\\";
  path += company_.empty() ? kDefaultCompany : company_;
  path += "\\" + product_ + "\\";
  path += version_.empty() ? kDefaultVersion : version_;
  if (!section_.empty()) path += "\\" + section_;
  return path;
}

void NQRegSet::open(bool create) {
  key_.reset();
  const std::string path = GetKeyPath();
  open_error_ = create ? platform::reg_create_key(root_, path, platform::kKeyAllAccess, key_)
                       : platform::reg_open_key(root_, path, platform::kKeyQueryValue, key_);
  if (open_error_ != platform::kErrorSuccess) key_.reset();
}

void NQRegSet::SwitchRootKey() {
  root_ = root_ == platform::HKEY_CURRENT_USER ? platform::HKEY_LOCAL_MACHINE : platform::HKEY_CURRENT_USER;
  open(true);
}

std::optional<platform::RegValue> NQRegSet::ReadRaw(std::string_view name) const {
  if (!key_) return std::nullopt;
  platform::RegValue value;
  if (platform::reg_query_value(key_, name, value) != platform::kErrorSuccess) return std::nullopt;
  return value;
}

std::string NQRegSet::ReadString(std::string_view name, std::string_view default_value) const {
  const auto value = ReadRaw(name);
  // Text is what the registry class reads as a string: REG_SZ and REG_EXPAND_SZ.
  if (!value || (value->type != platform::kRegSz && value->type != platform::kRegExpandSz))
    return std::string(default_value);
  return value->as_string();
}

std::int32_t NQRegSet::ReadInteger(std::string_view name, std::int32_t default_value) const {
  const auto value = ReadRaw(name);
  if (!value || value->type != platform::kRegDword) return default_value;
  const auto dword = value->as_dword();
  return dword ? static_cast<std::int32_t>(*dword) : default_value;
}

bool NQRegSet::ReadBool(std::string_view name, bool default_value) const {
  return ReadInteger(name, default_value ? 1 : 0) == 1;
}

std::string NQRegSet::failure(std::string_view what, platform::RegError rc) const {
  std::string text = std::string(what) + " (" + root_name(root_) + "\\" + GetKeyPath() + "): " +
                     platform::error_string(rc);
  const std::string& detail = platform::reg_error_detail();
  if (!detail.empty()) text += " " + detail;
  return text;
}

void NQRegSet::write(std::string_view name, const platform::RegValue& value) {
  const std::string what = "Failed to set data for '" + std::string(name) + "'";
  if (!key_) throw platform::Win32Error(open_error_, failure(what, open_error_));
  const platform::RegError rc = platform::reg_set_value(key_, name, value);
  if (rc != platform::kErrorSuccess) throw platform::Win32Error(rc, failure(what, rc));
}

void NQRegSet::WriteString(std::string_view name, std::string_view text) {
  write(name, platform::RegValue::from_string(text));
}

void NQRegSet::WriteInteger(std::string_view name, std::int32_t value) {
  write(name, platform::RegValue::from_dword(static_cast<std::uint32_t>(value)));
}

void NQRegSet::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void NQRegSet::WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
  write(name, platform::RegValue::from_binary(bytes));
}

bool NQRegSet::ValueExists(std::string_view name) const { return ReadRaw(name).has_value(); }

void NQRegSet::DeleteValue(std::string_view name) {
  const std::string what = "Failed to delete '" + std::string(name) + "'";
  if (!key_) throw platform::Win32Error(open_error_, failure(what, open_error_));
  const platform::RegError rc = platform::reg_delete_value(key_, name);
  if (rc != platform::kErrorSuccess && rc != platform::kErrorFileNotFound)
    throw platform::Win32Error(rc, failure(what, rc));
}
