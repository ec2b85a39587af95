/*
 * Tests pin down what RemoteParser::parse makes of raw request text: a RemoteHTTPRequest, or
 * nullopt when the text holds no usable request line. Header lines are split only at "\r\n",
 * header names are lower-cased, and values are trimmed of blanks and tabs. Everything after the
 * first "\r\n\r\n" is the body, kept byte for byte. A second table runs targets through parse to
 * check the path and query split, and the last test feeds in a megabyte and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include "kv/remote/remote_http.hpp"

namespace kv {
namespace {

using Map = std::map<std::string, std::string>;

// An empty expected means parse must reject the text. That happens when no line yields both a
// method and a target: empty text, a lone blank line, a single word, or bytes with no separators.
struct ParseCase {
  std::string name;
  std::string raw;
  std::optional<RemoteHTTPRequest> expected;
};

// Lines break only at "\r\n". In the last case "GET /a HTTP/1.1\nHost: h\n\n" is one request line
// whose extra pieces are dropped, so there is no Host header and the body is empty.
TEST(RemoteParser, Parse) {
  const std::vector<ParseCase> cases = {
      {"request line, headers and body",
       "POST /inbox HTTP/1.1\r\nHost: 127.0.0.1:8789\r\nContent-Type:  application/json\t\r\n\r\n{\"a\":1}",
       RemoteHTTPRequest{
           "POST", "/inbox", {}, {{"host", "127.0.0.1:8789"}, {"content-type", "application/json"}}, "{\"a\":1}"}},
      {"the body keeps further blank lines", "GET / HTTP/1.1\r\n\r\nA\r\n\r\nB\r\n\r\n",
       RemoteHTTPRequest{"GET", "/", {}, {}, "A\r\n\r\nB\r\n\r\n"}},
      {"no blank line gives an empty body", "GET /status HTTP/1.1\r\nHost: x",
       RemoteHTTPRequest{"GET", "/status", {}, {{"host", "x"}}, ""}},
      {"method kept as sent, extra pieces ignored", "get  /a  HTTP/1.1 extra",
       RemoteHTTPRequest{"get", "/a", {}, {}, ""}},
      {"only a blank line", "\r\n\r\n", std::nullopt},
      {"leading empty head lines", "\r\nGET /x HTTP/1.1\r\nHost: h\r\n\r\n",
       RemoteHTTPRequest{"GET", "/x", {}, {{"host", "h"}}, ""}},
      {"header names lower-cased, the last repeat wins, first colon splits",
       "GET / HTTP/1.1\r\nX-A: 1\r\nx-a: 2\r\nOrigin: http://localhost:3000\r\n\r\n",
       RemoteHTTPRequest{"GET", "/", {}, {{"x-a", "2"}, {"origin", "http://localhost:3000"}}, ""}},
      {"a header line without a colon is ignored", "GET / HTTP/1.1\r\nsem dois pontos\r\nHost: h\r\n\r\n",
       RemoteHTTPRequest{"GET", "/", {}, {{"host", "h"}}, ""}},
      {"empty header name and value", "GET / HTTP/1.1\r\n: v\r\nk:\r\n\r\n",
       RemoteHTTPRequest{"GET", "/", {}, {{"", "v"}, {"k", ""}}, ""}},
      {"only one piece", "GET\r\nHost: h\r\n\r\n", std::nullopt},
      {"empty text", "", std::nullopt},
      {"garbage bytes", std::string("\x01\x02\xff\xfe", 4), std::nullopt},
      {"only blanks and tabs are trimmed",
       "GET / HTTP/1.1\r\n \tHost\t :\t localhost\xC2\xA0 \r\nX:\xE2\x80\x83v\r\n\r\n",
       RemoteHTTPRequest{"GET", "/", {}, {{"host", "localhost\xC2\xA0"}, {"x", "\xE2\x80\x83v"}}, ""}},
      {"bare line feeds are not line breaks", "GET /a HTTP/1.1\nHost: h\n\n",
       RemoteHTTPRequest{"GET", "/a", {}, {}, ""}},
  };
  // Comparing optionals checks presence first, then every field.
  for (const auto& c : cases) EXPECT_EQ(RemoteParser::parse(c.raw), c.expected) << c.name;
}

struct QueryCase {
  std::string target;
  std::string path;
  Map query;
};

// Pairs split at "&" and then at the first "=" once any leading "=" is dropped ("=a=b" gives a =
// "b"). Pairs with an empty key or value are skipped, the last repeat wins, "%XX" is decoded only
// when the result is valid UTF-8, malformed escapes stay as written, and "+" is not a space.
TEST(RemoteParser, Query) {
  const std::vector<QueryCase> cases = {
      {"/status?token=abc", "/status", {{"token", "abc"}}},
      {"/s?a=1&b=2&a=3", "/s", {{"a", "3"}, {"b", "2"}}},
      {"/s?a=b=c", "/s", {{"a", "b=c"}}},
      {"/s?a==b", "/s", {{"a", "=b"}}},
      {"/s?=a=b", "/s", {{"a", "b"}}},
      {"/s?==a=b", "/s", {{"a", "b"}}},
      {"/s?a=&b&=c&&", "/s", {}},
      {"/s?", "/s", {}},
      {"/s?x=1?y=2", "/s", {{"x", "1?y=2"}}},
      {"/s?%74oken=%41%42", "/s", {{"token", "AB"}}},
      {"/s?a=um+dois%20tr%C3%AAs", "/s", {{"a", "um+dois três"}}},
      {"/s?a=%zz&b=%4&c=100%", "/s", {{"a", "%zz"}, {"b", "%4"}, {"c", "100%"}}},
      {"/s?a=%FF%FE", "/s", {{"a", "%FF%FE"}}},
      {"?t=1", "", {{"t", "1"}}},
  };
  for (const auto& c : cases) {
    const auto request = RemoteParser::parse("GET " + c.target + " HTTP/1.1\r\n\r\n");
    // On failure ASSERT_TRUE returns from the whole test, so an empty request is never
    // dereferenced.
    ASSERT_TRUE(request.has_value()) << c.target;
    EXPECT_EQ(request->path, c.path) << c.target;
    EXPECT_EQ(request->query, c.query) << c.target;
  }
}

TEST(RemoteParser, LargeAndInvalidInputNeverFails) {
  // All 1 << 20 = 1048576 bytes after the blank line must come back in body; the parser applies no
  // cap.
  const std::string megabyte = "POST /inbox HTTP/1.1\r\nHost: localhost\r\n\r\n" + std::string(1 << 20, 'x');
  const auto large = RemoteParser::parse(megabyte);
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->body.size(), std::size_t{1} << 20);

  // One repeated byte with no blank and no "\r\n" forms a single one-piece line, so parse returns
  // nullopt.
  const std::string noise(1 << 20, '\xC3');
  EXPECT_EQ(RemoteParser::parse(noise), std::nullopt);
  const auto invalidUtf8 = RemoteParser::parse("GET /\xC3\x28 HTTP/1.1\r\nX: \xFF\r\n\r\n");
  ASSERT_TRUE(invalidUtf8.has_value());
  EXPECT_EQ(invalidUtf8->path, "/\xC3\x28");
}

}  // namespace
}  // namespace kv
