// Appending to and verifying the audit trail against raw SHA-256 over the
// same canonical texts. Prints medians of several rounds; never fails.

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kv/core/audit_log.hpp"
#include "timing.hpp"

namespace {

constexpr std::size_t kEvents = 1'000'000;
constexpr int kRounds = 5;

using kv::bench::median;
using kv::bench::seconds;

}  // namespace

int main() {
  std::vector<double> appendTimes, verifyTimes, rawTimes;
  std::vector<kv::AuditEvent> log;
  // Each round rebuilds the whole trail from nothing, so clearing and shrinking first makes the
  // append timing include growing the vector's storage again instead of reusing the previous
  // round's capacity.
  for (int round = 0; round < kRounds; ++round) {
    log.clear();
    log.shrink_to_fit();
    appendTimes.push_back(seconds([&] {
      for (std::size_t i = 0; i < kEvents; ++i) {
        // The log is moved into appending and the returned vector replaces it. Adding i to
        // 100000000000 keeps the last id group at twelve digits and distinct for every event.
        // Timestamps step by 1/8 s, so event 8 lies one second after event 0.
        log = kv::AuditLog::appending(std::move(log), "3f2b1c9e-8d7a-4b6c-9e5f-" + std::to_string(100000000000 + i),
                                      1765579312.0 + static_cast<double>(i) / 8.0, "fluxo.aprovar", "implementacao",
                                      "kestrova");
      }
    }));
    bool valid = false;
    // A failed verification is only reported and the rates are still printed.
    verifyTimes.push_back(seconds([&] { valid = kv::AuditLog::verify(log); }));
    if (!valid) std::fprintf(stderr, "verify returned false\n");

    // The canonical texts are built outside the timed region, so the raw figure measures hashing
    // alone over the same inputs verify reads.
    std::vector<std::string> texts;
    texts.reserve(log.size());
    for (const auto& e : log) {
      texts.push_back(
          kv::AuditLog::canonicalText(e.id, e.occurredAt, e.action, e.subject, e.projectID, e.previousHash));
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    unsigned char sink = 0;
    rawTimes.push_back(seconds([&] {
      for (const auto& text : texts) {
        EVP_DigestInit_ex2(context, sha256, nullptr);
        EVP_DigestUpdate(context, text.data(), text.size());
        EVP_DigestFinal_ex(context, digest.data(), &length);
        // Folding one digest byte into sink, and testing sink after the loop, keeps the hash
        // results in use.
        sink ^= digest[0];
      }
    }));
    EVP_MD_free(sha256);
    EVP_MD_CTX_free(context);
    if (sink == 0xFF) std::fprintf(stderr, " ");
  }
  // Each rate divides the event count by the median of five rounds: a median of 2.0 s gives 500000
  // events/s.
  const double appendRate = kEvents / median(appendTimes);
  const double verifyRate = kEvents / median(verifyTimes);
  const double rawRate = kEvents / median(rawTimes);
  std::printf("audit trail, %zu events, median of %d rounds\n", kEvents, kRounds);
  std::printf("  append:            %12.0f events/s\n", appendRate);
  std::printf("  verify:            %12.0f events/s\n", verifyRate);
  std::printf("  raw SHA-256:       %12.0f texts/s (one reused EVP context)\n", rawRate);
  std::printf("  verify / raw hash: %12.2fx (target >= 0.5x)\n", verifyRate / rawRate);
  return 0;
}
