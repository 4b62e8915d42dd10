#include "platform/file.h"

#include <fcntl.h>
#include <dirent.h>
#include <stdio.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr const char* kAttributeFile = ".tnp-dosattrib";
constexpr std::uint32_t kStoredMask = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
std::atomic<bool> g_force_attribute_file{false};
std::mutex g_attribute_file_mutex;

bool fail(std::uint32_t code) {
  set_last_error(code);
  return false;
}
bool fail_errno() { return fail(win32_from_errno(errno)); }

// Resolves a path that must exist; sets 2 or 3 otherwise.
std::optional<HostPath> resolve_existing(std::string_view path, bool follow_last_link = true) {
  auto r = resolve(path, follow_last_link);
  if (!r) return std::nullopt;
  if (!r->exists) {
    set_last_error(r->parent_exists ? kErrorFileNotFound : kErrorPathNotFound);
    return std::nullopt;
  }
  return r;
}

// --- attribute store -------------------------------------------------------------------------

std::optional<std::uint32_t> parse_attr_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * base + d;
  }
  return v;
}

fs::path attribute_file() { return Machine::current().root() / kAttributeFile; }

std::string attribute_key(const fs::path& host) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(host, ec);
  return (ec ? host : c).string();
}

std::map<std::string, std::uint32_t> load_attribute_file() {
  std::map<std::string, std::uint32_t> m;
  std::ifstream in(attribute_file(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (auto v = parse_attr_text(line.substr(0, tab))) m[line.substr(tab + 1)] = *v;
  }
  return m;
}

bool save_attribute_file(const std::map<std::string, std::uint32_t>& m) {
  std::string text;
  for (const auto& [k, v] : m) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", v);
    text += hex;
    text += '\t';
    text += k;
    text += '\n';
  }
  AtomicWriteOptions options;
  options.mode = 0600;
  if (const int e = replace_file(attribute_file(), text, options)) return fail(win32_from_errno(e));
  return true;
}

// Serialises the attribute file between processes too.
struct AttributeFileLock {
  std::lock_guard<std::mutex> guard{g_attribute_file_mutex};
  FileLock file;
  AttributeFileLock() { (void)file.lock(attribute_file().string() + ".lock", true); }
};

std::optional<std::uint32_t> stored_attributes(const fs::path& host) {
  if (!g_force_attribute_file) {
    char buf[64];
    const ssize_t n = ::getxattr(host.c_str(), kAttrName, buf, sizeof buf);
    if (n >= 0) return parse_attr_text(std::string_view(buf, static_cast<std::size_t>(n)));
    if (errno != ENOTSUP) return std::nullopt;
  }
  AttributeFileLock lock;
  auto m = load_attribute_file();
  auto it = m.find(attribute_key(host));
  if (it == m.end()) return std::nullopt;
  return it->second;
}

bool store_attributes(const fs::path& host, std::uint32_t attrs) {
  attrs &= kStoredMask;
  if (!g_force_attribute_file) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "0x%x", attrs);
    if (::setxattr(host.c_str(), kAttrName, text, static_cast<std::size_t>(n), 0) == 0) return true;
    if (errno != ENOTSUP) return fail_errno();
  }
  AttributeFileLock lock;
  auto m = load_attribute_file();
  m[attribute_key(host)] = attrs;
  return save_attribute_file(m);
}

void forget_attributes(const fs::path& host) {
  if (!g_force_attribute_file) return;  // extended attributes go with the file
  AttributeFileLock lock;
  auto m = load_attribute_file();
  if (m.erase(attribute_key(host))) (void)save_attribute_file(m);
}

void move_attributes(const fs::path& from, const fs::path& to) {
  if (!g_force_attribute_file) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
      char probe[1];
      if (::getxattr(to.c_str(), kAttrName, probe, 0) >= 0 || errno != ENOTSUP) return;
    }
  }
  AttributeFileLock lock;
  auto m = load_attribute_file();
  auto it = m.find(attribute_key(from));
  if (it == m.end()) return;
  const std::uint32_t v = it->second;
  m.erase(it);
  m[attribute_key(to)] = v;
  (void)save_attribute_file(m);
}

