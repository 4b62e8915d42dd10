// The publisher's tool for update lists.
//   tnp_update_sign keygen <secret key file> <public key file>
//       a new Ed25519 key pair; the public file (hexadecimal) is what installations carry as
//       cfg\updates.pub, the secret file (0600) stays with the publisher
//   tnp_update_sign sign <secret key file> <list file>
//       writes <list file>.sig, the detached signature that is published beside the list
//   tnp_update_sign digest <item file>...
//       the SHA-256 digests for the items' sha256 attributes
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

std::optional<std::string> read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write(const char* path, const std::string& bytes, mode_t mode) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  std::string text(n * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, n);
  text.pop_back();
  return text;
}

int usage() {
  std::fprintf(stderr,
               "usage: tnp_update_sign keygen <secret key file> <public key file>\n"
               "       tnp_update_sign sign <secret key file> <list file>\n"
               "       tnp_update_sign digest <item file>...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0 || argc < 3) return usage();
  const std::string command = argv[1];
  if (command == "keygen" && argc == 4) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const bool ok = write(argv[2], std::string(reinterpret_cast<char*>(sk), sizeof sk), 0600) &&
                    write(argv[3], hex(pk, sizeof pk) + "\n", 0644);
    sodium_memzero(sk, sizeof sk);
    if (!ok) std::fprintf(stderr, "the key files cannot be written\n");
    return ok ? 0 : 1;
  }
  if (command == "sign" && argc == 4) {
    const auto sk = read(argv[2]);
    const auto list = read(argv[3]);
    if (!sk || sk->size() != crypto_sign_SECRETKEYBYTES || !list) {
      std::fprintf(stderr, "the secret key or the list cannot be read\n");
      return 1;
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(list->data()), list->size(),
                         reinterpret_cast<const unsigned char*>(sk->data()));
    const std::string target = std::string(argv[3]) + ".sig";
    if (!write(target.c_str(), std::string(reinterpret_cast<char*>(sig), sizeof sig), 0644)) {
      std::fprintf(stderr, "%s cannot be written\n", target.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "digest") {
    for (int i = 2; i < argc; ++i) {
      const auto bytes = read(argv[i]);
      if (!bytes) {
        std::fprintf(stderr, "%s cannot be read\n", argv[i]);
        return 1;
      }
      unsigned char digest[crypto_hash_sha256_BYTES];
      crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
      std::printf("%s  %s\n", hex(digest, sizeof digest).c_str(), argv[i]);
    }
    return 0;
  }
  return usage();
}
