#pragma once
// The network half of the local remote: a TCP listener on the loopback only
// (127.0.0.1, and [::1] on the same port when the system has IPv6) that reads
// one HTTP request per connection, lets the RemotePolicy decide it, writes the
// answer and closes. It keeps at most one pending inbox excerpt until the
// workstation takes it.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kv/core/enum.hpp"
#include "kv/core/process.hpp"
#include "kv/remote/remote_http.hpp"
#include "kv/remote/remote_policy.hpp"

namespace kv {

// What the remote tool's badge shows. When several hold, the first in this
// order wins: a locked listener is locked even with a request waiting.
enum class ListenerState { off, locked, requestWaiting, listening };

template <>
struct EnumTraits<ListenerState> {
  static constexpr std::array entries = {
      std::pair{ListenerState::off, std::string_view("off")},
      std::pair{ListenerState::locked, std::string_view("locked")},
      std::pair{ListenerState::requestWaiting, std::string_view("requestWaiting")},
      std::pair{ListenerState::listening, std::string_view("listening")},
  };
};

// start, stop and the destructor are meant for one owning thread (the UI
// thread); port and takePending may be called from any thread.
class LocalRemoteListener {
 public:
  static constexpr std::string_view notReadyMessage = "O listener local não ficou pronto.";
  // Largest request read from one connection.
  static constexpr std::size_t maximumRequestBytes = 32000;
  // Most connections held open at once, while their requests arrive or
  // while what a client sends after its answer is drained; when full, the
  // oldest one whose head is still arriving is closed. Lowered further when
  // the open-file limit is small.
  static constexpr std::size_t maximumHeldConnections = 4096;

  // The token lives only in the policy in memory; it is never written anywhere.
  explicit LocalRemoteListener(std::string token);
  ~LocalRemoteListener();  // stops

  LocalRemoteListener(const LocalRemoteListener&) = delete;
  LocalRemoteListener& operator=(const LocalRemoteListener&) = delete;

  // Listens on 127.0.0.1:port (0 = any free port) and on [::1] at the same
  // port when the system has IPv6, so that no other program can take the
  // IPv6 half of "localhost". Returns once the listener serves or has
  // failed, within 2 s; a port that cannot be bound on either address (in
  // use) and a listener that is not ready both fail with notReadyMessage.
  // Starting a listener that already listens changes nothing. The
  // connection cap is sized from the soft open-file limit in force at start;
  // the application raises that limit once at its start
  // (OpenFileLimit::raiseToHardLimit), so that a flood of idle connections
  // runs into the cap rather than out of descriptors.
  [[nodiscard]] std::expected<void, AgentDispatchError> start(std::uint16_t port);
  // The bound port, 0 until a start succeeded; kept after stop.
  std::uint16_t port() const noexcept;
  // The pending excerpt, handed over exactly once.
  std::optional<std::string> takePending();
  // Off before start and after stop; otherwise locked, a request waiting, or
  // plainly listening. Callable from any thread.
  ListenerState state() const;
  // Called on the network thread, outside the lock, each time a request
  // locks the listener or leaves an excerpt waiting; the owner then reads
  // state(). Set it before start.
  void setStateObserver(std::function<void()> observer);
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

  // What a request's head earns while its body is still arriving: admitted
  // when it passes every check before its route, so that its connection is
  // kept until the body arrives. Counts nothing; a refused head is answered
  // through decide.
  struct HeadVerdict {
    bool admitted = false;
    bool expectsContinue = false;  // "Expect: 100-continue"
  };
  [[nodiscard]] HeadVerdict judgeHead(std::string_view head) const;

  mutable std::mutex lock_;
  RemotePolicy policy_;
  std::optional<std::string> pendingExcerpt_;
  std::function<void()> stateObserver_;
  std::atomic<std::uint16_t> port_{0};
  std::atomic<bool> listening_{false};
  std::unique_ptr<Network> network_;
};

// The response exactly as written on the wire: status line ("OK" for 200 and
// 202, "ERR" otherwise), headers sorted by name, Content-Length in UTF-8
// bytes, "Connection: close", a blank line and the body.
std::string remoteResponseWireText(const RemoteHTTPResponse& response);

}  // namespace kv
