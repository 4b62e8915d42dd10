// The registry: a Win32-shaped API over the machine's hive files.
//
// HKEY_LOCAL_MACHINE is system.reg, HKEY_CURRENT_USER user.reg, HKEY_USERS\.Default userdef.reg
// (all in Wine's text format); HKEY_USERS\<the user's SID> is HKEY_CURRENT_USER again,
// HKEY_CLASSES_ROOT is HKLM\Software\Classes and HKEY_CURRENT_CONFIG
// HKLM\System\CurrentControlSet\Hardware Profiles\Current. Hives loaded with reg_load_key mount
// under HKEY_LOCAL_MACHINE. Every call returns a Win32 error code (kErrorSuccess when it worked);
// reg_error_detail() then says, for this thread, what exactly was wrong and where.
//
// Several processes may use one machine at once: every write takes the hive's lock (".<file>.lock"
// beside it), re-reads the file when another process changed it, and replaces it atomically
// (temporary file, fsync, rename); reads pick up a changed file. While Wine's own server runs on
// the machine, writes to the machine's hives fail with kErrorSharingViolation. The table of loaded
// hives is the machine's ".tnp-hive-mounts".
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Win32 error codes (platform/error.h); every registry call returns one.
using RegError = std::uint32_t;

// Value types (the number is kept for any other type too).
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Access rights of a key handle.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kKeyNotify = 0x0010;
inline constexpr std::uint32_t kKeyCreateLink = 0x0020;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;  // accepted and ignored: no 32-bit view
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;
inline constexpr std::uint32_t kRegDeleteRight = 0x10000;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Windows limits on names.
inline constexpr std::size_t kMaxKeyNameLength = 255;      // characters (UTF-16 units)
inline constexpr std::size_t kMaxValueNameLength = 16383;  // characters (UTF-16 units)

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

namespace registry_detail {
struct KeyState;
}

// An open key: a predefined root or a key opened by reg_open_key / reg_create_key. Move-only;
// the key is closed when the handle is destroyed or reset.
class RegKey {
 public:
  RegKey() = default;
  RegKey(RegRoot root);  // NOLINT: the predefined roots convert, as HKEY_LOCAL_MACHINE does
  RegKey(RegKey&&) noexcept;
  RegKey& operator=(RegKey&&) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey();

  [[nodiscard]] bool is_open() const { return state_ != nullptr; }
  explicit operator bool() const { return is_open(); }
  void reset();
  // The key's full name, such as "HKEY_LOCAL_MACHINE\Software\Classes" (after links).
  [[nodiscard]] std::string path() const;

  // Internal.
  explicit RegKey(std::shared_ptr<registry_detail::KeyState> state);
  [[nodiscard]] const std::shared_ptr<registry_detail::KeyState>& state() const { return state_; }

 private:
  std::shared_ptr<registry_detail::KeyState> state_;
};

inline const RegRoot HKEY_CLASSES_ROOT = RegRoot::ClassesRoot;
inline const RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline const RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;
inline const RegRoot HKEY_USERS = RegRoot::Users;
inline const RegRoot HKEY_CURRENT_CONFIG = RegRoot::CurrentConfig;

// A value as the registry keeps it: its type number and raw bytes. Strings are UTF-16LE with their
// terminating NUL, as Windows stores them.
struct RegValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;

  [[nodiscard]] static RegValue from_string(std::string_view utf8, std::uint32_t type = kRegSz);
  [[nodiscard]] static RegValue from_dword(std::uint32_t v);
  [[nodiscard]] static RegValue from_qword(std::uint64_t v);
  [[nodiscard]] static RegValue from_multi_string(const std::vector<std::string>& items);
  [[nodiscard]] static RegValue from_binary(std::span<const std::uint8_t> bytes,
                                            std::uint32_t type = kRegBinary);

  // The data read as UTF-16 text up to the first NUL (any type; an odd last byte is ignored).
  [[nodiscard]] std::string as_string() const;
  // REG_DWORD (or any 4 bytes); empty when the data is not 4 bytes long.
  [[nodiscard]] std::optional<std::uint32_t> as_dword() const;
  [[nodiscard]] std::optional<std::uint64_t> as_qword() const;
  // The NUL-separated strings up to the closing empty one.
  [[nodiscard]] std::vector<std::string> as_multi_string() const;

  bool operator==(const RegValue&) const = default;
};

