/*
 * Turns a blocked-host list into one comma-separated host-resolver rule string, refusing any entry
 * that fails plainHostName before it can reach the string. The built-in list is checked at compile
 * time, which lets hostResolverSwitch dereference the result without a check.
 */
#include "kv/browser/resolver_rules.hpp"

#include <algorithm>

namespace kv::TrackerPolicy {

static_assert(std::ranges::all_of(blockedSuffixes, plainHostName),
              "every built-in blocked host must be a plain lower-case host name");

std::expected<std::string, std::string> hostResolverRules(std::span<const std::string_view> blocked) {
  std::string rules;
  const auto add = [&rules](std::string_view prefix, std::string_view host, std::string_view suffix) {
    // A separator goes only between rules, so an empty list yields "".
    if (!rules.empty()) rules += ", ";
    rules += "MAP ";
    rules += prefix;
    rules += host;
    rules += suffix;
    rules += " ~NOTFOUND";
  };
  for (const std::string_view host : blocked) {
    if (!plainHostName(host)) {
      return std::unexpected("blocked host is not a plain lower-case host name: '" + std::string(host) + "'");
    }
    add("", host, "");
    add("*.", host, "");
    add("", host, ".");
    add("*.", host, ".");
  }
  return rules;
}

std::string hostResolverSwitch() { return "--host-resolver-rules=" + *hostResolverRules(blockedSuffixes); }

}  // namespace kv::TrackerPolicy
