#include "engine/RegistryFunctions.h"

#include "common/NQTools.h"
#include "common/tnpTools.h"
#include "engine/TarnixException.h"
#include "engine/tnpEngine_Strings.h"
#include "platform/path.h"
#include "platform/registry/wine_server.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

using platform::com::Variant;

namespace {

constexpr std::size_t kBinaryBufferSize = 513;  // indexes 0 to 512
constexpr std::size_t kBinaryReadLimit = 512;

[[noreturn]] void Fail(int Entry, const std::vector<std::string>& Args = {}) {
  throw ETarnixException::CreateFmt(tnpEngineText(Entry), Args);
}

// A write that the registry refused: while Wine's server runs on the machine that is the
// reason (it would overwrite the change), and the user learns what to do.
[[noreturn]] void FailWrite(int Entry, const std::vector<std::string>& Args) {
  std::string text = ETarnixException::CreateFmt(tnpEngineText(Entry), Args).what();
  if (platform::wine_server_running_on_machine()) text += "\r\n" + tnpEngineText(esRegWineRunning);
  throw ETarnixException(text);
}

std::string DoubleBackslashes(std::string_view Text) { return NQ_ReplaceAll(Text, "\\", "\\\\"); }

// Upper case with every run of backslashes as one and no backslash at either end, so that two
// spellings of one key compare equal.
std::string CanonicalKeyPath(std::string_view Path) {
  std::string out;
  for (char c : platform::to_upper(Path)) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// The key a path reaches after the link keys on its way: the deepest key that exists, named as the
// registry names it after following links, then the rest as written.
std::string ReachedKeyPath(const platform::RegKey& Root, std::string_view Path) {
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < Path.size();) {
    const std::size_t j = std::min(Path.find('\\', i), Path.size());
    if (j > i) parts.push_back(Path.substr(i, j - i));
    i = j + 1;
  }
  for (std::size_t n = parts.size(); n > 0; --n) {
    std::string prefix;
    for (std::size_t i = 0; i < n; ++i) prefix += (i ? "\\" : "") + std::string(parts[i]);
    platform::RegKey key;
    if (platform::reg_open_key(Root, prefix, platform::kKeyRead, key) != platform::kErrorSuccess) continue;
    std::string reached = key.path();
    for (std::size_t i = n; i < parts.size(); ++i) reached += "\\" + std::string(parts[i]);
    return reached;
  }
  return std::string(Path);
}

std::string Hex2(unsigned Byte) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", Byte & 0xFFu);
  return buf;
}

// The characters' codes in the record file's code page; empty when one has none there (the
// record buffer then writes a warning block, since the raw text cannot be recorded).
std::optional<std::string> CodePageBytes(std::string_view Text) { return platform::utf8_to_cp1252(Text); }

std::string HexCodes(std::string_view Text) {
  std::string out;
  const std::string bytes = CodePageBytes(Text).value_or(std::string());
  for (unsigned char c : bytes) out += Hex2(c) + ",";
  return out;
}

// A 64-bit integer from its text as the standard conversion reads it; raises its error.
std::int64_t TextToInt64(const std::string& Text) {
  std::string_view s = Text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() ||
      v > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull))
    throw EConvertError("'" + Text + "' is not a valid integer value");
  return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

// A multi-string value's elements: a one-dimensional array, else 65467.
std::vector<std::string> MultiStringElements(const Variant& Value, const std::string& Path) {
  const Variant& v = Value.deref();
  if (!v.is_array() || v.as_array().dimensions() != 1) Fail(esRegNotArray, {Path});
  std::vector<std::string> items;
  for (const Variant& e : v.as_array().data()) items.push_back(platform::com::to_string(e));
  return items;
}

}  // namespace

std::string tnpRegQuoteString(std::string_view Text) {
  return "\"" + NQ_ReplaceAll(DoubleBackslashes(Text), "\"", "\\\"") + "\"";
}

