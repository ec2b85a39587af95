#pragma once
// The companion's side of the local remote: the requests it sends and what
// each answer of the station means, in Portuguese.

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::companion {

inline constexpr std::uint16_t defaultPort = 8789;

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

}  // namespace kv::companion
