// Files and folders of the machine, Win32-shaped: every path is a Windows path, every call that
// fails answers false (or an empty optional) and sets the thread's last error to the Win32 code.
#pragma once

#include "platform/host_file.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;

// True when a file or a folder of that name exists (as GetFileAttributes succeeds).
[[nodiscard]] bool path_exists(std::string_view path);
[[nodiscard]] bool file_exists(std::string_view path);    // a file, not a folder
[[nodiscard]] bool folder_exists(std::string_view path);

// The DOS attributes. Read-only, hidden, system and archive live in the extended attribute
// user.DOSATTRIB (as Wine keeps them; a file without write permission also counts as
// read-only); where the file system has no extended attributes they live in the machine's
// attribute file. A file with no record is archive, a folder is directory.
[[nodiscard]] std::optional<std::uint32_t> get_attributes(std::string_view path);
// Keeps read-only, hidden, system and archive of `attributes` (normal clears them all).
[[nodiscard]] bool set_attributes(std::string_view path, std::uint32_t attributes);
// Test setting: keep attributes in the machine's attribute file even where the file system has
// extended attributes.
void force_attribute_file(bool on);

// CopyFile: the destination gets the source's bytes, write time and attributes (plus archive).
// With `fail_if_exists` an existing destination fails with 80; otherwise it is replaced unless
// it is read-only (5) or open without sharing writers (32). Folders and devices are no source (5).
[[nodiscard]] bool copy_file(std::string_view from, std::string_view to, bool fail_if_exists);
// MoveFile / MoveFileEx: files and folders, across folders of one drive; a file also across
// drives (copied, then deleted); a folder across host file systems fails with 17. An existing
// destination fails with 183 unless `replace_existing` (files only); a name that differs only in
// letter case renames in place.
[[nodiscard]] bool move_file(std::string_view from, std::string_view to, bool replace_existing = false);
// DeleteFile: a read-only file is refused (5), a folder too (5), an open file that does not
// share deleting fails with 32.
[[nodiscard]] bool delete_file(std::string_view path);

// CreateDirectory: an existing entry fails with 183, a missing parent with 3.
[[nodiscard]] bool create_directory(std::string_view path);
// With every missing parent; an existing folder is success.
[[nodiscard]] bool create_directories(std::string_view path);
// RemoveDirectory: must be an empty folder (145 otherwise, 267 for a file).
[[nodiscard]] bool remove_directory(std::string_view path);

// One entry of a folder listing, as FindFirstFile gives it.
struct FindData {
  std::string name;             // name on disk
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;       // 0 for anything that is not a regular file
  std::time_t write_time = 0;   // seconds since 1970
  [[nodiscard]] std::uint32_t dos_date_time() const;  // local time, date in the high word
};

// FindFirstFile/FindNextFile over a pattern ("C:\dir\*.txt"): every entry of the folder whose
// name matches the mask by the Windows rules, "." and ".." included below a drive root, sorted
// by upper-cased name. Links that leave the drives are left out. A mask without wildcards finds
// that one entry. No match fails with 2, a missing folder with 3. Without `with_attributes` the
// DOS attributes are not read: entries carry only directory (folders) or normal (the rest), for
// callers that list every entry regardless of its attributes.
[[nodiscard]] std::optional<std::vector<FindData>> find_files(std::string_view pattern, bool with_attributes = true);
// The Windows wildcard rules: "*" any run, "?" one character (or none before a dot or at the
// end), "*.*" everything (names without a dot too), "*." names without a dot; case ignored.
[[nodiscard]] bool wildcard_match(std::string_view mask, std::string_view name);
// The DOS date and time of a moment in the process's local time (1980 to 2107; clamped).
[[nodiscard]] std::uint32_t dos_date_time(std::time_t t);

// Size of a regular file (0 for folders and devices); empty optional when it is missing.
[[nodiscard]] std::optional<std::uint64_t> file_size(std::string_view path);

// Opening with Win32 access and share modes. The share modes hold between the suite's
// processes through advisory locks: a second opener whose access the first does not share, or
// that does not share the first's access, fails with 32.
enum class Access : unsigned { Read = 1, Write = 2, ReadWrite = 3 };
inline constexpr unsigned kShareNone = 0;
inline constexpr unsigned kShareRead = 1;
inline constexpr unsigned kShareWrite = 2;
inline constexpr unsigned kShareDelete = 4;
inline constexpr unsigned kShareAll = 7;
enum class Disposition { CreateNew, CreateAlways, OpenExisting, OpenAlways, TruncateExisting };
// Options of File::open: every write lands at the current end, also with other writers
// (FILE_APPEND_DATA); a file the call creates is for its owner only (logs, records).
inline constexpr unsigned kOpenAppend = 1;
inline constexpr unsigned kOpenPrivate = 2;

class File {
 public:
  // CreateFile. Read-only files refuse write access (5); folders and devices cannot be opened
  // (5); CreateNew on an existing file fails with 80. Truncation happens after the sharing test.
  [[nodiscard]] static std::optional<File> open(std::string_view path, Access access, unsigned share,
                                                Disposition disposition, unsigned options = 0);
  File(File&& other) noexcept = default;
  File& operator=(File&& other) noexcept = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Bytes read (0 at the end); empty optional on failure.
  [[nodiscard]] std::optional<std::size_t> read(std::span<char> buffer);
  [[nodiscard]] std::optional<std::string> read_all();
  [[nodiscard]] bool write(std::string_view bytes);
  [[nodiscard]] bool seek(std::uint64_t offset);
  [[nodiscard]] std::optional<std::uint64_t> size() const;
  [[nodiscard]] bool truncate(std::uint64_t size);
  [[nodiscard]] bool sync();
  void close();
  [[nodiscard]] bool is_open() const { return static_cast<bool>(fd_); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  File(UniqueFd fd, std::string path, std::uint64_t size_hint = 0)
      : fd_(std::move(fd)), path_(std::move(path)), size_hint_(size_hint) {}
  UniqueFd fd_;
  std::string path_;
  std::uint64_t size_hint_ = 0;  // the size seen at opening, when known: sizes the first read_all

};

// The whole file, opened for reading with all sharing (fails with 32 when another opener denies
// readers).
[[nodiscard]] std::optional<std::string> read_file(std::string_view path);
// Replaces the file atomically (temporary file beside it, fsync unless not `durable`, rename),
// keeping its permissions and attributes; a new file is created. Read-only (5) and files open
// without sharing writers (32) are refused; a missing folder fails with 3.
[[nodiscard]] bool write_file_atomic(std::string_view path, std::string_view bytes, bool durable = true);

}  // namespace platform