// Details of the last failed call on this thread ("system.reg line 12: bad hex data").
[[nodiscard]] const std::string& reg_error_detail();

[[nodiscard]] RegError reg_open_key(const RegKey& parent, std::string_view subkey,
                                    std::uint32_t access, RegKey& result);
// Opens the key, creating it and its missing parents. `created` tells whether it was new.
[[nodiscard]] RegError reg_create_key(const RegKey& parent, std::string_view subkey,
                                      std::uint32_t access, RegKey& result, bool* created = nullptr);

// An empty name is the default value.
[[nodiscard]] RegError reg_query_value(const RegKey& key, std::string_view name, RegValue& value);
[[nodiscard]] RegError reg_set_value(const RegKey& key, std::string_view name, const RegValue& value);
[[nodiscard]] RegError reg_set_value(const RegKey& key, std::string_view name, std::uint32_t type,
                                     std::span<const std::uint8_t> data);
[[nodiscard]] RegError reg_delete_value(const RegKey& key, std::string_view name);
// Deletes `subkey` of `parent`; fails with kErrorAccessDenied while it has subkeys.
[[nodiscard]] RegError reg_delete_key(const RegKey& parent, std::string_view subkey);

// Subkeys come sorted by upper-cased name, values in the order they were created.
[[nodiscard]] RegError reg_enum_key(const RegKey& key, std::uint32_t index, std::string& name);
[[nodiscard]] RegError reg_enum_value(const RegKey& key, std::uint32_t index, std::string& name,
                                      RegValue* value = nullptr);
// All names at once (one look at the hive instead of one per index).
[[nodiscard]] RegError reg_enum_key_names(const RegKey& key, std::vector<std::string>& names);
[[nodiscard]] RegError reg_enum_value_names(const RegKey& key, std::vector<std::string>& names);

struct RegKeyInfo {
  std::uint32_t subkeys = 0;
  std::uint32_t max_subkey_length = 0;  // UTF-16 units
  std::uint32_t values = 0;
  std::uint32_t max_value_name_length = 0;
  std::uint32_t max_value_data_length = 0;  // bytes
  std::uint64_t last_write_time = 0;       // FILETIME (100 ns since 1601)
};
[[nodiscard]] RegError reg_query_info_key(const RegKey& key, RegKeyInfo& info);

// Writes are on disk when they return (outside a write batch); flush only checks the handle.
[[nodiscard]] RegError reg_flush(const RegKey& key);

// Loads a hive file (Windows "regf" or Wine text) as HKEY_LOCAL_MACHINE\<name>. Needs the restore
// and backup privileges. The mount stays in the machine until reg_unload_key, for every process.
[[nodiscard]] RegError reg_load_key(const RegKey& parent, std::string_view name,
                                    const std::filesystem::path& file);
[[nodiscard]] RegError reg_unload_key(const RegKey& parent, std::string_view name);

// Hives loaded on the current machine: mount name and host file.
struct RegMount {
  std::string name;
  std::filesystem::path file;
};
[[nodiscard]] std::vector<RegMount> reg_mounts();

// A write batch of the process: while one is open, each hive is written once, when the outermost
// batch ends, with every change made meanwhile (by any thread). Reads see the changes at once,
// other processes when the batch ends; a crash before then leaves the files as they were. No lock
// is held meanwhile: if another process wrote a hive, the changes apply again to what it wrote.
// Changes that change nothing write nothing, in a batch or not.
class RegWriteBatch {
 public:
  RegWriteBatch();
  RegWriteBatch(const RegWriteBatch&) = delete;
  RegWriteBatch& operator=(const RegWriteBatch&) = delete;
  // Commits when commit() was not called; a failure then goes to the debug output.
  ~RegWriteBatch();
  // Saves the changed hives (the outermost batch only). The first failure is the result and
  // reg_error_detail() says why; the other hives are saved all the same.
  [[nodiscard]] RegError commit();

 private:
  bool open_ = true;
};

// Saves what the open write batch changed so far, for another process that must see it now (a
// program started, a change broadcast); the batch stays open. Success outside a batch; a failure
// is also the result of the batch's commit().
[[nodiscard]] RegError reg_save_batch();

// Forgets every cached hive of this process (tests that swap machines or rewrite files by hand).
void reg_reset_cache();

}  // namespace platform
