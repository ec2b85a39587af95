#pragma once
// SHA-256 as 64 lower-case hexadecimal digits.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::KVHash {

std::string sha256Hex(std::string_view text);
std::string sha256Hex(std::span<const std::uint8_t> bytes);
// The same 64 digits written into the caller's buffer, for loops that must not allocate.
void sha256Hex(std::string_view text, std::span<char, 64> out);

}  // namespace kv::KVHash
