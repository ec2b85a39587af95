#include "kv/core/hash.hpp"

#include <array>
#include <memory>

#include <openssl/evp.h>

namespace kv::KVHash {

namespace {

// Fetching the algorithm and allocating a context are far dearer than hashing
// a short audit line, so both are done once (the context once per thread).
const EVP_MD* sha256Algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return algorithm;
}

struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

EVP_MD_CTX* threadContext() {
  thread_local std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
  return context.get();
}

std::string hexDigest(const void* data, std::size_t size) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_MD_CTX* context = threadContext();
  if (EVP_DigestInit_ex2(context, sha256Algorithm(), nullptr) != 1 || EVP_DigestUpdate(context, data, size) != 1 ||
      EVP_DigestFinal_ex(context, digest.data(), &length) != 1) {
    // Only a broken OpenSSL gets here; fall back to the one-shot call.
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex(static_cast<std::size_t>(length) * 2, '0');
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
