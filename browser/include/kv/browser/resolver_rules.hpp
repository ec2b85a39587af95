#pragma once
// The block list in the form of the web engine's host-resolver rules: a
// request that slips past the request filter (a redirect the filter is never
// shown, a prefetch) still cannot find the address of a blocked host, since
// every connection the engine opens looks its host up first.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "kv/browser/tracker_policy.hpp"

namespace kv::TrackerPolicy {

// "MAP d ~NOTFOUND, MAP *.d ~NOTFOUND, MAP d. ~NOTFOUND, MAP *.d. ~NOTFOUND"
// for each entry d, in order: the domain, every subdomain at any depth, and
// both again with the final root dot that the engine keeps in a host.
// An entry that is not a plain lower-case host name (letters, digits,
// hyphens, inner dots) would change the meaning of the rules: the whole list
// is refused with a message naming it.
[[nodiscard]] std::expected<std::string, std::string> hostResolverRules(std::span<const std::string_view> blocked);

// True when the host can stand in a rule as it is.
[[nodiscard]] constexpr bool plainHostName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos) {
    return false;
  }
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

// The engine switch that carries the rules of the built-in list, as one
// argument. Cannot fail: the list is checked when this library is compiled.
[[nodiscard]] std::string hostResolverSwitch();

}  // namespace kv::TrackerPolicy
