// Slow-connection flood against a running listener: holds N connections that
// trickle a request head one byte at a time (reopening each one the listener
// closes), and meanwhile times legitimate GET /status requests, each on a
// fresh connection. Prints the latency figures without and during the flood.
// Usage: remote_flood <port> [slow connections] [requests]; the token comes
// from KV_REMOTE_TOKEN.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::uint16_t port = 0;

sockaddr_in loopback() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A legitimate request not answered within this long counts as timed out.
constexpr int requestTimeoutSeconds = 5;
// A phase stops early once this many requests have timed out: the figures
// are clear by then, and each costs the whole time-out.
constexpr int mostTimeouts = 20;

struct Latencies {
  std::vector<double> milliseconds;  // answered requests
  int failures = 0;                  // refused, cut or timed out
};

// One legitimate request on a fresh connection, timed from connect to the
// end of the answer.
void timeOne(const std::string& request, Latencies& into) {
  const auto start = Clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval timeout{requestTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const auto address = loopback();
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[1024];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!answer.starts_with("HTTP/1.1 200 ")) {
    into.failures += 1;
    return;
  }
  into.milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

Latencies timeMany(const std::string& request, int count) {
  Latencies latencies;
  for (int i = 0; i < count && latencies.failures < mostTimeouts; ++i) {
    timeOne(request, latencies);
    std::this_thread::sleep_for(10ms);
  }
  return latencies;
}

// A percentile over every attempt: a failed request ranks above every
// answered one, and a percentile that lands on one is printed as a failure.
std::string percentile(const Latencies& latencies, double fraction) {
  std::vector<double> values = latencies.milliseconds;
  std::sort(values.begin(), values.end());
  const std::size_t attempts = values.size() + static_cast<std::size_t>(latencies.failures);
  if (attempts == 0) return "       -   ";
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(attempts - 1) + 0.5);
  char text[32];
  if (index >= values.size()) {
    std::snprintf(text, sizeof text, ">%5d ms", requestTimeoutSeconds * 1000);
  } else {
    std::snprintf(text, sizeof text, "%8.2f ms", values[index]);
  }
  return text;
}

void report(const char* label, const Latencies& latencies) {
  std::printf("  %-22s median %s  p95 %s  max %s  (%zu answered, %d failed or timed out after %d s)\n", label,
              percentile(latencies, 0.5).c_str(), percentile(latencies, 0.95).c_str(),
              percentile(latencies, 1.0).c_str(), latencies.milliseconds.size(), latencies.failures,
              requestTimeoutSeconds);
}

// The slow connections: each sends the first bytes of a head without Host,
// then one more byte per second, so that whatever the listener makes of it on
// its deadline counts no token failure.
class Flood {
 public:
  explicit Flood(int size) : slots_(static_cast<std::size_t>(size), -1), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}

  void run(const std::atomic<bool>& stop) {
    auto lastTrickle = Clock::now();
    while (!stop) {
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i] < 0) open(i);
      }
      epoll_event events[256];
      const int ready = ::epoll_wait(epoll_, events, 256, 50);
      for (int e = 0; e < ready; ++e) {
        // Answered or closed by the listener: open a new one in its place.
        const auto i = static_cast<std::size_t>(events[e].data.u64);
        ::close(slots_[i]);
        slots_[i] = -1;
        reopened_ += 1;
      }
      if (Clock::now() - lastTrickle >= 1s) {
        lastTrickle = Clock::now();
        for (const int fd : slots_) {
          if (fd >= 0) ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
      }
      held_ = static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](int fd) { return fd >= 0; }));
    }
    for (int& fd : slots_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  int held() const { return held_; }
  long reopened() const { return reopened_; }

 private:
  void open(std::size_t i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const auto address = loopback();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
      ::close(fd);
      return;
    }
    // Goes out at once when the handshake is already done (the usual case on
    // the loopback); otherwise the trickle's bytes start the head.
    static const std::string start = "GET /status HTTP/1.1\r\nX-Lento: a";
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = i;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    slots_[i] = fd;
  }

  std::vector<int> slots_;
  int epoll_;
  std::atomic<int> held_{0};
  std::atomic<long> reopened_{0};
};

}  // namespace

int main(int argc, char** argv) {
  const char* token = std::getenv("KV_REMOTE_TOKEN");
  if (argc < 2 || token == nullptr) {
    std::fprintf(stderr, "usage: KV_REMOTE_TOKEN=... remote_flood <port> [slow connections] [requests]\n");
    return 2;
  }
  port = static_cast<std::uint16_t>(std::atoi(argv[1]));
  const int slow = argc > 2 ? std::atoi(argv[2]) : 3000;
  const int requests = argc > 3 ? std::atoi(argv[3]) : 300;

  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);

  const std::string request = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + std::string(token) +
                              "\r\nConnection: close\r\n\r\n";
  std::printf(
      "GET /status latency, one request per fresh connection, up to %d requests per phase (stops after %d failures):\n",
      requests, mostTimeouts);
  report("without flood:", timeMany(request, requests));

  Flood flood(slow);
  std::atomic<bool> stop{false};
  std::thread flooder([&] { flood.run(stop); });
  // Let the flood build up and pass the listener's request deadline once.
  std::this_thread::sleep_for(4s);
  const int heldBefore = flood.held();
  const auto during = timeMany(request, requests);
  const int heldAfter = flood.held();
  report("during the flood:", during);
  std::printf("  slow connections held by the flood: %d at the start, %d at the end (of %d); %ld reopened\n",
              heldBefore, heldAfter, slow, flood.reopened());
  stop = true;
  flooder.join();
  std::fflush(stdout);
  return 0;
}
