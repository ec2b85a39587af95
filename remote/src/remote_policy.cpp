#include "kv/remote/remote_policy.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/core/text.hpp"

namespace kv {
namespace {

RemoteHTTPResponse answer(int status, std::string_view body) {
  return RemoteHTTPResponse(status, {}, std::string(body));
}

const std::string* header(const RemoteHTTPRequest& request, const std::string& name) {
  auto found = request.headers.find(name);
  return found == request.headers.end() ? nullptr : &found->second;
}

bool isTokenKey(const std::string& key) {
  const std::string lower = text::lowercased(key);
  return lower == "t" || lower == "token" || lower == "access_token";
}

// The name part of a Host value: the text before the first ":", lower-cased.
std::string hostName(std::string_view host) { return text::lowercased(host.substr(0, host.find(':'))); }

bool isLoopbackName(std::string_view name) { return name == "localhost" || name == "127.0.0.1"; }

// A host name as DNS writes it: dot-separated labels of 1 to 63 letters,
// digits and hyphens, no label starting or ending with a hyphen, at most 253
// characters. Anything else (such as "evil.com#.ts.net") only looks like a
// name under the suffix.
bool isHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  for (std::string_view label : text::split(name, ".")) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label) {
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
      if (!allowed) return false;
    }
  }
  return true;
}

bool isAllowedHostName(std::string_view name) {
  return isLoopbackName(name) || (name.ends_with(overlayNetworkDNSSuffix) && isHostName(name));
}

// The lower-cased host of an absolute URL, absent when the text is not a URL
// with a host.
std::optional<std::string> urlHost(const std::string& text) {
  UriUriA uri;
  const char* errorPosition = nullptr;
  if (uriParseSingleUriA(&uri, text.c_str(), &errorPosition) != URI_SUCCESS) return std::nullopt;
  std::optional<std::string> host;
  if (uri.hostText.first != nullptr && uri.hostText.afterLast != nullptr &&
      uri.hostText.afterLast > uri.hostText.first) {
    host = text::lowercased(
        std::string_view(uri.hostText.first, static_cast<std::size_t>(uri.hostText.afterLast - uri.hostText.first)));
  }
  uriFreeUriMembersA(&uri);
  return host;
}

RemoteHTTPResponse inbox(const std::string& body) {
  // A body of at most the limit in bytes cannot hold more characters; only
  // longer ones need counting.
  if (body.size() > inboxBodyCharacterLimit && text::graphemeCount(body) > inboxBodyCharacterLimit) {
    return answer(413, remote_body::bodyTooLarge);
  }
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return answer(403, remote_body::consent);
  const auto statement = json.find("statement");
  if (statement == json.end() || !statement->is_string() ||
      statement->get_ref<const std::string&>() != AgentConsent::requiredStatement) {
    return answer(403, remote_body::consent);
  }
  std::string text;
  if (const auto member = json.find("text"); member != json.end() && member->is_string()) {
    text = member->get<std::string>();
  }
  const auto excerpt = ExcerptIssuer::issue(text, AgentConsent{true, std::string(AgentConsent::requiredStatement)},
                                            destination::LocalNetwork{}, false);
  if (!excerpt) return answer(403, remote_body::boundary);
  return RemoteHTTPResponse(202, {}, std::string(remote_body::awaitingStation), excerpt->text());
}

}  // namespace

std::optional<RemoteHTTPResponse> RemotePolicy::refusal(const RemoteHTTPRequest& request) {
  if (locked) return answer(403, remote_body::locked);

  for (const auto& [key, value] : request.query) {
    if (isTokenKey(key)) return answer(400, remote_body::tokenInURL);
  }

  const std::string* hostHeader = header(request, "host");
  if (hostHeader == nullptr) return answer(403, remote_body::host);
  const std::string name = hostName(*hostHeader);
  if (!isAllowedHostName(name)) return answer(403, remote_body::host);

  if (const std::string* originHeader = header(request, "origin")) {
    const auto originHost = urlHost(*originHeader);
    if (!originHost || !(isLoopbackName(*originHost) || *originHost == name)) return answer(403, remote_body::origin);
  }

  constexpr std::string_view scheme = "Bearer ";
  const std::string* authorization = header(request, "authorization");
  std::string_view presented;
  if (authorization && authorization->starts_with(scheme))
    presented = std::string_view(*authorization).substr(scheme.size());
  if (!constantTimeEquals(presented, token)) {
    // Only a presented credential counts towards the lock: a request without
    // one (an <img> on any local web page) must not be able to lock the
    // companion out.
    if (authorization && !authorization->empty()) {
      failures += 1;
      if (failures >= maxFailures) locked = true;
    }
    return answer(401, remote_body::unauthorized);
  }

  if (request.method == "POST") {
    const std::string* client = header(request, "x-kestrova-client");
    if (client == nullptr || *client != remoteClientHeaderValue) return answer(403, remote_body::client);
  }
  return std::nullopt;
}

RemoteHTTPResponse RemotePolicy::handle(const RemoteHTTPRequest& request) {
  if (auto refused = refusal(request)) return std::move(*refused);
  if (request.method == "GET" && request.path == "/status") return answer(200, remote_body::status);
  if (request.method == "POST" && request.path == "/aprovar") return answer(200, remote_body::approve);
  if (request.method == "POST" && request.path == "/recusar") return answer(200, remote_body::reject);
  if (request.method == "POST" && request.path == "/inbox") return inbox(request.body);
  return answer(404, remote_body::route);
}

bool RemotePolicy::admitsHead(const RemoteHTTPRequest& head) const {
  RemotePolicy trial = *this;
  return !trial.refusal(head);
}

bool RemotePolicy::constantTimeEquals(std::string_view a, std::string_view b) {
  std::size_t difference = a.size() ^ b.size();
  const std::size_t steps = std::max<std::size_t>({a.size(), b.size(), 1});
  for (std::size_t i = 0; i < steps; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<std::size_t>(x ^ y);
  }
  return difference == 0;
}

}  // namespace kv
