/*
 * Builds JSON responses and parses raw request text into method, path, query pairs, lower-cased
 * headers and body. Each response starts from the egress guard's required headers, lets given
 * headers override them, then forces Content-Type. parse splits the head from the body at the
 * first blank line. It reads the method and target from the first non-empty line and header pairs
 * from the rest. Query keys and values go through percentDecoded, which returns its input
 * unchanged whenever decoding fails.
 */
#include "kv/remote/remote_http.hpp"

#include <vector>

#include "kv/clinical-guards/egress.hpp"
#include "kv/core/text.hpp"

namespace kv {

RemoteHTTPResponse::RemoteHTTPResponse(int status, std::map<std::string, std::string> givenHeaders, std::string body,
                                       std::optional<std::string> acceptedExcerpt)
    : status(status),
      headers(ClinicalEgressGuard::requiredHTTPHeaders()),
      body(std::move(body)),
      acceptedExcerpt(std::move(acceptedExcerpt)) {
  // Given headers replace required ones of the same exact name, since map keys compare
  // case-sensitively. A given Content-Type is always overwritten by the next line.
  for (auto& [name, value] : givenHeaders) headers.insert_or_assign(name, std::move(value));
  headers.insert_or_assign("Content-Type", "application/json; charset=utf-8");
}

namespace RemoteParser {
namespace {

constexpr std::string_view lineBreak = "\r\n";
constexpr std::string_view blankLine = "\r\n\r\n";

// Returns -1 for any character that is not a hex digit, which makes percentDecoded give up.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void parseQuery(std::string_view query, std::map<std::string, std::string>& pairs) {
  for (std::string_view item : text::split(query, "&")) {
    // Leading '=' characters are skipped, so "==a=b" yields a→b. Items without '=' or with an
    // empty value, such as "a" or "a=", are dropped. A repeated key keeps its last value.
    const std::size_t keyStart = item.find_first_not_of('=');
    if (keyStart == std::string_view::npos) continue;
    const std::size_t separator = item.find('=', keyStart);
    if (separator == std::string_view::npos || separator + 1 == item.size()) continue;
    pairs.insert_or_assign(percentDecoded(item.substr(keyStart, separator - keyStart)),
                           percentDecoded(item.substr(separator + 1)));
  }
}

}  // namespace

std::string_view trimmedBlanksAndTabs(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  // An all-blank or empty input yields an empty view.
  if (begin == std::string_view::npos) return text.substr(0, 0);
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string percentDecoded(std::string_view encoded) {
  if (encoded.find('%') == std::string_view::npos) return std::string(encoded);
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      decoded += encoded[i];
      continue;
    }
    // A '%' without two characters after it returns the whole input undecoded: in "a%4", i is 1
    // and 3 >= 3.
    if (i + 2 >= encoded.size()) return std::string(encoded);
    const int high = hexValue(encoded[i + 1]);
    const int low = hexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return std::string(encoded);
    // For example, "%41" gives 4*16+1 = 65.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Bytes that decode to invalid UTF-8 fall back to the encoded text.
  return text::isValidUtf8(decoded) ? decoded : std::string(encoded);
}

std::optional<RemoteHTTPRequest> parse(std::string_view raw) {
  // Without a blank line the whole input is the head and the body is empty.
  const std::size_t headEnd = raw.find(blankLine);
  const std::string_view head = raw.substr(0, headEnd);
  const std::string_view body =
      headEnd == std::string_view::npos ? std::string_view() : raw.substr(headEnd + blankLine.size());

  std::vector<std::string_view> lines;
  for (std::string_view line : text::split(head, lineBreak)) {
    // Empty lines are dropped, so CRLFs before the request line are tolerated.
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty()) return std::nullopt;

  std::vector<std::string_view> pieces;
  for (std::string_view piece : text::split(lines.front(), " ")) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  // The version is optional, and runs of spaces are collapsed.
  if (pieces.size() < 2) return std::nullopt;

  RemoteHTTPRequest request;
  request.method = std::string(pieces[0]);
  const std::string_view target = pieces[1];
  const std::size_t question = target.find('?');
  // The path stays percent-encoded; only the query is decoded.
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) parseQuery(target.substr(question + 1), request.query);

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(':');
    // Lines without a colon are skipped. Splitting at the first colon keeps later colons in the
    // value, and a repeated header keeps its last value.
    if (colon == std::string_view::npos) continue;
    request.headers.insert_or_assign(text::lowercased(trimmedBlanksAndTabs(lines[i].substr(0, colon))),
                                     std::string(trimmedBlanksAndTabs(lines[i].substr(colon + 1))));
  }
  request.body = std::string(body);
  return request;
}

}  // namespace RemoteParser
}  // namespace kv
