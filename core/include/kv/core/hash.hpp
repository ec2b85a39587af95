#pragma once
// SHA-256 as 64 lower-case hexadecimal digits.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::KVHash {

std::string sha256Hex(std::string_view text);
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace kv::KVHash
