// One hive file on disk and its in-memory tree: reading (again when another process changed the
// file), and changes made under the file's lock and saved atomically (temporary file, fsync,
// rename; the folder is not synced). Wine text hives and Windows "regf" hives (through hivex)
// behave alike.
#pragma once

#include "platform/host_file.h"
#include "platform/registry/key_tree.h"
#include "platform/registry/wine_format.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::registry_detail {

enum class HiveFormat { WineText, Regf };

// What identifies one version of a file: a rename or a rewrite changes it.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtime_ns = 0;
  long long ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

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

  // Locks the file, refreshes, applies the change and saves (nothing when it changes nothing).
  // Inside a batch the change goes to the tree only, and end_batch() saves.
  [[nodiscard]] RegError apply(const Change& change);

  // A write batch: changes stay in the tree (reads see them) without a lock held, so a script
  // that waits for another process never waits on itself. end_batch() locks the file once,
  // applies the changes again to the file's current state if another process wrote meanwhile,
  // and saves once; when nothing changed nothing is written. A crash before then leaves the file
  // as it was.
  void begin_batch() { batching_ = true; }
  [[nodiscard]] bool batching() const { return batching_; }
  [[nodiscard]] RegError end_batch();
  // Forgets the batch's changes (the tree is read again).
  void abandon_batch() {
    batching_ = false;
    pending_.clear();
    pending_changed_ = false;
    loaded_ = false;
  }

  // Set when the hive was unloaded: handles into it see deleted keys.
  bool detached = false;

 private:
  RegError load_text(int fd, const FileStamp& stamp);
  RegError load_regf(const FileStamp& stamp);
  RegError lock_for_writing(FileLock& lock);
  // kErrorAccessDenied (with the detail) when the file is read-only.
  [[nodiscard]] RegError check_writable() const;
  RegError save(const std::vector<Change>& changes);
  RegError save_regf(const std::vector<Change>& changes);

  std::filesystem::path file_;
  HiveFormat format_;
  bool machine_hive_;
  std::string default_relative_;
  bool loaded_ = false;
  FileStamp stamp_;
  std::unique_ptr<TextHive> text_;  // never moved: the tree points into its text
  std::unique_ptr<KeyStore> regf_;
  Key* root_ = nullptr;
  bool batching_ = false;
  std::vector<Change> pending_;  // the open batch's changes, in order
  bool pending_changed_ = false; // one of them changed the tree
};

// Hive files written since the process started (benchmarks and tests count rewrites).
[[nodiscard]] std::uint64_t hive_saves();

// Stamp of a file; false when it cannot be read (errno set).
bool file_stamp(const std::filesystem::path& file, FileStamp& stamp);

}  // namespace platform::registry_detail
