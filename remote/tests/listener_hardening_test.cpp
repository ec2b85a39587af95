// The listener facing hostile local programs: odd framing, surplus bytes,
// the IPv6 half of localhost and floods of idle connections.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "kv/core/open_file_limit.hpp"
#include "kv/remote/local_remote_listener.hpp"
#include "raw_client.hpp"

namespace kv {
namespace {

using namespace kv::test;
using namespace std::chrono_literals;

// Whether this system can bind the IPv6 loopback at all.
bool hasIPv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Opens a connection and sends the first bytes of a head that never ends.
int idleConnection(std::uint16_t port) {
  const int fd = connectTo(port);
  if (fd >= 0) ::send(fd, "GET /status HTTP/1.1\r\n", 22, MSG_NOSIGNAL);
  return fd;
}

class ListenerHardening : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(listener.start(0).has_value()); }
  LocalRemoteListener listener{token};
};

TEST_F(ListenerHardening, FramingAndHeaderForms) {
  const std::string statusLine = "GET /status HTTP/1.1\r\n";
  std::string longText;
  while (longText.size() < 10000) longText += "febre alta e tosse seca ";
  longText.pop_back();
  struct Case {
    std::string name;
    std::string sent;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a no-break space after localhost is not localhost",
       statusLine + "Host: localhost\xC2\xA0\r\nAuthorization: Bearer " + token + "\r\n\r\n",
       wire("HTTP/1.1 403 ERR", remote_body::host)},
      {"blanks and tabs around a header are trimmed",
       statusLine + "Host:\t localhost \t\r\nAuthorization: Bearer " + token + " \r\n\r\n",
       wire("HTTP/1.1 200 OK", remote_body::status)},
      {"a body over 16000 characters without Content-Length is read whole and refused as large",
       request("POST", "/inbox", "Bearer " + token, inboxBody(std::string(20000, 'a')), false),
       wire("HTTP/1.1 413 ERR", remote_body::bodyTooLarge)},
      {"a body over 8 KB without Content-Length is read whole",
       request("POST", "/inbox", "Bearer " + token, inboxBody(longText), false),
       wire("HTTP/1.1 202 OK", remote_body::awaitingStation)},
      {"a request without any token is refused", request("GET", "/status", ""),
       wire("HTTP/1.1 401 ERR", remote_body::unauthorized)},
  };
  for (const auto& c : cases) {
    // The connection stays open: the answer must come from the request alone.
    const auto result = exchangeDetailed(listener.port(), Sending{{c.sent}});
    EXPECT_EQ(result.answer, c.expected) << c.name;
  }
  EXPECT_TRUE(listener.takePending() == longText) << "the whole text waits";
}

TEST_F(ListenerHardening, BareLineFeedHeadIsJudgedAtOnce) {
  // Its head can never show a CR LF blank line: waiting for one only delays
  // the answer the parser and the policy give it.
  const auto result = exchangeDetailed(
      listener.port(), Sending{{"GET /status HTTP/1.1\nHost: 127.0.0.1\nAuthorization: Bearer " + token + "\n\n"}});
  EXPECT_EQ(result.answer, wire("HTTP/1.1 403 ERR", remote_body::host));
  EXPECT_LT(result.elapsed, 1500ms) << "answered before the request deadline";
}

TEST_F(ListenerHardening, SurplusAfterTheAnnouncedBodyDoesNotResetTheAnswer) {
  const std::string surplus(1 << 20, 'x');
  const std::string head = "POST /aprovar HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                           "\r\nX-Kestrova-Client: adq-xoecqs\r\nContent-Length: 2\r\n\r\n{}";
  const auto result = exchangeDetailed(listener.port(), Sending{{head + surplus}});
  EXPECT_EQ(result.answer, wire("HTTP/1.1 200 OK", remote_body::approve));
  EXPECT_EQ(result.endError, 0) << "closed without a reset";
  EXPECT_TRUE(result.everythingSent);
}

TEST_F(ListenerHardening, AClientStillSendingAtTheDeadlineReadsItsAnswerWhole) {
  // Answered on the request deadline with what has arrived (no Host yet),
  // while the client goes on sending: its input is drained, not reset.
  std::vector<std::string> pieces = {"GET /status HTTP/1.1\r\nX-Lento: "};
  for (int i = 0; i < 5; ++i) pieces.emplace_back(std::string(2000, 'a'));
  const auto result = exchangeDetailed(listener.port(), Sending{pieces, 800ms});
  EXPECT_EQ(result.answer, wire("HTTP/1.1 403 ERR", remote_body::host));
  EXPECT_EQ(result.endError, 0) << "closed without a reset";
  EXPECT_GT(result.elapsed, 2500ms) << "answered on the deadline";
}