std::vector<std::uint8_t> tnpRegBinaryBytes(std::string_view Text, std::size_t* Pairs) {
  std::vector<std::uint8_t> bytes;
  const std::size_t pairs = Text.size() / 2;
  if (Pairs) *Pairs = pairs;
  for (std::size_t i = 0; i < pairs && i < kBinaryBufferSize; ++i)
    bytes.push_back(static_cast<std::uint8_t>(NQ_HexToInt(Text.substr(2 * i, 2)) & 0xFF));
  return bytes;
}

const TParsedRegPath& TInnerPlugin_Registry::ParseRegPath(std::string_view Path, bool AppendDefaultMarker) {
  parsed_ = TParsedRegPath{};
  // A pair of backslashes is one backslash inside a name; single ones separate.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < Path.size(); ++i) {
    if (Path[i] != '\\') {
      parts.back() += Path[i];
    } else if (i + 1 < Path.size() && Path[i + 1] == '\\') {
      parts.back() += '\\';
      ++i;
    } else {
      parts.emplace_back();
    }
  }
  if (parts.back().empty()) parts.pop_back();
  if (AppendDefaultMarker) parts.emplace_back("@");
  if (parts.size() < 3) Fail(esRegPathIncomplete, {std::string(Path)});

  const std::string root = platform::ascii_upper(parts[0]);
  if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") {
    parsed_.Root = platform::RegRoot::LocalMachine;
    parsed_.RootName = "HKEY_LOCAL_MACHINE";
  } else if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
    parsed_.Root = platform::RegRoot::CurrentUser;
    parsed_.RootName = "HKEY_CURRENT_USER";
  } else if (root == "HKCR" || root == "HKEY_CLASSES_ROOT") {
    parsed_.Root = platform::RegRoot::ClassesRoot;
    parsed_.RootName = "HKEY_CLASSES_ROOT";
  } else if (root == "HKUS" || root == "HKEY_USERS") {
    parsed_.Root = platform::RegRoot::Users;
    parsed_.RootName = "HKEY_USERS";
  } else {
    Fail(esRegBadRoot, {root});
  }

  for (std::size_t i = 1; i + 1 < parts.size(); ++i) parsed_.KeyPath += "\\" + parts[i];
  parsed_.ValueName = parts.back() == "@" ? std::string() : parts.back();
  parsed_.MountedKeyPath = parsed_.KeyPath.substr(1);

  if (values_.RegLoadMachine && parsed_.Root == platform::RegRoot::LocalMachine) {
    const std::string first = platform::ascii_upper(parts[1]);
    const char* mount = first == "SOFTWARE" ? kMountSoftware : first == "SYSTEM" ? kMountSystem : nullptr;
    if (mount) {
      parsed_.MountedKeyPath = mount;
      for (std::size_t i = 2; i + 1 < parts.size(); ++i) parsed_.MountedKeyPath += "\\" + parts[i];
      parsed_.Redirected = true;
    }
  }
  if (values_.RegLoadUser && parsed_.Root == platform::RegRoot::CurrentUser) {
    parsed_.Root = platform::RegRoot::LocalMachine;
    parsed_.MountedKeyPath = std::string(kMountUser) + parsed_.KeyPath;
    parsed_.Redirected = true;
  }

  // The suite's own settings, however the key path is spelled and under whichever root.
  const std::string base = CanonicalKeyPath(values_.RegistryBasePath);
  if (!base.empty() && CanonicalKeyPath(parsed_.KeyPath).find(base) != std::string::npos) Fail(esRegGuard);
  // An escaped backslash at the edge of a key name would leave an empty key name, which Windows
  // has no key for.
  if (parsed_.KeyPath.find("\\\\") != std::string::npos || parsed_.KeyPath.back() == '\\')
    Fail(esRegPathIncomplete, {std::string(Path)});
  return parsed_;
}

