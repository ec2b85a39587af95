#include "kv/remote/local_remote_listener.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>

#include <cerrno>

#include <array>
#include <chrono>
#include <future>
#include <list>
#include <optional>
#include <thread>

#include "kv/core/text.hpp"
#include "listener_resources.hpp"
#include "request_framing.hpp"

namespace kv {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A client that sends nothing, or stops half-way, is answered with what has
// arrived after this long instead of holding its socket forever.
constexpr auto requestDeadline = std::chrono::seconds(3);
// After an answer to a request that may not have been read whole, the rest is
// drained for at most this long and this many bytes, so that closing does not
// reset the connection before the client has read the answer.
constexpr auto lingerDeadline = std::chrono::seconds(1);
constexpr std::size_t lingerBytes = 4 << 20;
constexpr auto startupWait = std::chrono::seconds(2);
constexpr auto acceptRetryDelay = std::chrono::milliseconds(20);
constexpr int acceptBatch = 16;
// With port 0 the IPv4 port is chosen first; another program may hold the
// same port on ::1, so a few fresh ports are tried.
constexpr int anyPortAttempts = 8;

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

enum class Opening { opened, busy, failed };

}  // namespace

struct LocalRemoteListener::Network {
  // A connection whose answer could not be sent whole at once, or whose
  // client may still be sending: the rest of the answer is written, then the
  // connection is closed or drained first.
  struct Closing : std::enable_shared_from_this<Closing> {
    Closing(Network& network, tcp::socket socket, bool drainInput)
        : network(network), socket(std::move(socket)), timer(network.io), drainInput(drainInput) {}

    Network& network;
    tcp::socket socket;
    asio::steady_timer timer;
    std::string response;
    std::size_t drained = 0;
    bool drainInput;
    bool closed = false;
    std::list<std::shared_ptr<Closing>>::iterator position;

    void write(std::string remaining) {
      response = std::move(remaining);
      asio::async_write(socket, asio::buffer(response), [self = shared_from_this()](const asio::error_code& error, std::size_t) {
        if (error || !self->drainInput) {
          self->close();
        } else {
          self->linger();
        }
      });
    }

