#pragma once
// The request and response values of the local remote and the parser that
// turns raw request text into a request.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

struct RemoteHTTPRequest {
  std::string method;                          // first token of the request line, as sent
  std::string path;                            // request target up to the first "?"
  std::map<std::string, std::string> query;    // percent-decoded pairs; a repeated key keeps the last value
  std::map<std::string, std::string> headers;  // names lower-cased, names and values trimmed of blanks and tabs
  std::string body;                            // everything after the first blank line

  bool operator==(const RemoteHTTPRequest&) const = default;
};

struct RemoteHTTPResponse {
  int status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  // The de-identified text accepted into the inbox; only on that success.
  std::optional<std::string> acceptedExcerpt;

  // Always carries the egress guard's required headers (a given header of the
  // same name replaces one of them) and the JSON Content-Type.
  RemoteHTTPResponse(int status, std::map<std::string, std::string> headers, std::string body,
                     std::optional<std::string> acceptedExcerpt = std::nullopt);

  bool operator==(const RemoteHTTPResponse&) const = default;
};

namespace RemoteParser {

// Absent when the text is not a request: no non-empty head line, or a request
// line with fewer than two blank-separated pieces.
std::optional<RemoteHTTPRequest> parse(std::string_view text);

// Drops leading and trailing blanks and tabs only: other Unicode spaces are
// part of a header, so "localhost" followed by a no-break space is not
// "localhost".
std::string_view trimmedBlanksAndTabs(std::string_view text);

// Percent-decodes a query key or value; the text is returned unchanged when a
// "%" is not followed by two hex digits or the bytes are not UTF-8. "+" stays "+".
std::string percentDecoded(std::string_view text);

}  // namespace RemoteParser

}  // namespace kv
