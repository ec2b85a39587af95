// Reading a request: a connection's bytes until the request is whole, cut at
// the size cap, or closed; its head judged as soon as it has ended.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "listener_network.hpp"
#include "request_framing.hpp"

namespace kv {

// Fast path: a request that has already arrived whole is read, decided,
// answered and closed right here. Anything else waits in the room.
void LocalRemoteListener::Network::serve(int fd, const tcp& protocol) {
  std::string received;
  const ssize_t count = ::recv(fd, buffer.data(), maximumRequestBytes, 0);
  const bool blocked = count < 0 && listener_network::wouldBlock(errno);
  if (count > 0) received.assign(buffer.data(), static_cast<std::size_t>(count));
  const auto shape = request_framing::examine(received, maximumRequestBytes);
  const bool full = received.size() >= maximumRequestBytes;
  if (blocked || (count > 0 && !shape.complete && !full)) {
    const auto entry = enter(Stage::head, fd, protocol, std::move(received));
    if (entry != waiting.end() && shape.headBytes > 0) judgeHead(*entry, shape.headBytes);
    return;
  }
  // Complete, cut at the size cap, or closed by the peer (or failed) after
  // what arrived.
  if (respond(fd, protocol, received, count > 0 && (full || shape.surplus))) return;
  const auto entry = enter(Stage::draining, fd, protocol, {});
  if (entry != draining.end()) startDraining(*entry);
}

void LocalRemoteListener::Network::continueRequest(Entry& entry) {
  const std::size_t space = maximumRequestBytes - entry.received.size();
  const ssize_t count = ::recv(entry.fd, buffer.data(), space, 0);
  if (count < 0 && listener_network::wouldBlock(errno)) return;
  if (count > 0) entry.received.append(buffer.data(), static_cast<std::size_t>(count));
  const auto shape = request_framing::examine(entry.received, maximumRequestBytes);
  const bool full = entry.received.size() >= maximumRequestBytes;
  if (count > 0 && !shape.complete && !full) {
    if (entry.stage == Stage::head && shape.headBytes > 0) judgeHead(entry, shape.headBytes);
    return;
  }
  answer(entry, count > 0 && (full || shape.surplus));
}

// A head that has ended while its body is still coming is judged at once.
// Refused, it is answered on the head alone (its input is then drained);
// admitted, its connection waits for the body and is never evicted, and a
// client that asked first is told to go on.
void LocalRemoteListener::Network::judgeHead(Entry& entry, std::size_t headBytes) {
  const auto verdict = owner.judgeHead(std::string_view(entry.received).substr(0, headBytes));
  if (!verdict.admitted) {
    // A body cut in the middle of a character must not turn the refusal
    // into 400: the head alone decides it.
    entry.received.resize(headBytes);
    answer(entry, true);
    return;
  }
  moveTo(Stage::body, entry);
  if (!verdict.expectsContinue) return;
  constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
  if (::send(entry.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(proceed.size())) {
    ::close(entry.fd);
    forget(entry);
  }
}

}  // namespace kv
