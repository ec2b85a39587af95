/*
 * Replaces each stored secret with a fixed mask in text, and KVLog::line passes log text through
 * that masking.
 */
#include "kv/core/redactor.hpp"

#include "kv/core/invocation_guard.hpp"
#include "kv/core/text.hpp"

namespace kv {

std::string Redactor::scrub(std::string_view input) const {
  std::string result(input);
  for (const auto& secret : secrets) {
    // Secrets with fewer graphemes than the guard's minimum are left unmasked.
    if (text::graphemeCount(secret) < InvocationGuard::minimumSecretLength) continue;
    result = text::replacingAll(result, secret, "••••");
  }
  return result;
}

namespace KVLog {
std::string line(std::string_view text, const Redactor& redactor) { return redactor.scrub(text); }
}  // namespace KVLog

}  // namespace kv
