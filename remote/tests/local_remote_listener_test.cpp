#include "kv/remote/local_remote_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kv {
namespace {

const std::string token = "kestrovaremot0B7C3E4A-1F2D-4C5B-9A8E-7D6C5B4A3F2E";
const std::string statement = "Autorizo enviar somente texto desidentificado a um agente.";

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// Sends the pieces (pausing between them) on one thread while this one reads
// the answer to its end.
std::string exchange(std::uint16_t port, std::vector<std::string> pieces,
                     std::chrono::milliseconds pause = std::chrono::milliseconds(0), bool closeWrite = false) {
  const int fd = connectTo(port);
  if (fd < 0) return "connect failed";
  std::thread sender([&] {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(pause);
      std::size_t sent = 0;
      while (sent < pieces[i].size()) {
        const ssize_t n = ::send(fd, pieces[i].data() + sent, pieces[i].size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    }
    if (closeWrite) ::shutdown(fd, SHUT_WR);
  });
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  sender.join();
  ::close(fd);
  return answer;
}

std::string request(const std::string& method, const std::string& path, const std::string& authorization,
                    const std::string& body = {}) {
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + authorization + "\r\n";
  if (method == "POST") text += "X-Kestrova-Client: adq-xoecqs\r\n";
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

std::string inbox(const std::string& text) {
  return request("POST", "/inbox", "Bearer " + token, R"({"statement":")" + statement + R"(","text":")" + text + R"("})");
}

std::string wire(std::string_view statusLine, std::string_view body) {
  return std::string(statusLine) +
         "\r\nCache-Control: no-store\r\nContent-Type: application/json; charset=utf-8\r\n"
         "Referrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

class LocalRemoteListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.start(0).has_value());
    ASSERT_NE(listener.port(), 0);
  }
  LocalRemoteListener listener{token};
};

TEST_F(LocalRemoteListenerTest, StatusAnswerByteForByte) {
  const std::string answer = exchange(listener.port(), {request("GET", "/status", "Bearer " + token)});
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK\r\n"
            "Cache-Control: no-store\r\n"
            "Content-Type: application/json; charset=utf-8\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "Content-Length: 37\r\n"
            "Connection: close\r\n"
            "\r\n"
            "{\"estado\":\"no ar\",\"bind\":\"127.0.0.1\"}");
}

TEST_F(LocalRemoteListenerTest, EmptySilentAndGarbledConnectionsGetPedido) {
  const std::string pedido = wire("HTTP/1.1 400 ERR", remote_body::badRequest);
  EXPECT_EQ(exchange(listener.port(), {}, {}, true), pedido) << "closed without data";
  EXPECT_EQ(exchange(listener.port(), {std::string("\xFF\xFE garbage\r\n\r\n")}), pedido) << "invalid UTF-8";
  EXPECT_EQ(exchange(listener.port(), {"GET\r\n\r\n"}), pedido) << "not a request";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(exchange(listener.port(), {}), pedido) << "silent connection";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

TEST_F(LocalRemoteListenerTest, RequestInTwoPiecesIsReadWhole) {
  const std::string whole = inbox("febre há 3 dias");
  const std::size_t cut = whole.find("\r\n\r\n") + 10;
  const std::string answer =
      exchange(listener.port(), {whole.substr(0, 20), whole.substr(20, cut - 20), whole.substr(cut)}, std::chrono::milliseconds(150));
  EXPECT_EQ(answer, wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  EXPECT_EQ(listener.takePending(), "febre há 3 dias");
}

TEST_F(LocalRemoteListenerTest, OnlyTheLastInboxTextWaitsAndIsTakenOnce) {
  EXPECT_EQ(listener.takePending(), std::nullopt);
  EXPECT_EQ(exchange(listener.port(), {inbox("febre há 3 dias")}), wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  EXPECT_EQ(exchange(listener.port(), {inbox("tosse seca")}), wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  EXPECT_EQ(exchange(listener.port(), {inbox("leito 12")}), wire("HTTP/1.1 403 ERR", remote_body::boundary));
  EXPECT_EQ(listener.takePending(), "tosse seca");
  EXPECT_EQ(listener.takePending(), std::nullopt);
}

TEST_F(LocalRemoteListenerTest, LockoutLastsAcrossConnections) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "Bearer errado")}),
              wire("HTTP/1.1 401 ERR", remote_body::unauthorized));
  }
  EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "Bearer " + token)}),
            wire("HTTP/1.1 403 ERR", remote_body::locked));
}

TEST_F(LocalRemoteListenerTest, OversizedRequestIsCutAt32000Bytes) {
  const std::string body = R"({"statement":")" + statement + R"(","text":")" + std::string(1 << 20, 'a') + R"("})";
  EXPECT_EQ(exchange(listener.port(), {request("POST", "/inbox", "Bearer " + token, body)}),
            wire("HTTP/1.1 413 ERR", remote_body::bodyTooLarge));
}

TEST_F(LocalRemoteListenerTest, StopClosesThePortAndKeepsState) {
  EXPECT_EQ(exchange(listener.port(), {inbox("febre")}), wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  const std::uint16_t port = listener.port();
  const int idle = connectTo(port);  // an open connection must not hold stop up
  listener.stop();
  EXPECT_EQ(connectTo(port), -1);
  listener.stop();
  EXPECT_EQ(listener.port(), port);
  EXPECT_EQ(listener.takePending(), "febre");
  if (idle >= 0) ::close(idle);
}

TEST(LocalRemoteListener, PortInUseIsNotReady) {
  LocalRemoteListener first(token);
  ASSERT_TRUE(first.start(0).has_value());
  LocalRemoteListener second(token);
  const auto started = second.start(first.port());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().message(), "O listener local não ficou pronto.");
  EXPECT_EQ(second.port(), 0);
}

TEST(LocalRemoteListener, RestartsAfterStop) {
  LocalRemoteListener listener(token);
  ASSERT_TRUE(listener.start(0).has_value());
  listener.stop();
  ASSERT_TRUE(listener.start(0).has_value());
  EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "Bearer " + token)}),
            wire("HTTP/1.1 200 OK", remote_body::status));
}

}  // namespace
}  // namespace kv
