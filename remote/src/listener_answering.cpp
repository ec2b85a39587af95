// Answering: writing the decided answer, then closing the connection or, when
// its client may still be sending, draining that input for a bounded time so
// that closing does not reset the answer away.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "listener_network.hpp"

namespace kv {

using listener_network::lingerBytes;
using listener_network::lingerDeadline;
using listener_network::wouldBlock;

// Writes the answer. True when the connection is dealt with (closed, or
// handed to a Closing for the rest of the answer); false when the answer
// went out whole but the client may still be sending: the caller then
// drains it in the room.
bool LocalRemoteListener::Network::respond(int fd, const tcp& protocol, const std::string& received, bool unreadInput) {
  const std::string wire = remoteResponseWireText(owner.decide(received));
  const ssize_t sent = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
  if (sent < 0 || (static_cast<std::size_t>(sent) == wire.size() && !unreadInput)) {
    ::close(fd);
    return true;
  }
  if (static_cast<std::size_t>(sent) == wire.size()) return false;
  // The answer did not fit in the socket's buffer (it hardly ever happens
  // with answers this small): the reactor writes the rest.
  tcp::socket socket(io);
  asio::error_code error;
  socket.assign(protocol, fd, error);
  if (error) {
    ::close(fd);
    return true;
  }
  auto connection = std::make_shared<Closing>(*this, std::move(socket), unreadInput);
  connection->position = closing.insert(closing.end(), connection);
  connection->write(wire.substr(static_cast<std::size_t>(sent)));
  return true;
}

// Answers a held connection with what has arrived; one whose client may
// still be sending moves on to be drained.
void LocalRemoteListener::Network::answer(Entry& entry, bool unreadInput) {
  if (respond(entry.fd, entry.protocol, entry.received, unreadInput)) {
    forget(entry);
    return;
  }
  moveTo(Stage::draining, entry);
  std::string().swap(entry.received);
  startDraining(entry);
}

// Closing a socket with unread input resets the connection, and a reset
// can take the answer with it: shut the sending side instead and read what
// is left for a bounded time.
void LocalRemoteListener::Network::startDraining(Entry& entry) {
  ::shutdown(entry.fd, SHUT_WR);
  drain(entry);
}

// Reads and drops what has arrived; closes at the end of the input, on an
// error or past lingerBytes.
void LocalRemoteListener::Network::drain(Entry& entry) {
  for (;;) {
    const ssize_t count = ::recv(entry.fd, buffer.data(), buffer.size(), 0);
    if (count > 0) {
      entry.drained += static_cast<std::size_t>(count);
      if (entry.drained < lingerBytes) continue;
    } else if (count < 0 && wouldBlock(errno)) {
      return;
    }
    break;
  }
  ::close(entry.fd);
  forget(entry);
}

LocalRemoteListener::Network::Closing::Closing(Network& network, tcp::socket socket, bool drainInput)
    : network(network), socket(std::move(socket)), timer(network.io), drainInput(drainInput) {}

void LocalRemoteListener::Network::Closing::write(std::string remaining) {
  response = std::move(remaining);
  asio::async_write(socket, asio::buffer(response),
                    [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                      if (error || !self->drainInput) {
                        self->close();
                      } else {
                        self->linger();
                      }
                    });
}

// The same bounded drain as startDraining, through the reactor.
void LocalRemoteListener::Network::Closing::linger() {
  if (closed) return;
  asio::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  timer.expires_after(lingerDeadline);
  timer.async_wait([self = shared_from_this()](const asio::error_code& error) {
    if (!error) self->close();
  });
  awaitDrain();
}

void LocalRemoteListener::Network::Closing::awaitDrain() {
  socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const asio::error_code& error) {
    if (self->closed) return;
    if (error) {
      self->close();
    } else {
      self->drain();
    }
  });
}

void LocalRemoteListener::Network::Closing::drain() {
  const ssize_t count = ::recv(socket.native_handle(), network.buffer.data(), network.buffer.size(), 0);
  if (count > 0) drained += static_cast<std::size_t>(count);
  if ((count > 0 && drained < lingerBytes) || (count < 0 && wouldBlock(errno))) {
    awaitDrain();
  } else {
    close();
  }
}

void LocalRemoteListener::Network::Closing::close() {
  if (closed) return;
  closed = true;
  asio::error_code ignored;
  timer.cancel();
  socket.close(ignored);
  network.closing.erase(position);
  network.returnMemoryAfterFlood();
}

std::string remoteResponseWireText(const RemoteHTTPResponse& response) {
  std::string wire;
  wire.reserve(256 + response.body.size());
  wire += "HTTP/1.1 ";
  wire += std::to_string(response.status);
  wire += response.status == 200 || response.status == 202 ? " OK\r\n" : " ERR\r\n";
  for (const auto& [name, value] : response.headers) {
    wire += name;
    wire += ": ";
    wire += value;
    wire += "\r\n";
  }
  wire += "Content-Length: ";
  wire += std::to_string(response.body.size());
  wire += "\r\nConnection: close\r\n\r\n";
  wire += response.body;
  return wire;
}

}  // namespace kv
