#include "kv/remote/local_remote_listener.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>

#include <cerrno>

#include <array>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "kv/core/text.hpp"

namespace kv {
namespace {

using asio::ip::tcp;

// A client that sends nothing, or stops half-way, is answered with what has
// arrived after this long instead of holding its socket forever.
constexpr auto requestDeadline = std::chrono::seconds(3);
// After an answer to a request that did not arrive whole, the rest is drained
// for at most this long so that closing does not reset the connection before
// the client has read the answer.
constexpr auto lingerDeadline = std::chrono::seconds(1);
constexpr auto startupWait = std::chrono::seconds(2);
constexpr auto acceptRetryDelay = std::chrono::milliseconds(20);
constexpr int acceptBatch = 16;

// The Content-Length of a complete head, 0 when absent or unreadable.
std::size_t contentLength(std::string_view head) {
  for (std::string_view line : text::split(head, "\r\n")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (text::lowercased(text::trimWhitespace(line.substr(0, colon))) != "content-length") continue;
    const std::string_view value = text::trimWhitespace(line.substr(colon + 1));
    std::size_t length = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return 0;
      length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(c - '0'), LocalRemoteListener::maximumRequestBytes);
    }
    return length;
  }
  return 0;
}

// True once the head and the body its Content-Length announces have arrived.
bool isComplete(std::string_view received) {
  const std::size_t headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return false;
  const std::size_t bodyStart = headEnd + 4;
  return received.size() - bodyStart >= contentLength(received.substr(0, headEnd));
}

}  // namespace

struct LocalRemoteListener::Network {
  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(Network& network, tcp::socket socket, std::string received)
        : network(network), socket(std::move(socket)), timer(network.io), received(std::move(received)) {}

    Network& network;
    tcp::socket socket;
    asio::steady_timer timer;
    std::array<char, 8192> chunk{};
    std::string received;
    std::string response;
    // Whether the client may still be sending: the answer came on the
    // deadline or at the size cap rather than after a complete request.
    bool unreadInput = true;
    bool answered = false;
    bool closed = false;

    // Reads the rest of a request whose first bytes (possibly none) arrived
    // on the fast path.
    void begin() {
      timer.expires_after(requestDeadline);
      timer.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) self->answer();
      });
      read();
    }

    void read() {
      const std::size_t room = maximumRequestBytes - received.size();
      socket.async_read_some(asio::buffer(chunk.data(), std::min(chunk.size(), room)),
                             [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
                               if (self->answered) return;
                               self->received.append(self->chunk.data(), count);
                               const bool complete = isComplete(self->received);
                               if (error || complete || self->received.size() >= maximumRequestBytes) {
                                 self->unreadInput = !error && !complete;
                                 self->answer();
                               } else {
                                 self->read();
                               }
                             });
    }

    void answer() {
      if (answered || closed) return;
      answered = true;
      timer.cancel();
      // Answering on the deadline leaves a read pending; it must finish
      // before the drain after the answer reads again.
      asio::error_code ignored;
      socket.cancel(ignored);
      write(remoteResponseWireText(network.owner.decide(received)));
    }

    // Writes what the fast path could not send at once.
    void write(std::string remaining) {
      answered = true;
      response = std::move(remaining);
      asio::async_write(socket, asio::buffer(response), [self = shared_from_this()](const asio::error_code& error, std::size_t) {
        if (error || !self->unreadInput) {
          self->close();
        } else {
          self->linger();
        }
      });
    }

    void linger() {
      if (closed) return;
      asio::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_send, ignored);
      timer.expires_after(lingerDeadline);
      timer.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) self->close();
      });
      drain();
    }

    void drain() {
      socket.async_read_some(asio::buffer(chunk), [self = shared_from_this()](const asio::error_code& error, std::size_t) {
        if (error) {
          self->close();
        } else if (!self->closed) {
          self->drain();
        }
      });
    }

    void close() {
      if (closed) return;
      closed = true;
      answered = true;
      asio::error_code ignored;
      timer.cancel();
      socket.close(ignored);
      network.connections.erase(shared_from_this());
    }
  };

  explicit Network(LocalRemoteListener& owner)
      : owner(owner), acceptor(io), retryTimer(io), work(asio::make_work_guard(io)) {}

  void accept() {
    acceptor.async_wait(tcp::acceptor::wait_read, [this](const asio::error_code& error) {
      if (error || !acceptor.is_open()) return;
      acceptReady();
    });
  }

  // Takes the connections that are waiting, a bounded batch per wake-up.
  void acceptReady() {
    for (int taken = 0; taken < acceptBatch; ++taken) {
      const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        serve(fd);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      // Out of descriptors and the like: try again shortly instead of spinning.
      retryTimer.expires_after(acceptRetryDelay);
      retryTimer.async_wait([this](const asio::error_code& waitError) {
        if (!waitError && acceptor.is_open()) accept();
      });
      return;
    }
    accept();
  }

  // Fast path: a request that has already arrived whole is read, decided,
  // answered and closed right here, without registering the socket with the
  // reactor. Anything else continues as an asynchronous connection.
  void serve(int fd) {
    std::string received;
    const ssize_t count = ::recv(fd, fastChunk.data(), fastChunk.size(), 0);
    const bool wouldBlock = count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    if (count > 0) received.assign(fastChunk.data(), static_cast<std::size_t>(count));
    if (!wouldBlock && (count <= 0 || isComplete(received))) {
      // Complete, or closed by the peer (or failed) after what arrived.
      const std::string wire = remoteResponseWireText(owner.decide(received));
      const ssize_t sent = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
      if (sent < 0 || static_cast<std::size_t>(sent) == wire.size()) {
        ::close(fd);
        return;
      }
      if (auto connection = adopt(fd, std::move(received))) {
        connection->unreadInput = false;
        connection->write(wire.substr(static_cast<std::size_t>(sent)));
      }
      return;
    }
    if (auto connection = adopt(fd, std::move(received))) connection->begin();
  }

  std::shared_ptr<Connection> adopt(int fd, std::string received) {
    tcp::socket socket(io);
    asio::error_code error;
    socket.assign(tcp::v4(), fd, error);
    if (error) {
      ::close(fd);
      return nullptr;
    }
    auto connection = std::make_shared<Connection>(*this, std::move(socket), std::move(received));
    connections.insert(connection);
    return connection;
  }

  // Runs on the network thread.
  void shutdown() {
    asio::error_code ignored;
    acceptor.close(ignored);
    retryTimer.cancel();
    const auto open = connections;
    for (const auto& connection : open) connection->close();
    connections.clear();
  }

  LocalRemoteListener& owner;
  asio::io_context io{1};
  tcp::acceptor acceptor;
  asio::steady_timer retryTimer;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::array<char, 8192> fastChunk{};
  // Touched only on the network thread.
  std::set<std::shared_ptr<Connection>> connections;
  std::thread thread;
};

