// Page load through the filtering proxy against the same page loaded
// directly, in the same run: a local page with 50 sub-resources, fetched the
// way a browser does (the page first, then its sub-resources over six
// connections at once). Prints the median of each way over several rounds
// and their ratio. Direct loads reuse their connections (keep-alive); the
// proxy answers one request per connection, so that every request is judged
// afresh, and that cost is part of the figure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kv/proxy/filtering_proxy.hpp"
#include "timing.hpp"

namespace {

constexpr int kSubResources = 50;
constexpr int kConnections = 6;
constexpr int kRounds = 31;
constexpr std::size_t kPageBytes = 16 * 1024;
constexpr std::size_t kResourceBytes = 8 * 1024;

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads one response (head and Content-Length body); false on a short read.
bool readResponse(int fd, std::string& pending) {
  std::size_t headEnd = std::string::npos;
  char chunk[16384];
  for (;;) {
    if (headEnd == std::string::npos) headEnd = pending.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      const std::size_t at = pending.find("Content-Length: ");
      const std::size_t length = at < headEnd ? std::stoul(pending.substr(at + 16)) : 0;
      if (pending.size() >= headEnd + 4 + length) {
        pending.erase(0, headEnd + 4 + length);
        return true;
      }
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<std::size_t>(n));
  }
}

// A keep-alive HTTP/1.1 server on loopback: "/" is the page, anything else a
// sub-resource.
class Site {
 public:
  Site() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 512);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~Site() {
    stopping_ = true;
    acceptor_.join();
    {
      const std::lock_guard lock(mutex_);
      for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : workers_) t.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  static std::string response(std::size_t bytes) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(bytes) +
           "\r\n\r\n" + std::string(bytes, 'x');
  }
  void serve(int fd) {
    static const std::string page = response(kPageBytes);
    static const std::string resource = response(kResourceBytes);
    std::string pending;
    char chunk[8192];
    for (;;) {
      const std::size_t end = pending.find("\r\n\r\n");
      if (end == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        pending.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      const bool root = pending.starts_with("GET / ");
      const bool close = pending.substr(0, end).find("Connection: close") != std::string::npos;
      pending.erase(0, end + 4);
      if (!sendAll(fd, root ? page : resource) || close) return;
    }
  }
  void acceptLoop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      const std::lock_guard lock(mutex_);
      open_.push_back(fd);
      workers_.emplace_back([this, fd] {
        serve(fd);
        const std::lock_guard lock(mutex_);
        std::erase(open_, fd);
        ::close(fd);
      });
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
};

struct Way {
  std::uint16_t port;
  bool throughProxy;
  bool freshConnections;  // one request per connection, as through the proxy
};

std::string request(const Way& way, const std::string& path) {
  if (way.throughProxy) return "GET http://site.bench.test" + path + " HTTP/1.1\r\nHost: site.bench.test\r\n\r\n";
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// One request on a fresh connection (the proxy's way), or on `fd` when given.
bool fetch(const Way& way, const std::string& path, int& fd, std::string& pending) {
  if (fd < 0) {
    fd = connectTo(way.port);
    pending.clear();
    if (fd < 0) return false;
  }
  if (!sendAll(fd, request(way, path)) || !readResponse(fd, pending)) return false;
  if (way.freshConnections) {
    ::close(fd);
    fd = -1;
  }
  return true;
}

// The page, then its sub-resources over six connections; false if anything failed.
bool loadPage(const Way& way) {
  int fd = -1;
  std::string pending;
  bool ok = fetch(way, "/", fd, pending);
  std::atomic<int> next{0};
  std::atomic<bool> allOk{ok};
  std::vector<std::thread> connections;
  for (int c = 0; c < kConnections; ++c) {
    connections.emplace_back([&way, &next, &allOk, c, first = c == 0 ? fd : -1]() mutable {
      int mine = first;
      std::string buffered;
      for (int i; (i = next.fetch_add(1)) < kSubResources;) {
        if (!fetch(way, "/r/" + std::to_string(i), mine, buffered)) allOk = false;
      }
      if (mine >= 0) ::close(mine);
    });
  }
  for (std::thread& t : connections) t.join();
  return allOk;
}

}  // namespace

int main() {
  Site site;
  kv::proxy::Options options;
  options.mapName = [port = site.port()](std::string_view, std::uint16_t) {
    return std::optional<kv::proxy::Endpoint>(kv::proxy::Endpoint{"127.0.0.1", port});
  };
  auto proxy = kv::proxy::FilteringProxy::start(options);
  if (!proxy) {
    std::printf("proxy did not start: %s\n", proxy.error().message.c_str());
    return 0;
  }
  const Way direct{site.port(), false, false};
  const Way directFresh{site.port(), false, true};
  const Way viaProxy{(*proxy)->port(), true, true};
  loadPage(direct);
  loadPage(directFresh);
  loadPage(viaProxy);
  std::vector<double> directTimes, freshTimes, proxyTimes;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Alternate so that neither way always runs on a warmer machine.
    directTimes.push_back(kv::bench::seconds([&] { failures += loadPage(direct) ? 0 : 1; }));
    freshTimes.push_back(kv::bench::seconds([&] { failures += loadPage(directFresh) ? 0 : 1; }));
    proxyTimes.push_back(kv::bench::seconds([&] { failures += loadPage(viaProxy) ? 0 : 1; }));
  }
  const double d = kv::bench::median(directTimes) * 1000;
  const double f = kv::bench::median(freshTimes) * 1000;
  const double p = kv::bench::median(proxyTimes) * 1000;
  std::printf("page with %d sub-resources, %d connections, %d rounds\n", kSubResources, kConnections, kRounds);
  std::printf("direct (keep-alive)   median %.2f ms\n", d);
  std::printf("direct, one request per connection  median %.2f ms\n", f);
  std::printf("through the proxy     median %.2f ms\n", p);
  std::printf("ratio proxy/direct    %.2fx (against one request per connection: %.2fx)\n", p / d, p / f);
  if (failures > 0) std::printf("failed loads: %d\n", failures);
  return 0;
}
