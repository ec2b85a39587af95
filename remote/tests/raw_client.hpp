/*
 * Test-side HTTP client: connectTo opens a loopback TCP connection with a receive timeout.
 * exchangeDetailed sends the given pieces on a second thread while reading the answer until the
 * listener closes. request, inboxBody, inbox and wire build the exact request bytes and expected
 * answer bytes the tests compare.
 */
#pragma once
// A raw TCP client for the listener tests: the bytes sent are exactly the
// bytes given, and the answer is read to its end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {

inline const std::string token = "kestrovaremot0B7C3E4A-1F2D-4C5B-9A8E-7D6C5B4A3F2E";
inline const std::string statement = "Autorizo enviar somente texto desidentificado a um agente.";

enum class Family { ipv4, ipv6 };

// Returns a connected descriptor or -1; the 10-second receive timeout makes a listener that never
// answers end the read with an error instead of hanging the test.
inline int connectTo(std::uint16_t port, Family family = Family::ipv4) {
  int fd = -1;
  int result = -1;
  if (family == Family::ipv4) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (result != 0) {
    ::close(fd);
    return -1;
  }
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

struct Exchange {
  std::string answer;
  // errno of the read that ended the answer; 0 for a clean end of stream.
  int endError = 0;
  // Set only when every byte of every piece went out.
  bool everythingSent = false;
  std::chrono::steady_clock::duration elapsed{};
};

struct Sending {
  std::vector<std::string> pieces;
  std::chrono::milliseconds pause{0};  // between pieces
  bool closeWrite = false;             // shut the sending side after the last piece
  Family family = Family::ipv4;
};

// Sends the pieces on one thread while this one reads the answer to its end.
inline Exchange exchangeDetailed(std::uint16_t port, const Sending& sending) {
  Exchange result;
  const auto start = std::chrono::steady_clock::now();
  const int fd = connectTo(port, sending.family);
  if (fd < 0) {
    result.answer = "connect failed";
    return result;
  }
  // Sending on its own thread lets the answer be read while pieces are still going out, as when
  // the listener answers early. MSG_NOSIGNAL turns a write to a closed connection into an error
  // return instead of SIGPIPE.
  std::thread sender([&] {
    for (std::size_t i = 0; i < sending.pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(sending.pause);
      const std::string& piece = sending.pieces[i];
      std::size_t sent = 0;
      while (sent < piece.size()) {
        const ssize_t n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    }
    result.everythingSent = true;
    if (sending.closeWrite) ::shutdown(fd, SHUT_WR);
  });
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A timeout or a reset ends the answer with a nonzero errno; a clean close leaves endError at
    // 0.
    if (n < 0) result.endError = errno;
    if (n <= 0) break;
    result.answer.append(buffer, static_cast<std::size_t>(n));
  }
  // Measured before joining, so it spans connect to end of answer, not the sender's later pauses.
  result.elapsed = std::chrono::steady_clock::now() - start;
  sender.join();
  ::close(fd);
  return result;
}

inline std::string exchange(std::uint16_t port, std::vector<std::string> pieces,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(0), bool closeWrite = false) {
  return exchangeDetailed(port, Sending{std::move(pieces), pause, closeWrite}).answer;
}

inline std::string request(const std::string& method, const std::string& path, const std::string& authorization,
                           const std::string& body = {}, bool announceLength = true) {
  // Host is always 127.0.0.1. Authorization is left out when empty, the client header is added
  // only to POST, and Content-Length is added only for a non-empty body when announceLength is
  // true.
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!authorization.empty()) text += "Authorization: " + authorization + "\r\n";
  if (method == "POST") text += "X-Kestrova-Client: adq-xoecqs\r\n";
  if (!body.empty() && announceLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

inline std::string inboxBody(const std::string& text) {
  // The text is pasted in without JSON escaping, so it must hold no quote or backslash.
  return R"({"statement":")" + statement + R"(","text":")" + text + R"("})";
}

inline std::string inbox(const std::string& text) {
  return request("POST", "/inbox", "Bearer " + token, inboxBody(text));
}

// Rebuilds the listener's fixed header set; Content-Length is body.size(), for example 37 for the
// status body.
inline std::string wire(std::string_view statusLine, std::string_view body) {
  return std::string(statusLine) +
         "\r\nCache-Control: no-store\r\nContent-Type: application/json; charset=utf-8\r\n"
         "Referrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

}  // namespace kv::test
