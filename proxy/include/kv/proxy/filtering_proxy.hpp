#pragma once
// A small forward proxy that Kestrova owns: every connection the private
// browser or a sandboxed agent makes goes through it and is judged by name
// before anything leaves the machine. One core, three policies:
//   - an allow-list (the sandbox): CONNECT only to the listed endpoints;
//     every other host, the machine's own loopback services included, and
//     every plain-http request are refused; a listed name must not resolve
//     to a local address (a listed IP literal is taken as written);
//   - a block-list (the browser): tracker hosts are refused by name, so a
//     redirect, being a new request, meets the list again; a name that
//     resolves to a loopback, link-local or private address is refused unless
//     the request itself named a loopback literal; the rest goes out directly
//     or through the user's own HTTP proxy;
//   - a fixed target: every connection is spliced, unread, to one endpoint
//     (a local model server reached from inside a sandbox).
// It listens on a Unix socket or on a loopback TCP port it picks, runs on its
// own thread and stops cleanly, closing every connection.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::proxy {

struct Endpoint {
  std::string host;  // a name or an IP literal (IPv6 without brackets)
  std::uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// "host:porta", with IPv6 literals in brackets: the form refusals are shown in.
[[nodiscard]] std::string describe(const Endpoint& endpoint);

struct UnixSocketPath {
  std::string path;  // must not exist yet; made owner-only, removed on stop
};
struct LoopbackPort {
  std::uint16_t port = 0;  // 0: the system picks a free one
};
using ListenOn = std::variant<UnixSocketPath, LoopbackPort>;

struct AllowListPolicy {
  std::vector<Endpoint> allowed;  // host compared without case, port exactly
};
struct BlockListPolicy {};
struct FixedTargetPolicy {
  Endpoint target;
};
using Policy = std::variant<AllowListPolicy, BlockListPolicy, FixedTargetPolicy>;

struct Limits {
  std::size_t maxHeadBytes = 16 * 1024;  // request line and headers together
  std::size_t maxLineBytes = 8 * 1024;
  std::size_t maxHeaders = 100;
  std::size_t maxConnections = 512;                  // client connections open at once
  std::chrono::milliseconds headTimeout{10'000};     // until the whole head has arrived
  std::chrono::milliseconds connectTimeout{10'000};  // name lookup, connect, upstream answer
  std::chrono::milliseconds idleTimeout{600'000};    // an open tunnel with no byte either way
};

// Where a name is sent instead of being looked up: stand-in hosts on loopback
// for tests. A mapped endpoint is used as given (it is the test's outside
// world), after the name itself has been judged.
using NameMap = std::function<std::optional<Endpoint>(std::string_view host, std::uint16_t port)>;
// Called on the proxy's thread with "host:porta" for every connection the
// policy refuses; keep it short and thread-safe.
using RefusalReport = std::function<void(const std::string& hostPort)>;

struct Options {
  ListenOn listenOn = LoopbackPort{};
  Policy policy = BlockListPolicy{};
  // An HTTP proxy that allowed outside traffic goes through (CONNECT chaining
  // for tunnels, absolute-form for plain http). Loopback literals never do.
  std::optional<Endpoint> upstream;
  Limits limits;
  NameMap mapName;
  RefusalReport onRefused;
};

struct ProxyError {
  std::string message;  // Portuguese, shown as is
  bool operator==(const ProxyError&) const = default;
};

class FilteringProxy {
 public:
  // Binds and starts serving on a thread of its own.
  [[nodiscard]] static std::expected<std::unique_ptr<FilteringProxy>, ProxyError> start(Options options);
  ~FilteringProxy();  // stops
  FilteringProxy(const FilteringProxy&) = delete;
  FilteringProxy& operator=(const FilteringProxy&) = delete;

  // Closes the listener and every open connection, then joins the thread.
  // Idempotent; safe to call while tunnels are busy.
  void stop();

  // The TCP port when listening on loopback, 0 on a Unix socket.
  [[nodiscard]] std::uint16_t port() const;
  // The socket path when listening on a Unix socket, empty otherwise.
  [[nodiscard]] const std::string& socketPath() const;
  // "http://127.0.0.1:<port>" on loopback, empty on a Unix socket.
  [[nodiscard]] std::string proxyUrl() const;
  // Client connections open now.
  [[nodiscard]] std::size_t openConnections() const;

  struct Impl;

 private:
  explicit FilteringProxy(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The user's proxy setting as an upstream: "host:port", "http://host:port/",
// or Chromium's "--proxy-server" value ("http=h:p;https=h:p" takes the https
// entry, else the http one); without a port, 80. Absent for an empty value
// or "direct://"; an error (in Portuguese) for a scheme other than http, a
// port that is not a number or user information, none of which this proxy
// can speak.
[[nodiscard]] std::expected<std::optional<Endpoint>, ProxyError> parseProxySetting(std::string_view setting);

}  // namespace kv::proxy
