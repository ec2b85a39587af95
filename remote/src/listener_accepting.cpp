// Accepting: the two listening sockets, 127.0.0.1 and [::1] on the same port,
// and taking the connections that arrive on them.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "listener_network.hpp"

namespace kv {
namespace {

using listener_network::Opening;

constexpr auto acceptRetryDelay = std::chrono::milliseconds(20);
constexpr int acceptBatch = 16;

}  // namespace

LocalRemoteListener::Network::Network(LocalRemoteListener& owner)
    : owner(owner),
      ipv4(io, tcp::v4()),
      ipv6(io, tcp::v6()),
      room(io),
      deadlineTimer(io),
      work(asio::make_work_guard(io)) {}

Opening LocalRemoteListener::Network::open(std::uint16_t port) {
  const int roomFd = ::epoll_create1(EPOLL_CLOEXEC);
  if (roomFd < 0) return Opening::failed;
  asio::error_code error;
  room.assign(roomFd, error);
  if (error) {
    ::close(roomFd);
    return Opening::failed;
  }
  if (!listenOn(ipv4, tcp::endpoint(asio::ip::address_v4::loopback(), port), error)) return Opening::failed;
  const std::uint16_t bound = ipv4.acceptor.local_endpoint(error).port();
  if (error || bound == 0) return Opening::failed;
  if (!listenOn(ipv6, tcp::endpoint(asio::ip::address_v6::loopback(), bound), error)) {
    asio::error_code ignored;
    ipv6.acceptor.close(ignored);
    // No IPv6 in this system (or no ::1 on it): nobody can take it either.
    if (error.value() == EAFNOSUPPORT || error.value() == EADDRNOTAVAIL || error.value() == EPROTONOSUPPORT) {
      return Opening::opened;
    }
    return error.value() == EADDRINUSE ? Opening::busy : Opening::failed;
  }
  return Opening::opened;
}

bool LocalRemoteListener::Network::listenOn(Door& door, const tcp::endpoint& endpoint, asio::error_code& error) {
  auto& acceptor = door.acceptor;
  acceptor.open(door.protocol, error);
  if (!error && door.protocol == tcp::v6()) acceptor.set_option(asio::ip::v6_only(true), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return false;
  // Hand a connection over only once its first bytes (or its close) have
  // arrived, so the request can usually be answered at once; a silent
  // client is still handed over after about a second and then answered on
  // the request deadline.
  const int deferSeconds = 1;
  ::setsockopt(acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
  return true;
}

void LocalRemoteListener::Network::begin() {
  accept(ipv4);
  accept(ipv6);
  watchRoom();
}

void LocalRemoteListener::Network::accept(Door& door) {
  if (!door.acceptor.is_open()) return;
  door.acceptor.async_wait(tcp::acceptor::wait_read, [this, &door](const asio::error_code& error) {
    if (error || !door.acceptor.is_open()) return;
    acceptReady(door);
  });
}

// Takes the connections that are waiting, a bounded batch per wake-up.
void LocalRemoteListener::Network::acceptReady(Door& door) {
  for (int taken = 0; taken < acceptBatch; ++taken) {
    const int fd = ::accept4(door.acceptor.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      serve(fd, door.protocol);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    // Out of descriptors: the oldest waiting connection makes room. With
    // none to close, try again shortly instead of spinning.
    if ((errno == EMFILE || errno == ENFILE) && evictOldest()) continue;
    door.retry.expires_after(acceptRetryDelay);
    door.retry.async_wait([this, &door](const asio::error_code& waitError) {
      if (!waitError) accept(door);
    });
    return;
  }
  accept(door);
}

void LocalRemoteListener::Network::shutdown() {
  stopping = true;
  asio::error_code ignored;
  for (Door* door : {&ipv4, &ipv6}) {
    door->acceptor.close(ignored);
    door->retry.cancel();
  }
  deadlineTimer.cancel();
  room.close(ignored);
  for (EntryList* list : {&waiting, &admitted, &draining}) {
    for (const auto& entry : *list) ::close(entry.fd);
    list->clear();
  }
  while (!closing.empty()) {
    const auto connection = closing.front();
    connection->close();
  }
}

}  // namespace kv
