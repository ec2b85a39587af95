/*
 * Judges the bytes a connection has received so far: examine finds the CR LF blank line that ends
 * the head, takes the body size contentLength reads from the head (capped at limit), and compares
 * it with the bytes after that line.
 */
#include "request_framing.hpp"

#include <algorithm>
#include <optional>

#include "kv/core/text.hpp"
#include "kv/remote/remote_http.hpp"

namespace kv::request_framing {
namespace {

// The announced Content-Length of a head; 0 when the value is not a number,
// absent when there is no such header.
std::optional<std::size_t> contentLength(std::string_view head, std::size_t limit) {
  for (std::string_view line : text::split(head, "\r\n")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (text::lowercased(RemoteParser::trimmedBlanksAndTabs(line.substr(0, colon))) != "content-length") continue;
    std::size_t length = 0;
    for (const char c : RemoteParser::trimmedBlanksAndTabs(line.substr(colon + 1))) {
      if (c < '0' || c > '9') return 0;
      // The cap applies at every step, so no digit string overflows: with limit 32000, "40000"
      // goes 4, 40, 400, 4000, then 32000.
      length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(c - '0'), limit);
    }
    return length;
  }
  return std::nullopt;
}

}  // namespace

Shape examine(std::string_view received, std::size_t limit) {
  const std::size_t headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) {
    const bool bareBlankLine =
        received.find("\n\n") != std::string_view::npos || received.find("\n\r\n") != std::string_view::npos;
    return Shape{bareBlankLine, false, 0};
  }
  const std::size_t bodyBytes = received.size() - (headEnd + 4);
  const auto announced = contentLength(received.substr(0, headEnd), limit);
  const std::size_t expected = announced.value_or(0);
  // Example: the blank line starts at index 40, Content-Length is 2, and 5 bytes follow it. The
  // result is complete, surplus (5 > 2) and headBytes 44. Without a Content-Length header, no byte
  // counts as surplus.
  return Shape{bodyBytes >= expected, announced.has_value() && bodyBytes > expected, headEnd + 4};
}

}  // namespace kv::request_framing
