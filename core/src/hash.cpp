#include "kv/core/hash.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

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

// Writes 2 * digest length hex digits into `out` and returns that count.
unsigned int hexDigestInto(const void* data, std::size_t size, char* out) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_MD_CTX* context = threadContext();
  if (EVP_DigestInit_ex2(context, sha256Algorithm(), nullptr) != 1 || EVP_DigestUpdate(context, data, size) != 1 ||
      EVP_DigestFinal_ex(context, digest.data(), &length) != 1) {
    // Only a broken OpenSSL gets here; fall back to the one-shot call.
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
  }
  static constexpr char digits[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 0x0F];
  }
  return length * 2;
}

std::string hexDigest(const void* data, std::size_t size) {
  char buffer[EVP_MAX_MD_SIZE * 2];
  const unsigned int count = hexDigestInto(data, size, buffer);
  return std::string(buffer, count);
}

}  // namespace

std::string sha256Hex(std::string_view text) { return hexDigest(text.data(), text.size()); }

std::string sha256Hex(std::span<const std::uint8_t> bytes) { return hexDigest(bytes.data(), bytes.size()); }

void sha256Hex(std::string_view text, std::span<char, 64> out) {
  char buffer[EVP_MAX_MD_SIZE * 2];
  hexDigestInto(text.data(), text.size(), buffer);
  std::copy_n(buffer, 64, out.data());
}

}  // namespace kv::KVHash
