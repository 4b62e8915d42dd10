// Authenticity of what the updates download: every update list carries a detached Ed25519
// signature (at its address + ".sig") made with the publisher's key, whose public half is
// installation data (cfg\updates.pub, hexadecimal); every item names the SHA-256 digest of its
// file, so an item file is trusted only through a list that verified.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kTnupPublicKeyBytes = 32;
inline constexpr std::size_t kTnupSignatureBytes = 64;

// The publisher's public key from cfg\updates.pub of the installation; none when the file is
// missing or holds no key.
[[nodiscard]] std::optional<std::string> tnupPublisherKey();
// The key from its hexadecimal text (blanks and line ends around it ignored).
[[nodiscard]] std::optional<std::string> tnupParsePublicKey(std::string_view text);
// True when the signature (64 raw bytes) is the key's signature of exactly these bytes.
[[nodiscard]] bool tnupVerifyListSignature(std::string_view list, std::string_view signature, const std::string& key);
// The SHA-256 digest in lower-case hexadecimal.
[[nodiscard]] std::string tnupSha256Hex(std::string_view bytes);
// True when the digest given (hexadecimal, any case) is that of the bytes.
[[nodiscard]] bool tnupDigestMatches(std::string_view bytes, std::string_view hex_digest);
