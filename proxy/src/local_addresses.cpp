/*
 * Classifies IP literals: each is parsed with inet_pton into 16 bytes, an IPv6 address that
 * carries an IPv4 one is unwrapped to it, and its leading bits are compared with each prefix of
 * localRanges in order.
 */
#include "kv/proxy/local_addresses.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "kv/core/text.hpp"

namespace kv::proxy {

namespace {

struct Parsed {
  bool v6 = false;
  std::array<unsigned char, 16> bytes{};
};

std::optional<Parsed> parseAddress(std::string_view text) {
  // Brackets are stripped so that "[::1]" parses like "::1".
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // inet_pton needs a null-terminated string.
  const std::string z(text);
  Parsed out;
  // IPv4 fills only the first four bytes and leaves v6 false, so IPv4 and IPv6 prefixes never
  // compare with each other.
  if (inet_pton(AF_INET, z.c_str(), out.bytes.data()) == 1) return out;
  if (inet_pton(AF_INET6, z.c_str(), out.bytes.data()) == 1) {
    out.v6 = true;
    return out;
  }
  return std::nullopt;
}

bool prefixMatches(const Parsed& address, const Parsed& prefix, int bits) {
  const int full = bits / 8;
  if (std::memcmp(address.bytes.data(), prefix.bytes.data(), static_cast<std::size_t>(full)) != 0) return false;
  const int rest = bits % 8;
  if (rest == 0) return true;
  const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (address.bytes[static_cast<std::size_t>(full)] & mask) ==
         (prefix.bytes[static_cast<std::size_t>(full)] & mask);
}

// The IPv4 address an IPv6 one stands for, if it is one of the forms that
// carry one.
std::optional<Parsed> carriedIpv4(const Parsed& address) {
  const auto& b = address.bytes;
  const auto take = [&b](std::size_t from) {
    Parsed v4;
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(from), 4, v4.bytes.begin());
    return v4;
  };
  static constexpr std::array<unsigned char, 12> mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr std::array<unsigned char, 12> nat64 = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  // The IPv4-mapped and NAT64 forms carry the IPv4 address in the last four bytes.
  if (std::equal(mapped.begin(), mapped.end(), b.begin())) return take(12);
  if (std::equal(nat64.begin(), nat64.end(), b.begin())) return take(12);
  // 6to4 carries the IPv4 address right after its two-byte prefix, in bytes 2 to 5.
  if (b[0] == 0x20 && b[1] == 0x02) return take(2);
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> localRangeOf(std::string_view address) {
  auto parsed = parseAddress(address);
  if (!parsed) return "nao-e-endereco";
  if (parsed->v6) {
    if (const auto v4 = carriedIpv4(*parsed)) parsed = *v4;
  }
  for (const AddressRange& range : localRanges) {
    // Each prefix is parsed again on every call; one that does not parse is skipped.
    const auto prefix = parseAddress(range.prefix);
    if (!prefix || prefix->v6 != parsed->v6) continue;
    if (prefixMatches(*parsed, *prefix, range.bits)) return range.id;
  }
  return std::nullopt;
}

bool isLoopbackLiteral(std::string_view host) {
  if (text::lowercased(host) == "localhost") return true;
  const auto parsed = parseAddress(host);
  if (!parsed) return false;
  // Any 127.x.x.x counts for IPv4; for IPv6 only ::1 exactly, so an IPv4-mapped 127 address is not
  // a loopback literal.
  if (!parsed->v6) return parsed->bytes[0] == 127;
  static constexpr std::array<unsigned char, 16> one = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return parsed->bytes == one;
}

}  // namespace kv::proxy
