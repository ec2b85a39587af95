/*
 * Trims the text, parses it with uriparser's single-URI parser, and copies the scheme, user info,
 * host and port ranges into a ParsedUrl before freeing the parser's members.
 */
#include "kv/browser/url.hpp"

#include <uriparser/Uri.h>

#include "kv/core/text.hpp"

namespace kv {

namespace {

std::optional<std::string> piece(const UriTextRangeA& range) {
  if (range.first == nullptr) return std::nullopt;
  // A range whose end is null is read as empty rather than dereferenced.
  return std::string(range.first, range.afterLast == nullptr ? range.first : range.afterLast);
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
  const std::string address(text::trimWhitespaceAndNewlines(text));
  if (address.empty()) return std::nullopt;

  UriUriA uri;
  const char* errorPos = nullptr;
  const char* begin = address.data();
  if (uriParseSingleUriExA(&uri, begin, begin + address.size(), &errorPos) != URI_SUCCESS) return std::nullopt;

  ParsedUrl parsed;
  parsed.text = address;
  parsed.scheme = piece(uri.scheme);
  parsed.userInfo = piece(uri.userInfo);
  parsed.host = piece(uri.hostText);
  parsed.port = piece(uri.portText);
  // Safe only after the copies, since the ranges point into the parser's state and the address
  // text.
  uriFreeUriMembersA(&uri);
  return parsed;
}

}  // namespace kv
