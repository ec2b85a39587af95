#pragma once
// The companion's side of the local remote: the requests it sends and what
// each answer of the station means, in Portuguese.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kv::companion {

inline constexpr std::uint16_t defaultPort = 8789;
// Longest the companion waits for the station, from the start of the
// connection to the last byte of the answer: a station that answers slowly,
// or drips its answer, cannot keep it waiting longer.
inline constexpr std::chrono::milliseconds answerDeadline{10'000};
// Largest answer read; the station's answers are a few hundred bytes.
inline constexpr std::size_t largestAnswer = 64 * 1024;

// A token travels only in the Authorization header: printable ASCII without
// blanks, so that it cannot end the header or start another.
bool isUsableToken(std::string_view token);

std::string statusRequest(std::uint16_t port, std::string_view token);
// The inbox request with the consent statement and the client header; the
// text must be valid UTF-8.
std::string inboxRequest(std::uint16_t port, std::string_view token, std::string_view text);

struct Outcome {
  bool accepted = false;
  std::string message;
};

// What the station's answer means for the person at the companion.
Outcome interpret(std::string_view answer, std::uint16_t port);

enum class ExchangeFailure {
  notListening,  // nothing listens on the port
  timedOut,      // the deadline passed before the answer ended
  failed,        // any other failure to connect or send
};

// One request to 127.0.0.1:port and its answer read to the end (or to
// largestAnswer), connecting, sending and receiving all within `deadline`.
[[nodiscard]] std::expected<std::string, ExchangeFailure> exchange(std::uint16_t port, std::string_view request,
                                                                   std::chrono::milliseconds deadline = answerDeadline);

// The sentence the person reads when the exchange failed.
[[nodiscard]] std::string failureMessage(ExchangeFailure failure, std::uint16_t port,
                                         std::chrono::milliseconds deadline = answerDeadline);

}  // namespace kv::companion
