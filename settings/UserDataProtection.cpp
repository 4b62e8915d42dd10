#include "settings/UserDataProtection.h"

#include "platform/debug.h"
#include "platform/host_file.h"
#include "platform/path.h"

#include <sodium.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace user_data_protection {
namespace {

// "TNPK" and a format byte in front of the nonce and the sealed box.
constexpr std::array<std::uint8_t, 5> kMagic = {'T', 'N', 'P', 'K', 1};
using Key = std::array<std::uint8_t, crypto_secretbox_KEYBYTES>;

void init_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("The encryption library cannot be initialised");
}

std::string errno_text(const std::string& what, const std::filesystem::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

// The folder, 0700 and owned by the user; a link or someone else's folder is refused.
std::filesystem::path key_folder(bool create) {
  const std::filesystem::path folder = platform::user_secrets_folder();
  const std::filesystem::path home = folder.parent_path();
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error(errno_text("Cannot create the folder", folder));
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return folder;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    throw std::runtime_error("The key folder " + folder.string() + " is not a folder of this user");
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw std::runtime_error(errno_text("Cannot restrict the folder", folder));
  return folder;
}

// Reads the key; false when the file does not exist.
bool read_key(const std::filesystem::path& file, Key& key) {
  const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return false;
    throw std::runtime_error(errno_text("Cannot open the key file", file));
  }
  struct stat st {};
  const bool ok_file = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  const bool private_file = ok_file && (st.st_mode & 077) == 0;
  const ssize_t got = ok_file && private_file ? ::read(fd.get(), key.data(), key.size()) : -1;
  if (!ok_file) throw std::runtime_error("The key file " + file.string() + " is not a file of this user");
  if (!private_file) throw std::runtime_error("The key file " + file.string() + " can be read by other users");
  if (got != static_cast<ssize_t>(key.size()))
    throw std::runtime_error("The key file " + file.string() + " is damaged (wrong length)");
  return true;
}

// A new key is written to a temporary file and moved into place without replacing, so two
// processes that start at once end up with the same key.
Key load_or_create_key() {
  const std::filesystem::path file = key_folder(true) / "user-data.key";
  Key key{};
  if (read_key(file, key)) return key;
  randombytes_buf(key.data(), key.size());
  platform::AtomicWriteOptions options;
  options.mode = 0600;
  options.replace = false;
  options.sync_folder = true;  // a key lost after a power loss would make every stored secret unreadable
  const int e = platform::replace_file(
      file, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), options);
  sodium_memzero(key.data(), key.size());
  const bool linked = e == 0;
  if (e && e != EEXIST) {
    errno = e;
    throw std::runtime_error(errno_text("Cannot write the key file", file));
  }
  if (!read_key(file, key)) throw std::runtime_error("The key file " + file.string() + " vanished");
  if (!linked) return key;
  // A key inside a drive of the machine (a Wine prefix whose Z: is "/") is reachable by path.
  if (platform::to_windows(file)) platform::debug_output("The user's data key lies inside a drive of the machine");
  return key;
}

}  // namespace

std::filesystem::path key_file() { return platform::user_secrets_folder() / "user-data.key"; }

std::vector<std::uint8_t> protect(std::string_view clear_text) {
  init_sodium();
  Key key = load_or_create_key();
  std::vector<std::uint8_t> out(kMagic.size() + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                clear_text.size());
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  std::uint8_t* nonce = out.data() + kMagic.size();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear_text.data()),
                        clear_text.size(), nonce, key.data());
  sodium_memzero(key.data(), key.size());
  return out;
}

std::optional<std::string> unprotect(std::span<const std::uint8_t> data) {
  constexpr std::size_t kHeader = kMagic.size() + crypto_secretbox_NONCEBYTES;
  if (data.size() < kHeader + crypto_secretbox_MACBYTES || !std::equal(kMagic.begin(), kMagic.end(), data.begin()))
    return std::nullopt;
  init_sodium();
  Key key{};
  if (!read_key(key_folder(false) / "user-data.key", key)) return std::nullopt;
  const std::uint8_t* nonce = data.data() + kMagic.size();
  std::string clear(data.size() - kHeader - crypto_secretbox_MACBYTES, '\0');
  const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), data.data() + kHeader,
                                            data.size() - kHeader, nonce, key.data());
  sodium_memzero(key.data(), key.size());
  if (rc != 0) {
    sodium_memzero(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

}  // namespace user_data_protection
