#pragma once
// The block list in the form of the web engine's host-resolver rules: a
// request that slips past the request filter (a redirect the filter is never
// shown, a prefetch) still cannot find the address of a blocked host, since
// every connection the engine opens looks its host up first.

#include <span>
#include <string>
#include <string_view>

#include "kv/browser/tracker_policy.hpp"

namespace kv::TrackerPolicy {

// "MAP d ~NOTFOUND, MAP *.d ~NOTFOUND, MAP d. ~NOTFOUND, MAP *.d. ~NOTFOUND"
// for each entry d, in order: the domain, every subdomain at any depth, and
// both again with the final root dot that the engine keeps in a host.
// Throws std::invalid_argument for an entry that is not a plain lower-case
// host name (letters, digits, hyphens, inner dots), since anything else
// would change the meaning of the rules.
std::string hostResolverRules(std::span<const std::string_view> blocked = blockedSuffixes);

// The engine switch that carries the rules, as one argument.
std::string hostResolverSwitch();

}  // namespace kv::TrackerPolicy
