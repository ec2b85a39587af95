#pragma once
// The network half of the local remote: a TCP listener on 127.0.0.1 only that
// reads one HTTP request per connection, lets the RemotePolicy decide it,
// writes the answer and closes. It keeps at most one pending inbox excerpt
// until the workstation takes it.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kv/core/process.hpp"
#include "kv/remote/remote_http.hpp"
#include "kv/remote/remote_policy.hpp"

namespace kv {

// start, stop and the destructor are meant for one owning thread (the UI
// thread); port and takePending may be called from any thread.
class LocalRemoteListener {
 public:
  static constexpr std::string_view notReadyMessage = "O listener local não ficou pronto.";
  // Largest request read from one connection.
  static constexpr std::size_t maximumRequestBytes = 32000;

  // The token lives only in the policy in memory; it is never written anywhere.
  explicit LocalRemoteListener(std::string token);
  ~LocalRemoteListener();  // stops

  LocalRemoteListener(const LocalRemoteListener&) = delete;
  LocalRemoteListener& operator=(const LocalRemoteListener&) = delete;

  // Listens on 127.0.0.1:port (0 = any free port). Returns once the listener
  // serves or has failed, within 2 s; a port that cannot be bound (in use) and
  // a listener that is not ready both fail with notReadyMessage. Starting a
  // listener that already listens changes nothing.
  std::expected<void, AgentDispatchError> start(std::uint16_t port);
  // The bound port, 0 until a start succeeded; kept after stop.
  std::uint16_t port() const noexcept;
  // The pending excerpt, handed over exactly once.
  std::optional<std::string> takePending();
  // Closes the listening socket and every open connection and joins the
  // network thread. The policy (failures, lock) and a pending excerpt stay.
  // Safe to call more than once.
  void stop();

 private:
  struct Network;
  friend struct Network;

  // Parses and decides one request under the lock; the answer for bytes that
  // are not a request is 400 {"erro":"pedido"}.
  RemoteHTTPResponse decide(const std::string& received);

  std::mutex lock_;
  RemotePolicy policy_;
  std::optional<std::string> pendingExcerpt_;
  std::atomic<std::uint16_t> port_{0};
  std::unique_ptr<Network> network_;
};

// The response exactly as written on the wire: status line ("OK" for 200 and
// 202, "ERR" otherwise), headers sorted by name, Content-Length in UTF-8
// bytes, "Connection: close", a blank line and the body.
std::string remoteResponseWireText(const RemoteHTTPResponse& response);

}  // namespace kv
