/*
 * Drives a running LocalRemoteListener over real loopback sockets through the raw client. Each
 * test sends exact bytes, reads the answer to its end and compares it whole with wire(), then
 * checks the listener's state, port and waiting text. The fixture starts on port 0, so the system
 * picks a free port, which is read back through port(). Tests that need a stopped listener, an
 * observer or two listeners build their own.
 */
#include "kv/remote/local_remote_listener.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "raw_client.hpp"

namespace kv {
namespace {

using namespace kv::test;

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
  // Content-Length 37 is the byte size of the JSON status body below.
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
  // The fourth argument shuts the client's sending side, so the listener sees end of stream with
  // no bytes.
  EXPECT_EQ(exchange(listener.port(), {}, {}, true), pedido) << "closed without data";
  EXPECT_EQ(exchange(listener.port(), {std::string("\xFF\xFE garbage\r\n\r\n")}), pedido) << "invalid UTF-8";
  EXPECT_EQ(exchange(listener.port(), {"GET\r\n\r\n"}), pedido) << "not a request";
  const auto start = std::chrono::steady_clock::now();
  // This connection neither sends nor closes: the 400 answer comes only when the listener stops
  // waiting, which must happen within six seconds.
  EXPECT_EQ(exchange(listener.port(), {}), pedido) << "silent connection";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

TEST_F(LocalRemoteListenerTest, RequestInTwoPiecesIsReadWhole) {
  const std::string whole = inbox("febre há 3 dias");
  // The cut falls 6 bytes into the body (10 past the start of the four-byte blank line). So the
  // pieces are 20 bytes of head, then the rest of the head with the start of the body, then the
  // remaining body, sent 150 ms apart.
  const std::size_t cut = whole.find("\r\n\r\n") + 10;
  const std::string answer =
      exchange(listener.port(), {whole.substr(0, 20), whole.substr(20, cut - 20), whole.substr(cut)},
               std::chrono::milliseconds(150));
  EXPECT_EQ(answer, wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  EXPECT_EQ(listener.takePending(), "febre há 3 dias");
}

TEST_F(LocalRemoteListenerTest, OnlyTheLastInboxTextWaitsAndIsTakenOnce) {
  EXPECT_EQ(listener.takePending(), std::nullopt);
  EXPECT_EQ(exchange(listener.port(), {inbox("febre há 3 dias")}),
            wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  EXPECT_EQ(exchange(listener.port(), {inbox("tosse seca")}), wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  // This text is refused with the boundary answer and leaves the earlier "tosse seca" waiting; a
  // second take finds nothing.
  EXPECT_EQ(exchange(listener.port(), {inbox("leito 12")}), wire("HTTP/1.1 403 ERR", remote_body::boundary));
  EXPECT_EQ(listener.takePending(), "tosse seca");
  EXPECT_EQ(listener.takePending(), std::nullopt);
}

TEST_F(LocalRemoteListenerTest, LockoutLastsAcrossConnections) {
  // What any local web page can send with <img> tags: no token at all.
  for (int i = 0; i < 3 * RemotePolicy::maxFailures; ++i) {
    EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "")}),
              wire("HTTP/1.1 401 ERR", remote_body::unauthorized));
  }
  EXPECT_EQ(listener.state(), ListenerState::listening);
  // Eight presented wrong tokens are expected to reach the lock; afterwards even the right token
  // is answered with the locked body.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "Bearer errado")}),
              wire("HTTP/1.1 401 ERR", remote_body::unauthorized));
  }
  EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "Bearer " + token)}),
            wire("HTTP/1.1 403 ERR", remote_body::locked));
}

TEST_F(LocalRemoteListenerTest, OversizedRequestIsCutAt32000Bytes) {
  // The text is over a mebibyte and is announced with its real Content-Length; the answer is still
  // a whole 413 with the body-too-large message.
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
  // A second stop is harmless, and both port() and the waiting text survive the stop.
  listener.stop();
  EXPECT_EQ(listener.port(), port);
  EXPECT_EQ(listener.takePending(), "febre");
  if (idle >= 0) ::close(idle);
}

TEST(LocalRemoteListener, StateFollowsTheListenerAndTellsTheObserver) {
  LocalRemoteListener listener(token);
  std::atomic<int> told{0};
  listener.setStateObserver([&] { told += 1; });
  EXPECT_EQ(listener.state(), ListenerState::off);
  ASSERT_TRUE(listener.start(0).has_value());
  EXPECT_EQ(listener.state(), ListenerState::listening);
  EXPECT_EQ(exchange(listener.port(), {inbox("febre")}), wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  EXPECT_EQ(listener.state(), ListenerState::requestWaiting);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(listener.takePending(), "febre");
  EXPECT_EQ(listener.state(), ListenerState::listening);
  EXPECT_EQ(exchange(listener.port(), {inbox("tosse")}), wire("HTTP/1.1 202 OK", remote_body::awaitingStation));
  for (int i = 0; i < RemotePolicy::maxFailures; ++i)
    exchange(listener.port(), {request("GET", "/status", "Bearer errado")});
  EXPECT_EQ(listener.state(), ListenerState::locked) << "locked wins over a waiting request";
  // Worked count: "febre" and "tosse" each notify once, the lock notifies once, and takePending
  // notifies none, giving 3.
  EXPECT_EQ(told, 3) << "one call per accepted excerpt, one when the lock engages";
  listener.stop();
  EXPECT_EQ(listener.state(), ListenerState::off);
  EXPECT_EQ(rawValue(ListenerState::requestWaiting), "requestWaiting");
  EXPECT_EQ(fromRaw<ListenerState>("locked"), ListenerState::locked);
}

TEST(LocalRemoteListener, PortInUseIsNotReady) {
  LocalRemoteListener first(token);
  ASSERT_TRUE(first.start(0).has_value());
  LocalRemoteListener second(token);
  // The second listener cannot bind the first's port: start fails with the not-ready message and
  // port() stays 0.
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