std::uint32_t attributes_of(const fs::path& host, const struct stat& st) {
  std::uint32_t attrs = 0;
  auto stored = stored_attributes(host);
  if (S_ISDIR(st.st_mode)) {
    attrs = kAttrDirectory | (stored ? (*stored & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)) : 0);
  } else {
    attrs = stored ? *stored : kAttrArchive;
    if ((st.st_mode & 0222) == 0) attrs |= kAttrReadOnly;
  }
  return attrs ? attrs : kAttrNormal;
}

// --- sharing ---------------------------------------------------------------------------------

// Advisory lock bytes far beyond any real file content: who has which access, who denies which.
constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
enum LockByte : off_t { kHasRead = 0, kHasWrite = 1, kDenyRead = 2, kDenyWrite = 3, kDenyDelete = 4 };

bool lock_held_by_other(int fd, off_t byte) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Lock bytes as a set, so neighbouring bytes are tested or taken with one call each.
using LockSet = unsigned;
constexpr LockSet bit(off_t byte) { return 1u << byte; }

// Runs of neighbouring bytes of `set`: calls f(first byte, length) for each.
template <typename F>
bool for_each_run(LockSet set, F f) {
  for (off_t byte = 0; set >> byte; ++byte) {
    if (!(set & bit(byte))) continue;
    off_t length = 1;
    while (set & bit(byte + length)) ++length;
    if (!f(byte, length)) return false;
    byte += length - 1;
  }
  return true;
}

bool range_held_by_other(int fd, off_t byte, off_t length) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool take_shared_range(int fd, off_t byte, off_t length) {
  struct flock fl{};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Checks the share modes of the other openers and records ours; false with 32 on a conflict.
bool claim_sharing(int fd, Access access, unsigned share) {
  const bool reads = static_cast<unsigned>(access) & 1u;
  const bool writes = static_cast<unsigned>(access) & 2u;
  // Any other opener holding one of these bytes conflicts with us.
  LockSet conflicts = 0;
  if (reads) conflicts |= bit(kDenyRead);
  if (writes) conflicts |= bit(kDenyWrite);
  if (!(share & kShareRead)) conflicts |= bit(kHasRead);
  if (!(share & kShareWrite)) conflicts |= bit(kHasWrite);
  LockSet claims = 0;
  if (reads) claims |= bit(kHasRead);
  if (writes) claims |= bit(kHasWrite);
  if (!(share & kShareRead)) claims |= bit(kDenyRead);
  if (!(share & kShareWrite)) claims |= bit(kDenyWrite);
  if (!(share & kShareDelete)) claims |= bit(kDenyDelete);
  ::flock(fd, LOCK_EX);  // makes test-and-claim one step between openers
  const bool ok = for_each_run(conflicts, [&](off_t byte, off_t length) { return !range_held_by_other(fd, byte, length); });
  if (ok) {
    // Shared locks need a readable descriptor; every descriptor here is one.
    for_each_run(claims, [&](off_t byte, off_t length) {
      take_shared_range(fd, byte, length);
      return true;
    });
  }
  ::flock(fd, LOCK_UN);
  if (!ok) set_last_error(kErrorSharingViolation);
  return ok;
}

// True when another opener holds the file without sharing `byte`'s right.
bool opener_denies(const fs::path& host, off_t byte) {
  const UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  return fd && lock_held_by_other(fd.get(), byte);
}

bool is_read_only(const fs::path& host, const struct stat& st) {
  return !S_ISDIR(st.st_mode) && (attributes_of(host, st) & kAttrReadOnly);
}

// --- copying ---------------------------------------------------------------------------------

bool copy_bytes(int in, int out) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    if (n == 0) return true;
    if (const int e = write_all(out, std::string_view(buf, static_cast<std::size_t>(n)))) return fail(win32_from_errno(e));
  }
}

