#pragma once
// Which addresses the private browser may load: only http and https, a host
// is required and must be canonical, and known tracker domains (and every
// subdomain of them) are blocked.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kv/browser/private_container.hpp"
#include "kv/browser/url.hpp"

namespace kv {

namespace navigation {

struct Block {
  std::string reason;  // shown to the user as is
  bool operator==(const Block&) const = default;
};
struct Allow {
  bool operator==(const Allow&) const = default;
};

}  // namespace navigation

using NavigationDecision = std::variant<navigation::Block, navigation::Allow>;

namespace TrackerPolicy {

// One registrable domain (or host) per kind of tracker, lower case.
inline constexpr std::array<std::string_view, 7> blockedSuffixes = {
    "doubleclick.net",        // advertising network
    "google-analytics.com",   // web analytics
    "googletagmanager.com",   // tag manager
    "connect.facebook.net",   // social-network tracking pixel
    "scorecardresearch.com",  // audience measurement
    "hotjar.com",             // session recording and heat maps
    "googleadservices.com",   // ad-service host of a large advertising company
};

// The host as the web engine contacts it: percent-escapes undone, mapped by
// UTS #46 (case, full-width letters and dots, soft hyphens; non-ASCII labels
// in their "xn--" form) and without a final root dot. Absent when it cannot
// be canonicalised (an IDNA error): such a host is never compared in a
// weaker form.
std::optional<std::string> canonicalHost(std::string_view host);

// True when the host is a blocked entry or a subdomain of one at any depth,
// or when it cannot be canonicalised (fails closed); "notdoubleclick.net" is
// not a subdomain of "doubleclick.net". An empty host contacts nothing and is
// not a tracker. Meant also for every request a page makes, so that
// sub-resources, frames and redirects meet the same list as a typed address.
[[nodiscard]] bool isTracker(std::string_view host);

inline constexpr std::string_view invalidURLReason = "URL inválida.";

[[nodiscard]] NavigationDecision decide(const ParsedUrl& url, const PrivateContainer& container);

// "persist:<id>" for a persistent container; otherwise
// "ephemeral:<id>:<random upper-case UUID>", new at every call.
std::string cookiePartition(const PrivateContainer& container);

}  // namespace TrackerPolicy

}  // namespace kv
