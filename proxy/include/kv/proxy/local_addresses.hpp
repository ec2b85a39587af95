#pragma once
// Addresses that are not the public internet: a name that resolves into one
// of these ranges is refused, so that a page cannot rebind a public name onto
// the machine's own services or the local network.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::proxy {

struct AddressRange {
  std::string_view id;
  std::string_view prefix;  // an address literal
  int bits = 0;             // prefix length
};

// Checked in order; the first match names the range.
inline constexpr std::array<AddressRange, 15> localRanges = {{
    {"ipv4-este-host", "0.0.0.0", 8},
    {"ipv4-loopback", "127.0.0.0", 8},
    {"ipv4-privado-10", "10.0.0.0", 8},
    {"ipv4-privado-172", "172.16.0.0", 12},
    {"ipv4-privado-192", "192.168.0.0", 16},
    {"ipv4-link-local", "169.254.0.0", 16},
    {"ipv4-cgnat", "100.64.0.0", 10},
    {"ipv4-multicast", "224.0.0.0", 4},
    {"ipv4-reservado", "240.0.0.0", 4},
    {"ipv6-loopback", "::1", 128},
    {"ipv6-compativel-ipv4", "::", 96},
    {"ipv6-link-local", "fe80::", 10},
    {"ipv6-site-local", "fec0::", 10},
    {"ipv6-local-unico", "fc00::", 7},
    {"ipv6-multicast", "ff00::", 8},
}};

// The id of the range an IP literal falls in, absent for a public address.
// An IPv6 address that carries an IPv4 one (IPv4-mapped ::ffff:0:0/96, NAT64
// 64:ff9b::/96, 6to4 2002::/16) is judged by the IPv4 address it carries. A text that is
// not an IP literal gives "nao-e-endereco", so a caller that forgot to
// resolve fails closed.
[[nodiscard]] std::optional<std::string_view> localRangeOf(std::string_view address);

// 127.0.0.0/8, ::1 (with or without brackets) or the name "localhost": what
// a request may name to reach this machine on purpose.
[[nodiscard]] bool isLoopbackLiteral(std::string_view host);

}  // namespace kv::proxy
