// Load check of the lockout: 64 concurrent clients present wrong tokens over
// real TCP; exactly eight failures may be counted before the lock, every
// other answer must be 403 bloqueado, and the listener must keep serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kv/remote/local_remote_listener.hpp"

namespace {

// Together these make 64 × 4 = 256 wrong-token requests, all of them arriving after the lock that
// the printout expects at 8 failures.
constexpr int clients = 64;
constexpr int requestsPerClient = 4;

// The status code of the answer, or 0 when there was none.
int statusOf(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return 0;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[1024];
  // The loop reads until the listener closes the connection or the timeout ends the recv.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  if (answer.size() < 12 || !answer.starts_with("HTTP/1.1 ")) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

// Connection: close lets the listener end the connection after its answer, so the read loop in
// statusOf stops at the close instead of waiting out the timeout.
std::string statusRequest(const std::string& token) {
  return "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\nConnection: close\r\n\r\n";
}

}  // namespace

int main() {
  const std::string token = "kestrovaremot" + std::string("5E0A2C1B-7D3F-4A9E-8B6C-0F1E2D3C4B5A");
  kv::LocalRemoteListener listener(token);
  if (auto started = listener.start(0); !started) {
    std::printf("remote_lockout: %s\n", started.error().message().c_str());
    return 1;
  }
  const std::uint16_t port = listener.port();

  std::mutex mutex;
  std::map<int, int> counts;
  // The latch holds every thread until all 64 have arrived, so the requests hit the failure
  // counter concurrently.
  std::latch go(clients);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      // Each client sends its own wrong token, such as "errado-0", so the lock is not tied to one
      // repeated value.
      const std::string request = statusRequest("errado-" + std::to_string(c));
      go.arrive_and_wait();
      for (int i = 0; i < requestsPerClient; ++i) {
        const int status = statusOf(port, request);
        // Threads share the map; status 0 collects requests that got no answer.
        std::lock_guard guard(mutex);
        ++counts[status];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const int unauthorized = counts[401];
  const int locked = counts[403];
  const int total = clients * requestsPerClient;
  // The printout expects 403 here even with the right token.
  const int afterLock = statusOf(port, statusRequest(token));
  // A bare blank-line request is malformed; a 400 answer shows the listener still parses and
  // replies after the load.
  const int stillServing = statusOf(port, "\r\n\r\n");

  std::printf("remote lockout: %d clients x %d requests = %d wrong-token requests\n", clients, requestsPerClient,
              total);
  for (const auto& [status, count] : counts) std::printf("  status %d: %d\n", status, count);
  std::printf("  failures counted before the lock (401): %d (expected 8) %s\n", unauthorized,
              unauthorized == 8 ? "OK" : "MISMATCH");
  // 256 − 8 = 248 answers are expected to be 403.
  std::printf("  403 bloqueado: %d (expected %d) %s\n", locked, total - 8, locked == total - 8 ? "OK" : "MISMATCH");
  std::printf("  right token after the lock: %d (expected 403)\n", afterLock);
  std::printf("  listener still answering after the load: %s (status %d)\n", stillServing == 400 ? "yes" : "NO",
              stillServing);
  listener.stop();
  return 0;
}
