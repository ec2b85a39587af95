#pragma once
// Random (version 4) UUIDs from OpenSSL's RAND_bytes, in the canonical
// 36-character form. They never fail: without a random source the process
// ends with a message rather than hand out a guessable identifier.

#include <string>

namespace kv::uuid {

[[nodiscard]] std::string randomLower();  // e.g. audit event ids
[[nodiscard]] std::string randomUpper();  // e.g. listener tokens, cookie partitions

}  // namespace kv::uuid