TEST(ListenerIPv6, ServesTheIPv6LoopbackOnTheSamePort) {
  if (!hasIPv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
  LocalRemoteListener listener(token);
  ASSERT_TRUE(listener.start(0).has_value());
  const std::string status = "GET /status HTTP/1.1\r\nHost: localhost:" + std::to_string(listener.port()) +
                             "\r\nAuthorization: Bearer " + token + "\r\n\r\n";
  const auto result = exchangeDetailed(listener.port(), Sending{{status}, 0ms, false, Family::ipv6});
  EXPECT_EQ(result.answer, wire("HTTP/1.1 200 OK", remote_body::status));
  for (int i = 0; i < RemotePolicy::maxFailures; ++i) {
    exchangeDetailed(listener.port(), Sending{{request("GET", "/status", "Bearer errado")}, 0ms, false, Family::ipv6});
  }
  EXPECT_EQ(exchange(listener.port(), {request("GET", "/status", "Bearer " + token)}),
            wire("HTTP/1.1 403 ERR", remote_body::locked))
      << "one policy for both addresses";
  listener.stop();
  EXPECT_EQ(connectTo(listener.port(), Family::ipv6), -1);
}

TEST(ListenerIPv6, TakenIPv6LoopbackFailsTheStart) {
  if (!hasIPv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
  const int squatter = ::socket(AF_INET6, SOCK_STREAM, 0);
  const int only = 1;
  ::setsockopt(squatter, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(squatter, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(squatter, reinterpret_cast<sockaddr*>(&address), &length);
  const std::uint16_t port = ntohs(address.sin6_port);

  LocalRemoteListener listener(token);
  const auto started = listener.start(port);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().message(), "O listener local não ficou pronto.");
  EXPECT_EQ(listener.port(), 0);
  EXPECT_EQ(connectTo(port), -1) << "nothing is left listening on 127.0.0.1";
  ::close(squatter);
}

TEST(ListenerFlood, WithTheLimitRaisedAtStartServesBesideManyIdleConnections) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  constexpr int idleCount = 1100;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2 * idleCount + 256) GTEST_SKIP() << "hard limit too low";
  // A desktop session's usual soft limit, raised as the application's start
  // raises it: both ends of 1100 connections live in this process.
  rlimit usual{1024, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
  EXPECT_GT(OpenFileLimit::raiseToHardLimit(), 1024u);

  LocalRemoteListener listener(token);
  ASSERT_TRUE(listener.start(0).has_value());

  std::vector<int> idle;
  for (int i = 0; i < idleCount; ++i) {
    const int fd = idleConnection(listener.port());
    if (fd < 0) break;
    idle.push_back(fd);
  }
  EXPECT_EQ(idle.size(), std::size_t{idleCount});
  std::this_thread::sleep_for(200ms);
  const auto result = exchangeDetailed(listener.port(), Sending{{request("GET", "/status", "Bearer " + token)}});
  EXPECT_EQ(result.answer, wire("HTTP/1.1 200 OK", remote_body::status));
  EXPECT_LT(result.elapsed, 1500ms);
  for (const int fd : idle) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Runs in a child process: it lowers its own descriptor limit for good.
int evictsTheOldestIdleConnection() {
  // 400 descriptors leave room for 144 held connections.
  const rlimit small{400, 400};
  if (::setrlimit(RLIMIT_NOFILE, &small) != 0) return 2;
  LocalRemoteListener listener(token);
  if (!listener.start(0)) return 3;
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = idleConnection(listener.port());
    if (fd < 0) return 4;
    idle.push_back(fd);
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(300ms);
  // Evicted: closed without an answer, long before the request deadline.
  char byte = 0;
  if (::recv(idle.front(), &byte, 1, 0) > 0) return 5;
  if (::recv(idle.back(), &byte, 1, MSG_DONTWAIT) != -1 || errno != EAGAIN) return 6;
  const auto result = exchangeDetailed(listener.port(), Sending{{request("GET", "/status", "Bearer " + token)}});
  if (result.answer != wire("HTTP/1.1 200 OK", remote_body::status)) return 7;
  for (const int fd : idle) ::close(fd);
  listener.stop();
  return 0;
}

TEST(ListenerFlood, WhenFullTheOldestIdleConnectionMakesRoom) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(evictsTheOldestIdleConnection()), ::testing::ExitedWithCode(0), "");
}

// The head of a request whose body follows a second later, as a slow client
// or one that waits for "100 Continue" sends it.
struct SlowRequest {
  std::string head;
  std::string body;
};

SlowRequest slowInbox(const std::string& text) {
  const std::string whole = inbox(text);
  const std::size_t headEnd = whole.find("\r\n\r\n") + 4;
  return {whole.substr(0, headEnd), whole.substr(headEnd)};
}

SlowRequest slowApproval() {
  return {"POST /aprovar HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
              "\r\nX-Kestrova-Client: adq-xoecqs\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n",
          "{}"};
}

// Sends the head, reads the interim answer if one is expected, waits until
// `bodyAt`, sends the body and reads the answer to its end.
std::string sendSlowly(std::uint16_t port, const SlowRequest& request, bool expectsContinue,
                       std::chrono::steady_clock::time_point bodyAt) {
  const int fd = connectTo(port);
  if (fd < 0) return "connect failed";
  ::send(fd, request.head.data(), request.head.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[1024];
  if (expectsContinue) {
    const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
    while (answer.size() < proceed.size()) {
      const ssize_t n = ::recv(fd, buffer, proceed.size() - answer.size(), 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::this_thread::sleep_until(bodyAt);
  ::send(fd, request.body.data(), request.body.size(), MSG_NOSIGNAL);
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

// Runs in a child process: it lowers its own descriptor limit for good.
int admittedHeadsOutliveAFlood() {
  // 400 descriptors leave room for 144 held connections: the flood below
  // overfills the room, so connections are evicted while the bodies wait.
  const rlimit small{400, 400};
  if (::setrlimit(RLIMIT_NOFILE, &small) != 0) return 2;
  LocalRemoteListener listener(token);
  if (!listener.start(0)) return 3;
  const auto bodyAt = std::chrono::steady_clock::now() + 1s;
  std::string slowAnswer;
  std::string continuedAnswer;
  std::thread slow([&] { slowAnswer = sendSlowly(listener.port(), slowInbox("febre há 3 dias"), false, bodyAt); });
  std::thread continued([&] { continuedAnswer = sendSlowly(listener.port(), slowApproval(), true, bodyAt); });
  std::this_thread::sleep_for(200ms);
  std::vector<int> flood;
  for (int i = 0; i < 200; ++i) {
    const int fd = connectTo(listener.port());
    if (fd < 0) break;
    ::send(fd, "G", 1, MSG_NOSIGNAL);
    flood.push_back(fd);
  }
  slow.join();
  continued.join();
  char byte = 0;
  const bool floodEvicted = !flood.empty() && ::recv(flood.front(), &byte, 1, 0) == 0;
  for (const int fd : flood) ::close(fd);
  if (flood.size() != 200) return 4;
  if (!floodEvicted) return 5;
  if (slowAnswer != wire("HTTP/1.1 202 OK", remote_body::awaitingStation)) return 6;
  if (listener.takePending() != "febre há 3 dias") return 7;
  if (continuedAnswer != "HTTP/1.1 100 Continue\r\n\r\n" + wire("HTTP/1.1 200 OK", remote_body::approve)) return 8;
  return 0;
}

TEST(ListenerFlood, AnAdmittedHeadWaitsForItsBodyThroughAFloodOfHeadsThatNeverEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(admittedHeadsOutliveAFlood()), ::testing::ExitedWithCode(0), "");
}

TEST_F(ListenerHardening, AHeadRefusedIsAnsweredAtOnceAndCounted) {
  // The body never comes: the refusal must not wait for it, and it counts
  // as a failure exactly as a whole request would.
  const std::string head =
      "POST /inbox HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer errado\r\n"
      "X-Kestrova-Client: adq-xoecqs\r\nContent-Length: 100\r\n\r\n{\"statement\":\"\xC3";
  for (int i = 0; i < RemotePolicy::maxFailures; ++i) {
    const auto result = exchangeDetailed(listener.port(), Sending{{head}});
    EXPECT_EQ(result.answer, wire("HTTP/1.1 401 ERR", remote_body::unauthorized)) << "attempt " << i;
    EXPECT_LT(result.elapsed, 1500ms) << "answered before the request deadline";
    EXPECT_EQ(result.endError, 0) << "closed without a reset";
  }
  EXPECT_EQ(listener.state(), ListenerState::locked);
  const auto admitted = exchangeDetailed(listener.port(), Sending{{slowInbox("febre").head}});
  EXPECT_EQ(admitted.answer, wire("HTTP/1.1 403 ERR", remote_body::locked)) << "a locked listener admits no head";
  EXPECT_LT(admitted.elapsed, 1500ms);
}

}  // namespace
}  // namespace kv

// As the application does at its start: the flood tests hold more
// connections than a desktop session's soft open-file limit allows.
int main(int argc, char** argv) {
  kv::OpenFileLimit::raiseToHardLimit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
