// The listener's public face: starting and stopping the network side, and
// the policy and pending excerpt that every connection shares under the lock.
// How connections are accepted, read, answered and held is in the
// listener_*.cpp files (see listener_network.hpp).
#include "kv/remote/local_remote_listener.hpp"

#include <future>

#include "kv/core/open_file_limit.hpp"
#include "kv/core/text.hpp"
#include "listener_network.hpp"
#include "listener_resources.hpp"

namespace kv {
namespace {

using listener_network::Opening;

// How long start waits for the network thread to run its first posted handler before it gives up
// and stops that thread.
constexpr auto startupWait = std::chrono::seconds(2);
// With port 0 the IPv4 port is chosen first; another program may hold the
// same port on ::1, so a few fresh ports are tried.
constexpr int anyPortAttempts = 8;

}  // namespace

LocalRemoteListener::LocalRemoteListener(std::string token) : policy_(std::move(token)) {}

LocalRemoteListener::~LocalRemoteListener() { stop(); }

// Calling start while already running succeeds without change. With port 0, an open that reports
// busy is retried with a fresh Network up to anyPortAttempts times. An explicit port gets a single
// attempt, so busy there ends in notReady, as does failed at any attempt.
std::expected<void, AgentDispatchError> LocalRemoteListener::start(std::uint16_t port) {
  if (network_) return {};
  const auto notReady = [] { return std::unexpected(AgentDispatchError::message(std::string(notReadyMessage))); };

  std::unique_ptr<Network> network;
  for (int attempt = 0; attempt < (port == 0 ? anyPortAttempts : 1) && !network; ++attempt) {
    auto candidate = std::make_unique<Network>(*this);
    switch (candidate->open(port)) {
      case Opening::opened: network = std::move(candidate); break;
      case Opening::busy: continue;
      case Opening::failed: return notReady();
    }
  }
  if (!network) return notReady();
  // The limit is the application's to raise, once at its start.
  network->capacity = listener_resources::connectionCapacity(OpenFileLimit::soft(), maximumHeldConnections);
  asio::error_code error;
  const std::uint16_t boundPort = network->ipv4.acceptor.local_endpoint(error).port();
  // A bound port of 0 means no port could be learned from the IPv4 acceptor, so there is nothing
  // to report to callers.
  if (error || boundPort == 0) return notReady();

  auto ready = std::make_shared<std::promise<void>>();
  auto serving = ready->get_future();
  // The handler can only run once io->run() is going on the new thread, so the future turning
  // ready shows that the reactor is being served.
  asio::post(network->io, [ready] { ready->set_value(); });
  network->begin();
  try {
    network->thread = std::thread([io = &network->io] { io->run(); });
  } catch (const std::system_error&) {
    return notReady();
  }
  // network_ is set before stop() so that stop can post the shutdown and join the thread it
  // started.
  if (serving.wait_for(startupWait) != std::future_status::ready) {
    network_ = std::move(network);
    stop();
    return notReady();
  }
  port_ = boundPort;
  network_ = std::move(network);
  listening_ = true;
  return {};
}

std::uint16_t LocalRemoteListener::port() const noexcept { return port_; }

std::optional<std::string> LocalRemoteListener::takePending() {
  std::lock_guard guard(lock_);
  return std::exchange(pendingExcerpt_, std::nullopt);
}

ListenerState LocalRemoteListener::state() const {
  if (!listening_) return ListenerState::off;
  std::lock_guard guard(lock_);
  if (policy_.locked) return ListenerState::locked;
  if (pendingExcerpt_) return ListenerState::requestWaiting;
  return ListenerState::listening;
}

void LocalRemoteListener::setStateObserver(std::function<void()> observer) {
  std::lock_guard guard(lock_);
  stateObserver_ = std::move(observer);
}

void LocalRemoteListener::stop() {
  if (!network_) return;
  // Order matters here. listening_ is cleared first so state() reads off. The shutdown runs on the
  // network thread. The work guard is released so run() returns once the queue is empty. The join
  // comes before the Network is freed, so no handler touches it afterwards.
  listening_ = false;
  Network* network = network_.get();
  asio::post(network->io, [network] { network->shutdown(); });
  network->work.reset();
  if (network->thread.joinable()) network->thread.join();
  network_.reset();
}

LocalRemoteListener::HeadVerdict LocalRemoteListener::judgeHead(std::string_view head) const {
  // Every refusal returns a default HeadVerdict, which is not admitted.
  if (!text::isValidUtf8(head)) return {};
  const auto request = RemoteParser::parse(head);
  if (!request) return {};
  {
    std::lock_guard guard(lock_);
    if (!policy_.admitsHead(*request)) return {};
  }
  const auto expect = request->headers.find("expect");
  // parse lower-cases header names, so the key "expect" is found whatever case the client used.
  // The value is lower-cased too, so "100-Continue" counts.
  return {true, expect != request->headers.end() && text::lowercased(expect->second) == "100-continue"};
}

RemoteHTTPResponse LocalRemoteListener::decide(const std::string& received) {
  // Invalid UTF-8 is parsed as empty text, which parse rejects for having no lines, giving 400.
  const std::string_view text = text::isValidUtf8(received) ? std::string_view(received) : std::string_view();
  std::function<void()> observer;
  auto response = [&] {
    std::lock_guard guard(lock_);
    auto request = RemoteParser::parse(text);
    if (!request) return RemoteHTTPResponse(400, {}, std::string(remote_body::badRequest));
    const bool wasLocked = policy_.locked;
    auto decided = policy_.handle(*request);
    if (decided.acceptedExcerpt) pendingExcerpt_ = decided.acceptedExcerpt;
    // The observer is copied under the lock but called after it is released, so it can call
    // state() or takePending(), which take lock_ themselves.
    if (decided.acceptedExcerpt || policy_.locked != wasLocked) observer = stateObserver_;
    return decided;
  }();
  if (observer) observer();
  return response;
}

}  // namespace kv
