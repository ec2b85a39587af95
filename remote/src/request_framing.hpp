#pragma once
// How much of a request has arrived on a connection: whether it is worth
// waiting for more bytes, and whether the client sent more than its request.

#include <cstddef>
#include <string_view>

namespace kv::request_framing {

struct Shape {
  // Nothing more is worth waiting for: the head ended with a CR LF blank line
  // and the body its Content-Length announces has arrived, or the head ended
  // with a bare line-feed blank line (a head that can never end the CR LF
  // way; the parser judges it as it stands).
  bool complete = false;
  // More bytes arrived than the head and its announced body: the client may
  // still be sending.
  bool surplus = false;
  // Length of the head with its CR LF blank line once it has ended; 0 while
  // it has not.
  std::size_t headBytes = 0;
};

// `limit` caps the announced length: a body never needs more than fits in
// one read.
Shape examine(std::string_view received, std::size_t limit);

}  // namespace kv::request_framing
