#include "update/TNUPAuthenticity.h"

#include <sodium.h>

#include "common/tnpTools.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string to_hex(const unsigned char* bytes, std::size_t n) {
  std::string hex(n * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, n);
  hex.pop_back();
  return hex;
}

}  // namespace

std::optional<std::string> tnupParsePublicKey(std::string_view text) {
  while (!text.empty() && std::string_view(" \t\r\n").find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  if (text.size() != kTnupPublicKeyBytes * 2) return std::nullopt;
  std::string key(kTnupPublicKeyBytes, '\0');
  std::size_t length = 0;
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), text.data(), text.size(), nullptr,
                     &length, nullptr) != 0 ||
      length != kTnupPublicKeyBytes)
    return std::nullopt;
  return key;
}

std::optional<std::string> tnupPublisherKey() {
  const std::string base = tnpGetBasePath();
  if (base.empty()) return std::nullopt;
  auto text = platform::read_file(base + "cfg\\updates.pub");
  if (!text || text->size() > 1024) return std::nullopt;
  return tnupParsePublicKey(*text);
}

bool tnupVerifyListSignature(std::string_view list, std::string_view signature, const std::string& key) {
  if (!sodium_ready() || signature.size() != kTnupSignatureBytes || key.size() != kTnupPublicKeyBytes) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(list.data()), list.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

std::string tnupSha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  (void)sodium_ready();
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return to_hex(digest, sizeof digest);
}

bool tnupDigestMatches(std::string_view bytes, std::string_view hex_digest) {
  return hex_digest.size() == crypto_hash_sha256_BYTES * 2 &&
         platform::ascii_lower(hex_digest) == tnupSha256Hex(bytes);
}
