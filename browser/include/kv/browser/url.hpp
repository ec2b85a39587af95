#pragma once
// The syntax of a typed web address (RFC 3986, via uriparser). Only the
// pieces the navigation policy and the audit trail look at are kept; every
// piece is copied as written in the address, without decoding or case change.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

struct ParsedUrl {
  std::string text;                     // the whole address that was parsed
  std::optional<std::string> scheme;    // absent for a relative reference ("www.x.org")
  std::optional<std::string> userInfo;  // absent without "user@"
  std::optional<std::string> host;      // absent without an authority ("https:/x"); may be empty ("https://")
  std::optional<std::string> port;      // absent without ":port"; may be empty ("https://x:/")
  bool operator==(const ParsedUrl&) const = default;
};

// Absent when the text is not an RFC 3986 URI reference. Surrounding white
// space and line breaks (a pasted address often carries a trailing newline)
// are dropped first, so an empty or blank text does not parse. Characters the
// syntax does not allow, such as inner spaces or non-ASCII letters, are
// rejected rather than guessed at.
std::optional<ParsedUrl> parseUrl(std::string_view text);

}  // namespace kv