// Copies `src` (an existing regular file) to the host path `dst`.
bool copy_host_file(const fs::path& src, const struct stat& src_st, const fs::path& dst, bool fail_if_exists) {
  const UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return fail_errno();
  if (!claim_sharing(in.get(), Access::Read, kShareRead | kShareWrite | kShareDelete)) return false;
  AtomicWriteOptions options;
  options.mode = src_st.st_mode & 07777;
  options.replace = !fail_if_exists;
  AtomicFile out;
  if (const int e = out.open(dst, options)) return fail(win32_from_errno(e));
  if (!copy_bytes(in.get(), out.fd())) return false;
  const struct timespec times[2] = {src_st.st_atim, src_st.st_mtim};
  ::futimens(out.fd(), times);
  const std::uint32_t attrs = attributes_of(src, src_st) | kAttrArchive;
  if (!g_force_attribute_file) (void)store_attributes(out.temp_path(), attrs & ~kAttrNormal);
  if (const int e = out.commit()) return e == EEXIST ? fail(kErrorFileExists) : fail(win32_from_errno(e));
  if (g_force_attribute_file) (void)store_attributes(dst, attrs & ~kAttrNormal);
  return true;
}

// --- wildcard matching -----------------------------------------------------------------------

enum class Token : char32_t { Star = 0x110000, DosStar, DosQm, DosDot };

std::vector<char32_t> compile_mask(std::string_view mask) {
  std::u32string m = to_u32(fold_case(mask));
  // "*.*" at the end means every name, with or without a dot.
  if (m.size() >= 3 && m.substr(m.size() - 3) == U"*.*") m.erase(m.size() - 2);
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const char32_t c = m[i];
    const char32_t next = i + 1 < m.size() ? m[i + 1] : 0;
    if (c == U'?') out.push_back(static_cast<char32_t>(Token::DosQm));
    else if (c == U'*') out.push_back(static_cast<char32_t>(next == U'.' ? Token::DosStar : Token::Star));
    else if (c == U'.' && (next == U'?' || next == U'*' || next == 0)) out.push_back(static_cast<char32_t>(Token::DosDot));
    else out.push_back(c);
  }
  return out;
}

// Scratch space of a match, kept across the names of one listing.
struct MatchScratch {
  std::u32string name;
  std::vector<char> reach, next;
};

bool match_tokens(const std::vector<char32_t>& mask, const std::u32string& name, MatchScratch& scratch) {
  const std::size_t n = name.size();
  const std::size_t last_dot = name.rfind(U'.');
  // reach[j]: the mask so far can end having consumed j characters of the name.
  std::vector<char>& reach = scratch.reach;
  std::vector<char>& next = scratch.next;
  reach.assign(n + 1, 0);
  next.assign(n + 1, 0);
  reach[0] = 1;
  for (std::size_t k = 0; k < mask.size(); ++k) {
    std::fill(next.begin(), next.end(), 0);
    const char32_t t = mask[k];
    for (std::size_t j = 0; j <= n; ++j) {
      if (!reach[j]) continue;
      switch (t) {
        case static_cast<char32_t>(Token::Star):
          for (std::size_t e = j; e <= n; ++e) next[e] = 1;
          break;
        case static_cast<char32_t>(Token::DosStar): {
          // Up to the name's final dot, or to the end when it has none after j.
          const std::size_t limit = (last_dot != std::u32string::npos && last_dot >= j) ? last_dot : n;
          for (std::size_t e = j; e <= limit; ++e) next[e] = 1;
          break;
        }
        case static_cast<char32_t>(Token::DosQm):
          if (j == n || name[j] == U'.') next[j] = 1;
          else next[j + 1] = 1;
          break;
        case static_cast<char32_t>(Token::DosDot):
          if (j == n) next[j] = 1;
          else if (name[j] == U'.') next[j + 1] = 1;
          break;
        default:
          if (j < n && name[j] == t) next[j + 1] = 1;
      }
    }
    reach.swap(next);
  }
  return reach[n];
}