    // Closing a socket with unread input resets the connection, and a reset
    // can take the answer with it: shut the sending side instead and read
    // what is left for a bounded time.
    void linger() {
      if (closed) return;
      asio::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_send, ignored);
      timer.expires_after(lingerDeadline);
      timer.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) self->close();
      });
      awaitDrain();
    }

    void awaitDrain() {
      socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const asio::error_code& error) {
        if (self->closed) return;
        if (error) {
          self->close();
        } else {
          self->drain();
        }
      });
    }

    void drain() {
      const ssize_t count = ::recv(socket.native_handle(), network.buffer.data(), network.buffer.size(), 0);
      if (count > 0) drained += static_cast<std::size_t>(count);
      if ((count > 0 && drained < lingerBytes) || (count < 0 && wouldBlock(errno))) {
        awaitDrain();
      } else {
        close();
      }
    }

    void close() {
      if (closed) return;
      closed = true;
      asio::error_code ignored;
      timer.cancel();
      socket.close(ignored);
      network.closing.erase(position);
      network.returnMemoryAfterFlood();
    }
  };

  // A connection watched by the room's own epoll set rather than registered
  // with the reactor, so that it holds nothing but this entry and a flood of
  // them leaves no memory behind once they are gone. While its head arrives
  // it waits in `waiting`; once its head is admitted, in `admitted` until its
  // body has arrived; once answered with input perhaps still coming, in
  // `draining`. It moves between them spliced, so its address stays.
  enum class Stage { head, body, draining };
  struct Entry;
  using EntryList = std::list<Entry>;
  struct Entry {
    int fd;
    tcp protocol;
    Clock::time_point deadline;
    std::string received;
    EntryList::iterator position;
    Stage stage = Stage::head;
    std::size_t drained = 0;
  };

  // One listening socket, its address family and its retry timer.
  struct Door {
    Door(asio::io_context& io, tcp protocol) : acceptor(io), protocol(protocol), retry(io) {}
    tcp::acceptor acceptor;
    tcp protocol;
    asio::steady_timer retry;
  };

  explicit Network(LocalRemoteListener& owner)
      : owner(owner),
        ipv4(io, tcp::v4()),
        ipv6(io, tcp::v6()),
        room(io),
        deadlineTimer(io),
        work(asio::make_work_guard(io)) {}

  // Binds 127.0.0.1:port and, when the system has IPv6, [::1] on the same
  // port. `busy` means ::1 was taken at the port IPv4 got.
  Opening open(std::uint16_t port) {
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

  bool listenOn(Door& door, const tcp::endpoint& endpoint, asio::error_code& error) {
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

  void begin() {
    accept(ipv4);
    accept(ipv6);
    watchRoom();
  }

  void accept(Door& door) {
    if (!door.acceptor.is_open()) return;
    door.acceptor.async_wait(tcp::acceptor::wait_read, [this, &door](const asio::error_code& error) {
      if (error || !door.acceptor.is_open()) return;
      acceptReady(door);
    });
  }

  // Takes the connections that are waiting, a bounded batch per wake-up.
  void acceptReady(Door& door) {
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

  // Fast path: a request that has already arrived whole is read, decided,
  // answered and closed right here. Anything else waits in the room.
  void serve(int fd, const tcp& protocol) {
    std::string received;
    const ssize_t count = ::recv(fd, buffer.data(), maximumRequestBytes, 0);
    const bool blocked = count < 0 && wouldBlock(errno);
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

  // Writes the answer. True when the connection is dealt with (closed, or
  // handed to a Closing for the rest of the answer); false when the answer
  // went out whole but the client may still be sending: the caller then
  // drains it in the room.
  bool respond(int fd, const tcp& protocol, const std::string& received, bool unreadInput) {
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

  // Adds a connection to the room's epoll set and to the list, making room
  // first when the room is full; the list's end when it cannot be watched
  // (the connection is then closed).
  EntryList::iterator enter(Stage stage, int fd, const tcp& protocol, std::string received) {
    if (held() >= capacity) evictOldest();
    EntryList& list = listOf(stage);
    const bool drains = stage == Stage::draining;
    const auto deadline = Clock::now() + (drains ? Clock::duration(lingerDeadline) : Clock::duration(requestDeadline));
    auto entry = list.insert(list.end(), Entry{fd, protocol, deadline, std::move(received), {}, stage, 0});
    entry->position = entry;
    // Edge-triggered: each read takes all that has arrived (or fills the
    // request), so a readiness is never left behind.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.ptr = &*entry;
    if (::epoll_ctl(room.native_handle(), EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(fd);
      list.erase(entry);
      return list.end();
    }
    peakHeld = std::max(peakHeld, held());
    scheduleDeadline();
    return entry;
  }

  std::size_t held() const { return waiting.size() + admitted.size() + draining.size(); }

  EntryList& listOf(Stage stage) {
    switch (stage) {
      case Stage::head: return waiting;
      case Stage::body: return admitted;
      case Stage::draining: return draining;
    }
    return waiting;
  }

  // Moves an entry to another stage's list, where its deadline falls. An
  // admitted head keeps the deadline it arrived with; draining starts anew.
  void moveTo(Stage stage, Entry& entry) {
    EntryList& to = listOf(stage);
    if (stage == Stage::draining) entry.deadline = Clock::now() + lingerDeadline;
    auto before = to.end();
    while (before != to.begin() && std::prev(before)->deadline > entry.deadline) --before;
    to.splice(before, listOf(entry.stage), entry.position);
    entry.stage = stage;
    scheduleDeadline();
  }

  // Closes the oldest connection whose head is still arriving, without an
  // answer (or, with none, the oldest answered one being drained); false
  // when there is none. A connection whose head was admitted is never
  // closed to make room: only a holder of the token can open one, while
  // anyone can open heads that never end.
  bool evictOldest() {
    EntryList& list = waiting.empty() ? draining : waiting;
    if (list.empty()) return false;
    ::close(list.front().fd);
    list.pop_front();
    return true;
  }

  void watchRoom() {
    room.async_wait(asio::posix::stream_descriptor::wait_read, [this](const asio::error_code& error) {
      if (!error) serveRoom();
    });
  }

  void serveRoom() {
    if (stopping) return;
    std::array<epoll_event, 64> events{};
    const int ready = ::epoll_wait(room.native_handle(), events.data(), static_cast<int>(events.size()), 0);
    for (int i = 0; i < ready; ++i) {
      Entry& entry = *static_cast<Entry*>(events[static_cast<std::size_t>(i)].data.ptr);
      if (entry.stage == Stage::draining) {
        drain(entry);
      } else {
        continueRequest(entry);
      }
    }
    // A full batch may leave more behind: come back after the other work
    // instead of waiting for a readiness that has already been announced.
    if (ready == static_cast<int>(events.size())) {
      asio::post(io, [this] { serveRoom(); });
    } else {
      watchRoom();
    }
  }

  void continueRequest(Entry& entry) {
    const std::size_t space = maximumRequestBytes - entry.received.size();
    const ssize_t count = ::recv(entry.fd, buffer.data(), space, 0);
    if (count < 0 && wouldBlock(errno)) return;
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
  void judgeHead(Entry& entry, std::size_t headBytes) {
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

  // Answers a waiting connection with what has arrived; one whose client may
  // still be sending moves on to be drained.
  void answer(Entry& entry, bool unreadInput) {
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
  void startDraining(Entry& entry) {
    ::shutdown(entry.fd, SHUT_WR);
    drain(entry);
  }

  // Reads and drops what has arrived; closes at the end of the input, on an
  // error or past lingerBytes.
  void drain(Entry& entry) {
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

  // Drops an entry whose descriptor has been closed or handed on; closing
  // takes it out of the epoll set too, but a descriptor handed on stays open.
  void forget(Entry& entry) {
    ::epoll_ctl(room.native_handle(), EPOLL_CTL_DEL, entry.fd, nullptr);
    listOf(entry.stage).erase(entry.position);
    returnMemoryAfterFlood();
  }

  // Each list holds its entries in the order of their deadlines (entries
  // enter at their end with the latest deadline, and moveTo keeps the order),
  // so the earliest deadline is at the front of one of them. The timer is moved only
  // earlier; when it fires it looks again.
  void scheduleDeadline() {
    std::optional<Clock::time_point> next;
    for (const EntryList* list : {&waiting, &admitted, &draining}) {
      if (!list->empty() && (!next || list->front().deadline < *next)) next = list->front().deadline;
    }
    if (!next || (armedFor && *armedFor <= *next)) return;
    armedFor = next;
    // Moving the expiry cancels the earlier wait; its handler sees the error.
    deadlineTimer.expires_at(*next);
    deadlineTimer.async_wait([this](const asio::error_code& error) {
      if (error) return;
      armedFor.reset();
      answerLateRequests();
    });
  }

  // A client that sends nothing more is answered with what has arrived; it
  // may still be sending, so its input is drained after the answer. A client
  // still sending after its answer has had its time and is closed.
  void answerLateRequests() {
    const auto now = Clock::now();
    while (!draining.empty() && draining.front().deadline <= now) {
      ::close(draining.front().fd);
      forget(draining.front());
    }
    for (EntryList* list : {&waiting, &admitted}) {
      while (!list->empty() && list->front().deadline <= now) answer(list->front(), true);
    }
    scheduleDeadline();
  }

  void returnMemoryAfterFlood() {
    if (held() == 0 && closing.empty() && peakHeld >= listener_resources::floodSize) {
      peakHeld = 0;
      listener_resources::returnFreeMemory();
    }
  }

  // Runs on the network thread.
  void shutdown() {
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

  LocalRemoteListener& owner;
  asio::io_context io{1};
  Door ipv4;
  Door ipv6;
  // The room's epoll set (waiting and draining connections), watched by the
  // reactor as one descriptor.
  asio::posix::stream_descriptor room;
  asio::steady_timer deadlineTimer;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  // The one read buffer: every read happens on the network thread and is
  // copied out before the next.
  std::array<char, maximumRequestBytes> buffer{};
  std::size_t capacity = maximumHeldConnections;
  // Touched only on the network thread. Oldest first.
  EntryList waiting;
  EntryList admitted;
  EntryList draining;
  std::list<std::shared_ptr<Closing>> closing;
  std::size_t peakHeld = 0;
  std::optional<Clock::time_point> armedFor;
  bool stopping = false;
  std::thread thread;
};

LocalRemoteListener::LocalRemoteListener(std::string token) : policy_(std::move(token)) {}

LocalRemoteListener::~LocalRemoteListener() { stop(); }

std::expected<void, AgentDispatchError> LocalRemoteListener::start(std::uint16_t port) {
  if (network_) return {};
  const auto notReady = [] { return std::unexpected(AgentDispatchError::message(std::string(notReadyMessage))); };

  const std::size_t descriptors = listener_resources::raiseOpenFileLimit();
  std::unique_ptr<Network> network;
  for (int attempt = 0; attempt < (port == 0 ? anyPortAttempts : 1) && !network; ++attempt) {
    auto candidate = std::make_unique<Network>(*this);
    switch (candidate->open(port)) {
      case Opening::opened:
        network = std::move(candidate);
        break;
      case Opening::busy:
        continue;
      case Opening::failed:
        return notReady();
    }
  }
  if (!network) return notReady();
  network->capacity = listener_resources::connectionCapacity(descriptors, maximumHeldConnections);
  asio::error_code error;
  const std::uint16_t boundPort = network->ipv4.acceptor.local_endpoint(error).port();
  if (error || boundPort == 0) return notReady();

  auto ready = std::make_shared<std::promise<void>>();
  auto serving = ready->get_future();
  asio::post(network->io, [ready] { ready->set_value(); });
  network->begin();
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
  listening_ = false;
  Network* network = network_.get();
  asio::post(network->io, [network] { network->shutdown(); });
  network->work.reset();
  if (network->thread.joinable()) network->thread.join();
  network_.reset();
}

LocalRemoteListener::HeadVerdict LocalRemoteListener::judgeHead(std::string_view head) const {
  if (!text::isValidUtf8(head)) return {};
  const auto request = RemoteParser::parse(head);
  if (!request) return {};
  {
    std::lock_guard guard(lock_);
    if (!policy_.admitsHead(*request)) return {};
  }
  const auto expect = request->headers.find("expect");
  return {true, expect != request->headers.end() && text::lowercased(expect->second) == "100-continue"};
}

RemoteHTTPResponse LocalRemoteListener::decide(const std::string& received) {
  const std::string_view text = text::isValidUtf8(received) ? std::string_view(received) : std::string_view();
  std::function<void()> observer;
  auto response = [&] {
    std::lock_guard guard(lock_);
    auto request = RemoteParser::parse(text);
    if (!request) return RemoteHTTPResponse(400, {}, std::string(remote_body::badRequest));
    const bool wasLocked = policy_.locked;
    auto decided = policy_.handle(*request);
    if (decided.acceptedExcerpt) pendingExcerpt_ = decided.acceptedExcerpt;
    if (decided.acceptedExcerpt || policy_.locked != wasLocked) observer = stateObserver_;
    return decided;
  }();
  if (observer) observer();
  return response;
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
