#pragma once
// Random (version 4) UUIDs from OpenSSL's RAND_bytes, in the canonical
// 36-character form.

#include <string>

namespace kv::uuid {

std::string randomLower();  // e.g. audit event ids
std::string randomUpper();  // e.g. listener tokens, cookie partitions

}  // namespace kv::uuid