bool match_tokens(const std::vector<char32_t>& mask, const std::u32string& name) {
  MatchScratch scratch;
  return match_tokens(mask, name, scratch);
}

// Matches a name read from disk; an ASCII name folds by A-Z alone, without a copy.
bool match_name(const std::vector<char32_t>& mask, std::string_view name, MatchScratch& scratch) {
  if (is_ascii(name)) {
    scratch.name.resize(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      scratch.name[i] = static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  } else {
    scratch.name = to_u32(fold_case(name));
  }
  std::u32string folded = std::move(scratch.name);
  const bool matched = match_tokens(mask, folded, scratch);
  scratch.name = std::move(folded);
  return matched;
}

// Opening an existing file for reading where every name of the path is spelled as on disk and
// none is a link: one open of the whole path, with no lookup per name. Anything else (another
// letter case, a link, a missing name, a folder or device) answers false and takes the full way.
bool open_plain_for_reading(std::string_view path, int& fd, std::string& windows, std::uint64_t& size) {
  const std::uint32_t saved = last_error();
  auto full = full_path(path, true);
  if (!full) {
    set_last_error(saved);
    return false;
  }
  auto drive = Machine::current().drive((*full)[0]);
  if (!drive) {
    set_last_error(saved);
    return false;
  }
  std::string host = drive->root.string();
  for (std::string_view rest = std::string_view(*full).substr(3); !rest.empty();) {
    const std::size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    if (host.empty() || host.back() != '/') host += '/';
    host += name;
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  if (full->size() <= 3 || in_secrets_folder(host) || in_machine_files(Machine::current(), host)) return false;
  struct open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  how.resolve = RESOLVE_NO_SYMLINKS;
  UniqueFd f(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how)));
  struct stat st;
  if (!f || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    set_last_error(saved);
    return false;
  }
  // Reads of a regular file never block; the flag only kept the open from waiting on a FIFO.
  fd = f.release();
  windows = std::move(*full);
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

}  // namespace

void force_attribute_file(bool on) { g_force_attribute_file = on; }

bool path_exists(std::string_view path) {
  auto r = resolve(path);
  if (!r) return false;
  if (!r->exists) return fail(r->parent_exists ? kErrorFileNotFound : kErrorPathNotFound);
  return true;
}

