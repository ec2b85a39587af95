// The room: the connections held while their request arrives or while what
// a client sends after its answer is drained. One epoll set watches them all;
// three lists, oldest first, keep them by stage with their deadlines; when
// the room is full, a connection whose head never ended makes room.
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "listener_network.hpp"
#include "listener_resources.hpp"

namespace kv {

using listener_network::lingerDeadline;
using listener_network::requestDeadline;

// Adds a connection to the room's epoll set and to its stage's list, making
// room first when the room is full; the list's end when it cannot be
// watched (the connection is then closed).
LocalRemoteListener::Network::EntryList::iterator LocalRemoteListener::Network::enter(Stage stage, int fd,
                                                                                      const tcp& protocol,
                                                                                      std::string received) {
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

std::size_t LocalRemoteListener::Network::held() const { return waiting.size() + admitted.size() + draining.size(); }

LocalRemoteListener::Network::EntryList& LocalRemoteListener::Network::listOf(Stage stage) {
  switch (stage) {
    case Stage::head: return waiting;
    case Stage::body: return admitted;
    case Stage::draining: return draining;
  }
  return waiting;
}

// Moves an entry to another stage's list, where its deadline falls. An
// admitted head keeps the deadline it arrived with; draining starts anew.
void LocalRemoteListener::Network::moveTo(Stage stage, Entry& entry) {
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
bool LocalRemoteListener::Network::evictOldest() {
  EntryList& list = waiting.empty() ? draining : waiting;
  if (list.empty()) return false;
  ::close(list.front().fd);
  list.pop_front();
  return true;
}

void LocalRemoteListener::Network::watchRoom() {
  room.async_wait(asio::posix::stream_descriptor::wait_read, [this](const asio::error_code& error) {
    if (!error) serveRoom();
  });
}

void LocalRemoteListener::Network::serveRoom() {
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

// Drops an entry whose descriptor has been closed or handed on; closing
// takes it out of the epoll set too, but a descriptor handed on stays open.
void LocalRemoteListener::Network::forget(Entry& entry) {
  ::epoll_ctl(room.native_handle(), EPOLL_CTL_DEL, entry.fd, nullptr);
  listOf(entry.stage).erase(entry.position);
  returnMemoryAfterFlood();
}

// Each list holds its entries in the order of their deadlines (entries
// enter at their end with the latest deadline, and moveTo keeps the order),
// so the earliest deadline is at the front of one of them. The timer is
// moved only earlier; when it fires it looks again.
void LocalRemoteListener::Network::scheduleDeadline() {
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
void LocalRemoteListener::Network::answerLateRequests() {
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

void LocalRemoteListener::Network::returnMemoryAfterFlood() {
  if (held() == 0 && closing.empty() && peakHeld >= listener_resources::floodSize) {
    peakHeld = 0;
    listener_resources::returnFreeMemory();
  }
}

}  // namespace kv