bool TInnerPlugin_Registry::OpenRegPath(Open How) {
  key_.reset();
  keyOpen_ = false;
  const platform::RegKey root(parsed_.Root);
  // A link key already in a hive can lead into the suite's own settings under any name: the guard
  // compares the key reached too, before anything is read, created or written.
  const std::string base = CanonicalKeyPath(values_.RegistryBasePath);
  auto guardReached = [&](const std::string& Reached) {
    if (!base.empty() && CanonicalKeyPath(Reached).find(base) != std::string::npos) {
      key_.reset();
      Fail(esRegGuard);
    }
  };
  platform::RegError rc;
  if (How == Open::Read) {
    rc = platform::reg_open_key(root, parsed_.MountedKeyPath, platform::kKeyRead, key_);
    if (rc == platform::kErrorSuccess) guardReached(key_.path());
  } else {
    guardReached(ReachedKeyPath(root, parsed_.MountedKeyPath));
    const std::uint32_t access = platform::kKeyQueryValue | platform::kKeySetValue |
                                 platform::kKeyCreateSubKey | platform::kKeyEnumerateSubKeys;
    rc = How == Open::WriteCreate ? platform::reg_create_key(root, parsed_.MountedKeyPath, access, key_)
                                  : platform::reg_open_key(root, parsed_.MountedKeyPath, access, key_);
    if (rc != platform::kErrorSuccess && How == Open::WriteCreate)
      FailWrite(esRegCreateFailed, {parsed_.RootName + parsed_.KeyPath});
  }
  keyOpen_ = rc == platform::kErrorSuccess;
  if (!keyOpen_) key_.reset();
  return keyOpen_;
}

void TInnerPlugin_Registry::MarkRegChanged() {
  if (parsed_.RootName == "HKEY_CURRENT_USER") values_.RegUserChanged = true;
  else if (parsed_.RootName == "HKEY_LOCAL_MACHINE") values_.RegMachineChanged = true;
}

void TInnerPlugin_Registry::AddLoadedHiveNote() {
  if (parsed_.Redirected) values_.ActionText += "\r\n" + tnpEngineText(esActLoadedHiveNote);
}

Variant TInnerPlugin_Registry::ReadValue(const std::string& Path) {
  ParseRegPath(Path, false);
  if (!OpenRegPath(Open::Read)) return {};
  platform::RegValue value;
  if (platform::reg_query_value(key_, parsed_.ValueName, value) != platform::kErrorSuccess) return {};
  switch (value.type) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
      return Variant::from_string(value.as_string());
    case platform::kRegDword: {
      if (value.data.size() > 4) Fail(esRegReadDword, {Path});
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < value.data.size(); ++i) v |= std::uint32_t(value.data[i]) << (8 * i);
      return Variant::from_string(std::to_string(v));
    }
    case platform::kRegBinary: {
      if (value.data.size() > kBinaryReadLimit) Fail(esRegReadBinary, {Path});
      std::string out;
      for (std::uint8_t b : value.data) out += Hex2(b);
      return Variant::from_string(out);
    }
    case platform::kRegMultiSz: {
      // Strings up to the last character of the data: one NUL alone is no string, two are one
      // empty string.
      const std::uint8_t* data = value.data.data();
      const std::size_t units = value.data.size() / 2;
      std::vector<Variant> items;
      std::size_t pos = 0;
      while (units > 0 && pos < units - 1) {
        std::size_t end = pos;
        while (end < units && (data[2 * end] | data[2 * end + 1]) != 0) ++end;
        items.push_back(Variant::from_string(platform::utf16le_to_utf8(data + 2 * pos, end - pos)));
        pos = end + 1;
      }
      return Variant::from_array(platform::com::SafeArray::vector(std::move(items)));
    }
    default:
      Fail(esRegTypeUnknown, {Path});
  }
}

bool TInnerPlugin_Registry::PathExists(const std::string& Path) {
  ParseRegPath(Path, true);
  return OpenRegPath(Open::Read);
}