bool file_exists(std::string_view path) {
  auto r = resolve_existing(path);
  if (!r) return false;
  struct stat st;
  return ::stat(r->host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folder_exists(std::string_view path) {
  auto r = resolve_existing(path);
  if (!r) return false;
  struct stat st;
  return ::stat(r->host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint32_t> get_attributes(std::string_view path) {
  auto r = resolve_existing(path);
  if (!r) return std::nullopt;
  struct stat st;
  if (::stat(r->host.c_str(), &st) != 0) {
    fail_errno();
    return std::nullopt;
  }
  return attributes_of(r->host, st);
}

bool set_attributes(std::string_view path, std::uint32_t attributes) {
  auto r = resolve_existing(path);
  if (!r) return false;
  struct stat st;
  if (::stat(r->host.c_str(), &st) != 0) return fail_errno();
  if (attributes == kAttrNormal) attributes = 0;
  if (!S_ISREG(st.st_mode)) return store_attributes(r->host, attributes);
  // Read-only is also the write permission, so Linux programs and Wine see it. The extended
  // attribute of a file can only be written while it is writable (root excepted): it is stored
  // first, on a file made writable for that moment, and the permission is set after.
  const mode_t old = st.st_mode & 07777;
  const mode_t wanted = (attributes & kAttrReadOnly) ? (old & ~0222) : (old | 0200);
  const bool unwritable = ::access(r->host.c_str(), W_OK) != 0;
  mode_t now = old;
  if (unwritable && (old | 0200) != old) {
    if (::chmod(r->host.c_str(), old | 0200) != 0) return fail_errno();
    now = old | 0200;
  }
  if (!store_attributes(r->host, attributes)) {
    const std::uint32_t code = last_error();
    if (now != old) (void)::chmod(r->host.c_str(), old);
    return fail(code);
  }
  if (wanted != now && ::chmod(r->host.c_str(), wanted) != 0) return fail_errno();
  return true;
}

bool copy_file(std::string_view from, std::string_view to, bool fail_if_exists) {
  auto src = resolve_existing(from);
  if (!src) return false;
  struct stat st;
  if (::stat(src->host.c_str(), &st) != 0) return fail_errno();
  if (!S_ISREG(st.st_mode)) return fail(kErrorAccessDenied);
  auto dst = resolve(to);
  if (!dst) return false;
  if (!dst->parent_exists) return fail(kErrorPathNotFound);
  if (dst->exists) {
    if (fail_if_exists) return fail(kErrorFileExists);
    struct stat dst_st;
    if (::stat(dst->host.c_str(), &dst_st) != 0) return fail_errno();
    if (!S_ISREG(dst_st.st_mode)) return fail(kErrorAccessDenied);
    if (dst_st.st_dev == st.st_dev && dst_st.st_ino == st.st_ino) return fail(kErrorSharingViolation);
    if (is_read_only(dst->host, dst_st)) return fail(kErrorAccessDenied);
    if (opener_denies(dst->host, kDenyWrite)) return fail(kErrorSharingViolation);
  }
  return copy_host_file(src->host, st, dst->host, fail_if_exists);
}

bool move_file(std::string_view from, std::string_view to, bool replace_existing) {
  auto src = resolve_existing(from, false);
  if (!src) return false;
  struct stat st;
  if (::lstat(src->host.c_str(), &st) != 0) return fail_errno();
  auto dst = resolve(to, false);
  if (!dst) return false;
  if (!dst->parent_exists) return fail(kErrorPathNotFound);
  fs::path target = dst->host;
  bool replace = false;
  if (dst->exists) {
    struct stat dst_st;
    if (::lstat(dst->host.c_str(), &dst_st) != 0) return fail_errno();
    if (dst_st.st_dev == st.st_dev && dst_st.st_ino == st.st_ino) {
      // The same entry under another spelling: rename in place to the new letter case.
      target = dst->host.parent_path() / name_part(dst->windows);
      if (target == src->host) return true;
      replace = true;
    } else {
      if (!replace_existing || S_ISDIR(st.st_mode)) return fail(kErrorAlreadyExists);
      if (S_ISDIR(dst_st.st_mode) || is_read_only(dst->host, dst_st)) return fail(kErrorAccessDenied);
      if (opener_denies(dst->host, kDenyDelete)) return fail(kErrorSharingViolation);
      replace = true;
    }
  }
  if (!S_ISDIR(st.st_mode) && opener_denies(src->host, kDenyDelete)) return fail(kErrorSharingViolation);
  const int moved = replace ? (::rename(src->host.c_str(), target.c_str()) == 0 ? 0 : errno)
                            : rename_no_replace(src->host, target);
  if (moved == 0) {
    move_attributes(src->host, target);
    return true;
  }
  if (moved == EEXIST) return fail(kErrorAlreadyExists);
  if (moved != EXDEV) return fail(win32_from_errno(moved));
  if (!S_ISREG(st.st_mode)) return fail(kErrorNotSameDevice);
  // Another host file system: a file is copied, then the source deleted, as MoveFile does.
  struct stat real;
  if (::stat(src->host.c_str(), &real) != 0) return fail_errno();
  if (!copy_host_file(src->host, real, target, !replace)) return false;
  forget_attributes(src->host);
  if (::unlink(src->host.c_str()) != 0) return fail_errno();
  return true;
}

bool delete_file(std::string_view path) {
  auto r = resolve_existing(path, false);
  if (!r) return false;
  struct stat st;
  if (::lstat(r->host.c_str(), &st) != 0) return fail_errno();
  if (S_ISDIR(st.st_mode)) return fail(kErrorAccessDenied);
  if (!S_ISLNK(st.st_mode)) {
    if (is_read_only(r->host, st)) return fail(kErrorAccessDenied);
    if (S_ISREG(st.st_mode) && opener_denies(r->host, kDenyDelete)) return fail(kErrorSharingViolation);
  }
  forget_attributes(r->host);
  if (::unlink(r->host.c_str()) != 0) return fail_errno();
  return true;
}

bool create_directory(std::string_view path) {
  auto r = resolve(path);
  if (!r) return false;
  if (r->exists) return fail(kErrorAlreadyExists);
  if (!r->parent_exists) return fail(kErrorPathNotFound);
  if (::mkdir(r->host.c_str(), 0777) != 0) return fail_errno();
  return true;
}

bool create_directories(std::string_view path) {
  auto full = full_path(path);
  if (!full) return false;
  if (folder_exists(*full)) return true;
  const std::string parent = folder_part(*full);
  if (parent.size() > 3 && !create_directories(parent)) return false;
  if (create_directory(*full)) return true;
  const std::uint32_t code = last_error();
  if (folder_exists(*full)) return true;  // another process made it meanwhile
  return fail(code);
}

bool remove_directory(std::string_view path) {
  auto r = resolve_existing(path, false);
  if (!r) return false;
  struct stat st;
  if (::lstat(r->host.c_str(), &st) != 0) return fail_errno();
  if (!S_ISDIR(st.st_mode)) return fail(kErrorDirectory);
  if (r->windows.size() <= 3) return fail(kErrorAccessDenied);
  if (::rmdir(r->host.c_str()) != 0) return fail(errno == EEXIST ? kErrorDirNotEmpty : win32_from_errno(errno));
  forget_attributes(r->host);
  return true;
}

std::uint32_t dos_date_time(std::time_t t) {
  struct tm lt;
  if (!::localtime_r(&t, &lt) || lt.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1 January 1980
  if (lt.tm_year > 207) return ((127u << 9) | (12u << 5) | 31u) << 16 | (23u << 11) | (59u << 5) | 29u;
  const std::uint32_t date = (static_cast<std::uint32_t>(lt.tm_year - 80) << 9) |
                             (static_cast<std::uint32_t>(lt.tm_mon + 1) << 5) | static_cast<std::uint32_t>(lt.tm_mday);
  const std::uint32_t time = (static_cast<std::uint32_t>(lt.tm_hour) << 11) |
                             (static_cast<std::uint32_t>(lt.tm_min) << 5) | static_cast<std::uint32_t>(lt.tm_sec / 2);
  return date << 16 | time;
}

std::uint32_t FindData::dos_date_time() const { return platform::dos_date_time(write_time); }

bool wildcard_match(std::string_view mask, std::string_view name) {
  return match_tokens(compile_mask(mask), to_u32(fold_case(name)));
}

std::optional<std::vector<FindData>> find_files(std::string_view pattern, bool with_attributes) {
  auto full = full_path(pattern, true);
  if (!full) return std::nullopt;
  const std::string mask = name_part(*full);
  const std::string folder = folder_part(*full);
  auto entry_of = [with_attributes](const fs::path& host, std::string name, const struct stat& st) {
    FindData d;
    d.name = std::move(name);
    if (with_attributes) d.attributes = attributes_of(host, st);
    else d.attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrNormal;
    d.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    d.write_time = st.st_mtime;
    return d;
  };
  std::vector<FindData> result;
  if (mask.find_first_of("*?") == std::string::npos) {
    if (mask.empty()) {
      set_last_error(kErrorFileNotFound);
      return std::nullopt;
    }
    auto r = resolve_existing(*full);
    if (!r) return std::nullopt;
    struct stat st;
    if (::stat(r->host.c_str(), &st) == 0) result.push_back(entry_of(r->host, r->host.filename().string(), st));
  } else {
    auto dir = resolve(folder);
    if (!dir) return std::nullopt;
    struct stat dst;
    if (!dir->exists || ::stat(dir->host.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
      set_last_error(kErrorPathNotFound);
      return std::nullopt;
    }
    UniqueFd owned(::open(dir->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* d = owned ? ::fdopendir(owned.get()) : nullptr;
    if (!d) {
      fail_errno();
      return std::nullopt;
    }
    const int dfd = owned.release();  // closedir closes it
    const auto tokens = compile_mask(mask);
    MatchScratch scratch;
    const bool is_root = dir->windows.size() <= 3;
    while (dirent* e = ::readdir(d)) {
      const std::string_view entry = e->d_name;
      const bool dots = entry == "." || entry == "..";
      if (dots && is_root) continue;
      if (entry.starts_with(".tnp-")) continue;  // our own temporary files
      if (!match_name(tokens, entry, scratch)) continue;
      // Only links that stay inside the machine's drives are listed; the entry type tells
      // links apart without a further call where the file system fills it in.
      if (!dots && (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)) {
        struct stat lst;
        if (::fstatat(dfd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode) &&
            !resolve(join_path(dir->windows, entry))) {
          continue;
        }
      }
      struct stat st;
      if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;
      result.push_back(entry_of(with_attributes ? dir->host / entry : fs::path(), std::string(entry), st));
    }
    ::closedir(d);
  }
  if (result.empty()) {
    set_last_error(kErrorFileNotFound);
    return std::nullopt;
  }
  // Sorted by upper-cased name (code point order, which UTF-8 bytes keep), ties by the name itself.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(result.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    const std::string& name = result[i].name;
    keys.emplace_back(is_ascii(name) ? ascii_upper(name) : to_upper(name), i);
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first);
    return c != 0 ? c < 0 : result[a.second].name < result[b.second].name;
  });
  std::vector<FindData> sorted;
  sorted.reserve(result.size());
  for (const auto& k : keys) sorted.push_back(std::move(result[k.second]));
  return sorted;
}

std::optional<std::uint64_t> file_size(std::string_view path) {
  auto r = resolve_existing(path);
  if (!r) return std::nullopt;
  struct stat st;
  if (::stat(r->host.c_str(), &st) != 0) {
    fail_errno();
    return std::nullopt;
  }
  return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// --- File ------------------------------------------------------------------------------------

std::optional<File> File::open(std::string_view path, Access access, unsigned share, Disposition disposition,
                               unsigned options) {
  if (access == Access::Read && disposition == Disposition::OpenExisting) {
    int plain = -1;
    std::string windows;
    std::uint64_t size = 0;
    if (open_plain_for_reading(path, plain, windows, size)) {
      UniqueFd fd(plain);
      if (!claim_sharing(fd.get(), access, share)) return std::nullopt;
      set_last_error(kErrorSuccess);
      return File(std::move(fd), std::move(windows), size);
    }
  }
  struct stat st;
  auto r = resolve_status(Machine::current(), path, true, st);
  if (!r) return std::nullopt;
  if (!r->parent_exists) {
    set_last_error(kErrorPathNotFound);
    return std::nullopt;
  }
  const bool writes = static_cast<unsigned>(access) & 2u;
  if (r->exists) {
    if (!S_ISREG(st.st_mode)) {
      set_last_error(kErrorAccessDenied);
      return std::nullopt;
    }
    if (disposition == Disposition::CreateNew) {
      set_last_error(kErrorFileExists);
      return std::nullopt;
    }
    const bool truncates = disposition == Disposition::CreateAlways || disposition == Disposition::TruncateExisting;
    if ((writes || truncates) && is_read_only(r->host, st)) {
      set_last_error(kErrorAccessDenied);
      return std::nullopt;
    }
  } else if (disposition == Disposition::OpenExisting || disposition == Disposition::TruncateExisting) {
    set_last_error(kErrorFileNotFound);
    return std::nullopt;
  }
  int flags = O_CLOEXEC | (writes ? O_RDWR : O_RDONLY) | ((options & kOpenAppend) && writes ? O_APPEND : 0);
  if (disposition == Disposition::CreateNew) flags |= O_CREAT | O_EXCL;
  else if (disposition == Disposition::CreateAlways || disposition == Disposition::OpenAlways) flags |= O_CREAT;
  UniqueFd fd(::open(r->host.c_str(), flags, (options & kOpenPrivate) ? 0600 : 0666));
  if (!fd) {
    if (errno == EEXIST) set_last_error(kErrorFileExists);
    else fail_errno();
    return std::nullopt;
  }
  if (!claim_sharing(fd.get(), access, share)) return std::nullopt;
  if ((disposition == Disposition::CreateAlways || disposition == Disposition::TruncateExisting) &&
      ::ftruncate(fd.get(), 0) != 0) {
    fail_errno();
    return std::nullopt;
  }
  // CreateAlways and OpenAlways report an existing file through the last error.
  if (r->exists && (disposition == Disposition::CreateAlways || disposition == Disposition::OpenAlways)) {
    set_last_error(kErrorAlreadyExists);
  } else {
    set_last_error(kErrorSuccess);
  }
  return File(std::move(fd), r->windows);
}

File::~File() = default;

void File::close() { fd_.reset(); }

std::optional<std::size_t> File::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      fail_errno();
      return std::nullopt;
    }
  }
}

std::optional<std::string> File::read_all() {
  // Read straight into the result, sized from the file's length (one byte more, to see the end).
  std::string out;
  std::size_t used = 0;
  std::uint64_t expected = std::exchange(size_hint_, 0);
  struct stat st;
  if (expected == 0 && ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode)) expected = static_cast<std::uint64_t>(st.st_size);
  out.resize(expected > 0 && expected < (std::uint64_t{1} << 40) ? static_cast<std::size_t>(expected) + 1
                                                                 : std::size_t{1} << 16);
  for (;;) {
    if (used == out.size()) out.resize(used + (std::size_t{1} << 16));
    auto n = read(std::span<char>(out.data() + used, out.size() - used));
    if (!n) return std::nullopt;
    if (*n == 0) break;
    used += *n;
  }
  out.resize(used);
  return out;
}

bool File::write(std::string_view bytes) {
  if (const int e = write_all(fd_.get(), bytes)) return fail(win32_from_errno(e));
  return true;
}

bool File::seek(std::uint64_t offset) {
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return fail_errno();
  return true;
}

std::optional<std::uint64_t> File::size() const {
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) {
    fail_errno();
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::truncate(std::uint64_t size) {
  if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) return fail_errno();
  return true;
}

bool File::sync() {
  if (::fsync(fd_.get()) != 0) return fail_errno();
  return true;
}

std::optional<std::string> read_file(std::string_view path) {
  auto f = File::open(path, Access::Read, kShareAll, Disposition::OpenExisting);
  if (!f) return std::nullopt;
  return f->read_all();
}

bool write_file_atomic(std::string_view path, std::string_view bytes, bool durable) {
  auto r = resolve(path);
  if (!r) return false;
  if (!r->parent_exists) return fail(kErrorPathNotFound);
  struct stat st{};
  const bool existed = r->exists;
  if (existed) {
    if (::stat(r->host.c_str(), &st) != 0) return fail_errno();
    if (!S_ISREG(st.st_mode) || is_read_only(r->host, st)) return fail(kErrorAccessDenied);
    if (opener_denies(r->host, kDenyWrite)) return fail(kErrorSharingViolation);
  }
  AtomicWriteOptions options;
  options.durable = durable;
  options.keep_owner = true;
  AtomicFile out;
  if (const int e = out.open(r->host, options)) return fail(win32_from_errno(e));
  if (const int e = out.write(bytes)) return fail(win32_from_errno(e));
  if (existed && !g_force_attribute_file) {
    if (auto attrs = stored_attributes(r->host)) (void)store_attributes(out.temp_path(), *attrs);
  }
  if (const int e = out.commit()) return fail(win32_from_errno(e));
  return true;
}

}  // namespace platform
