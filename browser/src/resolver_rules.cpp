#include "kv/browser/resolver_rules.hpp"

#include <stdexcept>

namespace kv::TrackerPolicy {

namespace {

bool plainHostName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos) {
    return false;
  }
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

std::string hostResolverRules(std::span<const std::string_view> blocked) {
  std::string rules;
  const auto add = [&rules](std::string_view prefix, std::string_view host, std::string_view suffix) {
    if (!rules.empty()) rules += ", ";
    rules += "MAP ";
    rules += prefix;
    rules += host;
    rules += suffix;
    rules += " ~NOTFOUND";
  };
  for (const std::string_view host : blocked) {
    if (!plainHostName(host)) {
      throw std::invalid_argument("blocked host is not a plain lower-case host name: '" + std::string(host) + "'");
    }
    add("", host, "");
    add("*.", host, "");
    add("", host, ".");
    add("*.", host, ".");
  }
  return rules;
}

std::string hostResolverSwitch() { return "--host-resolver-rules=" + hostResolverRules(); }

}  // namespace kv::TrackerPolicy