bool TInnerPlugin_Registry::ValueExists(const std::string& Path) {
  ParseRegPath(Path, false);
  if (!OpenRegPath(Open::Read)) return false;
  platform::RegValue value;
  if (platform::reg_query_value(key_, parsed_.ValueName, value) != platform::kErrorSuccess) return false;
  if (!parsed_.ValueName.empty()) return true;
  // The default value of an untouched key reads as an empty text and counts as absent.
  const bool text = value.type == platform::kRegSz || value.type == platform::kRegExpandSz;
  return !text || !value.as_string().empty();
}

std::int32_t TInnerPlugin_Registry::ValueType(const std::string& Path) {
  ParseRegPath(Path, false);
  platform::RegValue value;
  if (!OpenRegPath(Open::Read) ||
      platform::reg_query_value(key_, parsed_.ValueName, value) != platform::kErrorSuccess)
    Fail(esRegValueTypeMissing, {Path});
  switch (value.type) {
    case platform::kRegSz: return 1;
    case platform::kRegExpandSz: return 4;
    case platform::kRegBinary: return 3;
    case platform::kRegDword: return 2;
    case platform::kRegMultiSz: return 5;
    default: Fail(esRegTypeUnknown, {Path});
  }
}

std::int32_t TInnerPlugin_Registry::EnumPaths(const std::string& Path) {
  ParseRegPath(Path, true);
  enumList_.clear();
  if (OpenRegPath(Open::Read)) (void)platform::reg_enum_key_names(key_, enumList_);
  return static_cast<std::int32_t>(enumList_.size());
}

std::int32_t TInnerPlugin_Registry::EnumValues(const std::string& Path) {
  ParseRegPath(Path, true);
  enumList_.clear();
  if (OpenRegPath(Open::Read)) (void)platform::reg_enum_value_names(key_, enumList_);
  for (auto it = enumList_.begin(); it != enumList_.end(); ++it)
    if (it->empty()) {
      enumList_.erase(it);
      break;
    }
  return static_cast<std::int32_t>(enumList_.size());
}

std::string TInnerPlugin_Registry::EnumElement(std::int32_t Index) const {
  if (Index < 1 || static_cast<std::size_t>(Index) > enumList_.size()) throw ERangeError(Index);
  return enumList_[static_cast<std::size_t>(Index) - 1];
}

void TInnerPlugin_Registry::DescribeWriteValue(const std::string& Path, const Variant& Value, std::int32_t Type) {
  ParseRegPath(Path, false);
  if (Type < 1 || Type > 5) Fail(esRegWriteTypeUnknown, {std::to_string(Type)});
  values_.RecordKey = parsed_.RootName + parsed_.KeyPath;
  values_.RecordValueName = NQ_ReplaceAll(DoubleBackslashes(parsed_.ValueName), "\"", "\\\"");
  values_.RecordKind = 0;

  std::vector<std::string> items;
  std::string shown;
  if (Type == 5) {
    items = MultiStringElements(Value, Path);
    for (const std::string& item : items) shown += item + "|";
  } else {
    shown = platform::com::to_string(Value.deref());
  }
  values_.ActionText = tnpEngineInsertParams(tnpEngineText(esActRegWrite), {Path, shown});

  std::string data;
  switch (Type) {
    case 1:
      data = tnpRegQuoteString(shown);
      break;
    case 2: {
      const std::int64_t n = TextToInt64(shown);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%08llX",
                    static_cast<unsigned long long>(n < 0 ? std::uint64_t(n) & 0xFFFFFFFFu : std::uint64_t(n)));
      data = std::string("dword:") + buf;
      break;
    }
    case 3: {
      // The bytes that are actually stored, not the script's text.
      data = "hex:";
      const auto bytes = tnpRegBinaryBytes(shown);
      for (std::size_t i = 0; i < bytes.size(); ++i) data += (i ? "," : "") + Hex2(bytes[i]);
      break;
    }
    case 4:
      data = CodePageBytes(shown) ? "hex(2):" + HexCodes(shown) + "00" : shown;
      break;
    case 5: {
      bool recordable = true;
      std::string codes;
      for (const std::string& item : items) {
        if (!CodePageBytes(item)) recordable = false;
        else codes += HexCodes(item) + "00,";
      }
      data = recordable ? "hex(7):" + codes + "00" : shown;
      break;
    }
  }
  values_.RecordData = data;
  AddLoadedHiveNote();
}

