// One hive file on disk and its in-memory tree: reading (again when another process changed the
// file), and changes made under the file's lock and saved atomically (temporary file, fsync,
// rename). Wine text hives and Windows "regf" hives (through hivex) behave alike.
#pragma once

#include "platform/registry/hive_tree.h"
#include "platform/registry/registry.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::registry_detail {

enum class HiveFormat { WineText, Regf };

// One change, applied to the tree and, for regf hives, to the file through hivex.
struct Change {
  enum class Kind { SetValue, DeleteValue, CreateKey, DeleteKey };
  Kind kind = Kind::SetValue;
  std::vector<std::string> path;  // key below the hive root; CreateKey creates what is missing
  std::string name;               // value name
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// What identifies one version of a file: a rename or a rewrite changes it.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtime_ns = 0;
  long long ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// Holds the exclusive lock of a file that writers replace by rename (".<name>.lock" beside it).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  // Errno on failure.
  [[nodiscard]] int lock(const std::filesystem::path& file);
  void unlock();

 private:
  int fd_ = -1;
};

// Writes `bytes` to `file` atomically: a temporary file beside it, fsync, rename, fsync of the folder.
// Errno on failure; the old file is then untouched.
[[nodiscard]] int replace_file(const std::filesystem::path& file, std::string_view bytes);

class Hive {
 public:
  // `machine_hive`: one of the machine's own files (a running Wine server blocks writes; a
  // missing file is an empty hive). `relative_to`: header for a file we create.
  Hive(std::filesystem::path file, HiveFormat format, bool machine_hive, std::string relative_to);

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }
  [[nodiscard]] HiveFormat format() const { return format_; }
  [[nodiscard]] bool machine_hive() const { return machine_hive_; }

  // Makes the tree current with the file. On failure the detail says what was wrong.
  [[nodiscard]] RegError refresh();
  // The tree as of the last refresh (never null after a successful one).
  [[nodiscard]] Key* root() { return root_; }
  [[nodiscard]] const std::string& relative_to() const;

  // Locks the file, refreshes, applies the change and saves.
  [[nodiscard]] RegError apply(const Change& change);

  // Set when the hive was unloaded: handles into it see deleted keys.
  bool detached = false;

 private:
  RegError load_text(int fd, const FileStamp& stamp);
  RegError load_regf(const FileStamp& stamp);
  RegError save_regf(const Change& change);

  std::filesystem::path file_;
  HiveFormat format_;
  bool machine_hive_;
  std::string default_relative_;
  bool loaded_ = false;
  FileStamp stamp_;
  std::unique_ptr<TextHive> text_;  // never moved: the tree points into its text
  std::unique_ptr<KeyStore> regf_;
  Key* root_ = nullptr;
};

// Applies a change to a tree, checking it as Windows would. `touched` is the key changed.
[[nodiscard]] RegError apply_to_tree(Key& root, const Change& change);

// The key at `path` (exact walk through find_child); null when missing.
[[nodiscard]] Key* find_key(Key& root, const std::vector<std::string>& path);

// Stamp of a file; false when it cannot be read (errno set).
bool file_stamp(const std::filesystem::path& file, FileStamp& stamp);

// The thread's error detail.
void set_detail(std::string text);

// regf checks shared with loading: "" when the file is a clean regf hive, else why not.
[[nodiscard]] std::string check_regf_header(const std::filesystem::path& file, bool& is_regf);

}  // namespace platform::registry_detail
