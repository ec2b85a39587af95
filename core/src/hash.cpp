#include "kv/core/hash.hpp"

#include <array>
#include <memory>

#include <openssl/evp.h>

namespace kv::KVHash {

namespace {

std::string hexDigest(const void* data, std::size_t size) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // EVP_Digest is one-shot; a failure here means OpenSSL itself is broken.
  EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.resize(static_cast<std::size_t>(length) * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = digits[digest[i] >> 4];
    hex[2 * i + 1] = digits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace

std::string sha256Hex(std::string_view text) { return hexDigest(text.data(), text.size()); }

std::string sha256Hex(std::span<const std::uint8_t> bytes) { return hexDigest(bytes.data(), bytes.size()); }

}  // namespace kv::KVHash