void TInnerPlugin_Registry::WriteValue(const std::string& Path, const Variant& Value, std::int32_t Type) {
  ParseRegPath(Path, false);
  OpenRegPath(Open::WriteCreate);
  if (parsed_.ValueName.empty() && Type != 1 && Type != 4) Fail(esRegDefaultType);
  if (Type < 1 || Type > 5) Fail(esRegWriteTypeUnknown, {std::to_string(Type)});
  const Variant& v = Value.deref();
  std::vector<std::string> items;
  if (Type == 5) items = MultiStringElements(v, Path);

  platform::RegValue stored;
  std::string text;
  try {
    if (Type != 5) text = platform::com::to_string(v);
  } catch (const std::exception&) {
    Fail(esRegWriteFailed, {text, Path});
  }
  switch (Type) {
    case 1:
      stored = platform::RegValue::from_string(text, platform::kRegSz);
      break;
    case 4:
      stored = platform::RegValue::from_string(text, platform::kRegExpandSz);
      break;
    case 2: {
      std::uint32_t dword = 0;
      try {
        if (platform::com::to_r8(v) <= 2147483640.0) {
          dword = static_cast<std::uint32_t>(platform::com::to_i4(v));
        } else {
          const std::int64_t n = TextToInt64(text);
          if ((static_cast<std::uint64_t>(n) >> 32) != 0) Fail(esRegWriteFailed, {text, Path});
          dword = static_cast<std::uint32_t>(n);
        }
      } catch (const ETarnixException&) {
        throw;
      } catch (const std::exception&) {
        Fail(esRegWriteFailed, {text, Path});
      }
      stored = platform::RegValue::from_dword(dword);
      break;
    }
    case 3: {
      std::size_t pairs = 0;
      const auto bytes = tnpRegBinaryBytes(text, &pairs);
      if (pairs > kBinaryBufferSize) Fail(esRegWriteParse, {text.substr(2 * kBinaryBufferSize, 2)});
      stored = platform::RegValue::from_binary(bytes);
      break;
    }
    case 5:
      stored = platform::RegValue::from_multi_string(items);
      break;
  }
  if (!keyOpen_ || platform::reg_set_value(key_, parsed_.ValueName, stored) != platform::kErrorSuccess) {
    if (Type == 5) {
      std::string joined;
      for (const std::string& item : items) joined += item + '|';
      FailWrite(esRegWriteParse, {joined});
    }
    FailWrite(esRegWriteFailed, {text, Path});
  }
  MarkRegChanged();
}

void TInnerPlugin_Registry::DescribeDeleteValue(const std::string& Path) {
  ParseRegPath(Path, false);
  values_.RecordKind = 1;
  values_.RecordKey = parsed_.RootName + parsed_.KeyPath;
  values_.RecordValueName = NQ_ReplaceAll(DoubleBackslashes(parsed_.ValueName), "\"", "\\\"");
  values_.ActionText = tnpEngineInsertParams(tnpEngineText(esActRegDeleteValue), {Path});
  AddLoadedHiveNote();
}

void TInnerPlugin_Registry::DeleteValue(const std::string& Path) {
  ParseRegPath(Path, false);
  if (!OpenRegPath(Open::Write) ||
      platform::reg_delete_value(key_, parsed_.ValueName) != platform::kErrorSuccess)
    FailWrite(esRegDeleteValueFailed, {Path});
  MarkRegChanged();
}

void TInnerPlugin_Registry::DescribeDeletePath(const std::string& Path) {
  ParseRegPath(Path, true);
  values_.RecordKey = parsed_.RootName + parsed_.KeyPath;
  values_.RecordKind = 2;
  values_.ActionText = tnpEngineInsertParams(tnpEngineText(esActRegDeletePath), {Path});
  AddLoadedHiveNote();
}