LocalRemoteListener::LocalRemoteListener(std::string token) : policy_(std::move(token)) {}

LocalRemoteListener::~LocalRemoteListener() { stop(); }

std::expected<void, AgentDispatchError> LocalRemoteListener::start(std::uint16_t port) {
  if (network_) return {};
  const auto notReady = [] { return std::unexpected(AgentDispatchError::message(std::string(notReadyMessage))); };

  auto network = std::make_unique<Network>(*this);
  asio::error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  network->acceptor.open(endpoint.protocol(), error);
  if (!error) network->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) network->acceptor.bind(endpoint, error);
  if (!error) network->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) {
    // Hand a connection over only once its first bytes (or its close) have
    // arrived, so the request can usually be answered at once; a silent
    // client is still handed over after about a second and then answered on
    // the request deadline.
    const int deferSeconds = 1;
    ::setsockopt(network->acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
  }
  if (error) return notReady();
  const std::uint16_t boundPort = network->acceptor.local_endpoint(error).port();
  if (error || boundPort == 0) return notReady();

  auto ready = std::make_shared<std::promise<void>>();
  auto serving = ready->get_future();
  asio::post(network->io, [ready] { ready->set_value(); });
  network->accept();
  try {
    network->thread = std::thread([io = &network->io] { io->run(); });
  } catch (const std::system_error&) {
    return notReady();
  }
  if (serving.wait_for(startupWait) != std::future_status::ready) {
    network_ = std::move(network);
    stop();
    return notReady();
  }
  port_ = boundPort;
  network_ = std::move(network);
  return {};
}

std::uint16_t LocalRemoteListener::port() const noexcept { return port_; }

std::optional<std::string> LocalRemoteListener::takePending() {
  std::lock_guard guard(lock_);
  return std::exchange(pendingExcerpt_, std::nullopt);
}

void LocalRemoteListener::stop() {
  if (!network_) return;
  Network* network = network_.get();
  asio::post(network->io, [network] { network->shutdown(); });
  network->work.reset();
  if (network->thread.joinable()) network->thread.join();
  network_.reset();
}

RemoteHTTPResponse LocalRemoteListener::decide(const std::string& received) {
  const std::string_view text = text::isValidUtf8(received) ? std::string_view(received) : std::string_view();
  std::lock_guard guard(lock_);
  if (auto request = RemoteParser::parse(text)) {
    auto response = policy_.handle(*request);
    if (response.acceptedExcerpt) pendingExcerpt_ = response.acceptedExcerpt;
    return response;
  }
  return RemoteHTTPResponse(400, {}, std::string(remote_body::badRequest));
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
