#pragma once
// Reading what a client asks a forward proxy for: the request head (strict
// HTTP/1.x framing, so that a request cannot be read one way here and another
// way by the server behind), the endpoint it names, and the head rewritten
// for the next hop.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::proxy {

struct RequestHead {
  std::string method;
  std::string target;                                        // as written
  std::string version;                                       // "HTTP/1.1" or "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // names as written, values trimmed
  std::uint64_t contentLength = 0;
};

struct HeadLimits {
  std::size_t maxHeadBytes = 16 * 1024;
  std::size_t maxLineBytes = 8 * 1024;
  std::size_t maxHeaders = 100;
};

// A request the proxy answers itself: the status and a Portuguese text.
struct Rejection {
  int status = 400;
  std::string message;
  bool operator==(const Rejection&) const = default;
};

// The size of the head at the start of `buffer` (through the blank line), 0
// while it is incomplete, or a rejection once it can no longer be a valid
// head within the limits.
[[nodiscard]] std::expected<std::size_t, Rejection> headLength(std::string_view buffer, const HeadLimits& limits);

// `head` is exactly the bytes headLength measured.
[[nodiscard]] std::expected<RequestHead, Rejection> parseRequestHead(std::string_view head, const HeadLimits& limits);

struct RequestTarget {
  bool tunnel = false;  // CONNECT host:port; otherwise an absolute-form http request
  std::string host;     // lower case, no brackets, no final dot
  std::uint16_t port = 0;
  std::string originForm;  // "/path?query" for plain http
};

// CONNECT with an authority, or an absolute "http://" target with a method
// other than CONNECT. Anything else (origin-form, https://, user
// information, a bad host or port) is rejected.
[[nodiscard]] std::expected<RequestTarget, Rejection> requestTarget(const RequestHead& head);

// The head for the origin server (origin-form, Host from the target) or for
// an upstream proxy (absolute form kept): hop-by-hop and proxy headers
// dropped, "Connection: close" so that one client connection carries one
// request and the next one is judged afresh.
[[nodiscard]] std::string forwardedHead(const RequestHead& head, const RequestTarget& target, bool toUpstreamProxy);

// A complete response with a short text body, closing the connection.
[[nodiscard]] std::string errorResponse(int status, std::string_view message);

// The response head from the server rewritten to close the connection after
// it, so that the client sends its next request to the proxy again.
[[nodiscard]] std::string closingResponseHead(std::string_view head);

}  // namespace kv::proxy