void TInnerPlugin_Registry::DeletePath(const std::string& Path) {
  ParseRegPath(Path, true);
  platform::RegKeyInfo info;
  if (!OpenRegPath(Open::Write) || platform::reg_query_info_key(key_, info) != platform::kErrorSuccess)
    Fail(esRegDeleteInfo, {Path});
  if (info.subkeys > 0 || info.values > 1) Fail(esRegDeleteNotEmpty, {Path});
  key_.reset();
  keyOpen_ = false;
  const std::string& opened = parsed_.MountedKeyPath;
  const std::size_t cut = opened.rfind('\\');
  const std::string last = cut == std::string::npos ? opened : opened.substr(cut + 1);
  platform::RegKey parent;
  const platform::RegKey root(parsed_.Root);
  bool ok;
  if (cut == std::string::npos) {
    ok = platform::reg_delete_key(root, last) == platform::kErrorSuccess;
  } else {
    ok = platform::reg_open_key(root, opened.substr(0, cut), platform::kKeyAllAccess, parent) ==
             platform::kErrorSuccess &&
         platform::reg_delete_key(parent, last) == platform::kErrorSuccess;
  }
  if (!ok) FailWrite(esRegDeletePathFailed, {Path});
  MarkRegChanged();
}

void TInnerPlugin_Registry::LoadHive(const std::string& FileName, const char* MountKey) {
  tnAquirePrivilege(sptRestore);
  tnAquirePrivilege(sptBackup);
  const auto host = platform::to_host(FileName);
  const platform::RegError rc = host ? platform::reg_load_key(platform::HKEY_LOCAL_MACHINE, MountKey, *host)
                                     : platform::last_error();
  if (rc != platform::kErrorSuccess) throw platform::Win32Error(rc, tnGetErrorString(rc));
}

bool TInnerPlugin_Registry::UnloadHive(const char* MountKey) {
  {
    platform::RegKey probe;
    if (platform::reg_open_key(platform::HKEY_LOCAL_MACHINE, MountKey,
                               platform::kKeyEnumerateSubKeys | platform::kKeyQueryValue, probe) !=
        platform::kErrorSuccess)
      return false;
  }
  tnAquirePrivilege(sptRestore);
  tnAquirePrivilege(sptBackup);
  const platform::RegError rc = platform::reg_unload_key(platform::HKEY_LOCAL_MACHINE, MountKey);
  if (rc != platform::kErrorSuccess) throw platform::Win32Error(rc, tnGetErrorString(rc));
  return true;
}

void TInnerPlugin_Registry::LoadUserHive(const std::string& FileName) {
  LoadHive(FileName, kMountUser);
  values_.RegLoadUser = true;
  values_.Logfile->AddStartRegLoadUser(FileName);
}

bool TInnerPlugin_Registry::UnloadUserHive() {
  key_.reset();
  keyOpen_ = false;
  const bool unloaded = UnloadHive(kMountUser);
  values_.RegLoadUser = false;
  if (unloaded) values_.Logfile->AddStopRegLoadUser();
  return unloaded;
}

void TInnerPlugin_Registry::LoadMachineHives(const std::string& SoftwareFileName,
                                             const std::string& SystemFileName) {
  LoadHive(SoftwareFileName, kMountSoftware);
  LoadHive(SystemFileName, kMountSystem);
  values_.RegLoadMachine = true;
  values_.Logfile->AddStartRegLoadMachine(SoftwareFileName, SystemFileName);
}

bool TInnerPlugin_Registry::UnloadMachineHives() {
  key_.reset();
  keyOpen_ = false;
  const bool software = UnloadHive(kMountSoftware);
  const bool system = UnloadHive(kMountSystem);
  values_.RegLoadMachine = false;
  if (software || system) values_.Logfile->AddStopRegLoadMachine();
  return software || system;
}
