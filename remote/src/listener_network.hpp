#pragma once
// The listener's network side, one io_context on one thread. Its work is
// split by concern, one file each, to be read in this order:
//   listener_accepting.cpp  the two listening sockets (127.0.0.1 and ::1) and
//                           taking connections from them
//   listener_reading.cpp    reading a request until it is whole, judging its
//                           head as soon as the head has ended
//   listener_answering.cpp  writing the answer and draining what a client
//                           still sends after it
//   listener_room.cpp       the held connections: their epoll set, their
//                           lists and deadlines, and who makes room when full
// local_remote_listener.cpp starts and stops it and holds the policy.

#include <array>
#include <asio.hpp>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kv/remote/local_remote_listener.hpp"

namespace kv::listener_network {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A client that sends nothing, or stops half-way, is answered with what has
// arrived after this long instead of holding its socket forever.
inline constexpr auto requestDeadline = std::chrono::seconds(3);
// After an answer to a request that may not have been read whole, the rest is
// drained for at most this long and this many bytes, so that closing does not
// reset the connection before the client has read the answer.
inline constexpr auto lingerDeadline = std::chrono::seconds(1);
inline constexpr std::size_t lingerBytes = 4 << 20;

// Whether a failed read or write only has to wait for the socket.
inline bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

enum class Opening { opened, busy, failed };

}  // namespace kv::listener_network

namespace kv {

struct LocalRemoteListener::Network {
  using tcp = listener_network::tcp;
  using Clock = listener_network::Clock;

  // A connection whose answer could not be sent whole at once: the reactor
  // writes the rest, then closes it or, when its client may still be
  // sending, drains it first (listener_answering.cpp).
  struct Closing : std::enable_shared_from_this<Closing> {
    Closing(Network& network, tcp::socket socket, bool drainInput);
    void write(std::string remaining);
    void linger();
    void awaitDrain();
    void drain();
    void close();

    Network& network;
    tcp::socket socket;
    asio::steady_timer timer;
    std::string response;
    std::size_t drained = 0;
    bool drainInput;
    bool closed = false;
    std::list<std::shared_ptr<Closing>>::iterator position;
  };

  // A held connection, watched by the room's own epoll set rather than
  // registered with the reactor, so that it holds nothing but this entry and
  // a flood of them leaves no memory behind once they are gone. While its
  // head arrives it waits in `waiting`; once its head is admitted, in
  // `admitted` until its body has arrived; once answered with input perhaps
  // still coming, in `draining`. It moves between them spliced, so its
  // address stays.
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

  explicit Network(LocalRemoteListener& owner);

  // listener_accepting.cpp
  // Binds 127.0.0.1:port and, when the system has IPv6, [::1] on the same
  // port. `busy` means ::1 was taken at the port IPv4 got.
  listener_network::Opening open(std::uint16_t port);
  bool listenOn(Door& door, const tcp::endpoint& endpoint, asio::error_code& error);
  // Starts accepting and watching the room; runs before the thread starts.
  void begin();
  void accept(Door& door);
  void acceptReady(Door& door);
  // Runs on the network thread: closes the doors and every connection.
  void shutdown();

  // listener_reading.cpp
  void serve(int fd, const tcp& protocol);
  void continueRequest(Entry& entry);
  void judgeHead(Entry& entry, std::size_t headBytes);

  // listener_answering.cpp
  bool respond(int fd, const tcp& protocol, const std::string& received, bool unreadInput);
  void answer(Entry& entry, bool unreadInput);
  void startDraining(Entry& entry);
  void drain(Entry& entry);

  // listener_room.cpp
  EntryList::iterator enter(Stage stage, int fd, const tcp& protocol, std::string received);
  std::size_t held() const;
  EntryList& listOf(Stage stage);
  void moveTo(Stage stage, Entry& entry);
  bool evictOldest();
  void watchRoom();
  void serveRoom();
  void forget(Entry& entry);
  void scheduleDeadline();
  void answerLateRequests();
  void returnMemoryAfterFlood();

  LocalRemoteListener& owner;
  asio::io_context io{1};
  Door ipv4;
  Door ipv6;
  // The room's epoll set (held connections), watched by the reactor as one
  // descriptor.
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

}  // namespace kv
