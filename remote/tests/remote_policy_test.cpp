/*
 * Drives RemotePolicy::handle and admitsHead with requests built through RemoteParser or field by
 * field. The cases fix which checks come first: a lock refuses everything, a token key in the
 * query is refused before Host is looked at, Host and Origin are refused before the bearer token,
 * and the inbox body is judged last. The table cases each get a fresh policy so the failure
 * counter starts at zero. The lock tests reuse one policy to show that wrong tokens accumulate and
 * a success never resets them. Every response must carry the same four headers.
 */
#include "kv/remote/remote_policy.hpp"

#include <gtest/gtest.h>

namespace kv {
namespace {

using Map = std::map<std::string, std::string>;

// The one valid secret; each Authorization value below must equal "Bearer " plus it byte for byte.
const std::string token = "kestrovaremot0B7C3E4A-1F2D-4C5B-9A8E-7D6C5B4A3F2E";
const std::string bearer = "Bearer " + token;
// The inbox body must carry this statement unchanged; a shorter one gets the consent refusal.
const std::string statement = "Autorizo enviar somente texto desidentificado a um agente.";

// Parsing the target fills path and query as the server would; the headers are then replaced
// whole, so each case controls all of them.
RemoteHTTPRequest get(std::string target, Map headers) {
  auto request = RemoteParser::parse("GET " + target + " HTTP/1.1\r\n\r\n").value();
  request.headers = std::move(headers);
  return request;
}

// Built directly with an empty query, so path must hold no "?". Extra overrides the defaults, and
// an empty value still sets the header rather than removing it.
RemoteHTTPRequest post(std::string path, std::string body = {}, Map extra = {}) {
  Map headers = {{"host", "127.0.0.1:8789"}, {"authorization", bearer}, {"x-kestrova-client", "adq-xoecqs"}};
  for (auto& [name, value] : extra) headers.insert_or_assign(name, value);
  return RemoteHTTPRequest{"POST", std::move(path), {}, std::move(headers), std::move(body)};
}

// Text goes into the JSON unescaped, so a case writes its own escapes, as "\\n" does in the
// blank-text case.
std::string inboxBody(const std::string& text) {
  return R"({"statement":")" + statement + R"(","text":")" + text + R"("})";
}

// body views a remote_body constant. failuresAfter is the counter expected after this single
// request, and accepted is the excerpt a 202 passes on, empty for every refusal.
struct Case {
  std::string name;
  RemoteHTTPRequest request;
  int status;
  std::string_view body;
  int failuresAfter = 0;
  std::optional<std::string> accepted = std::nullopt;
};

// Every response, refused or not, must have exactly these four headers and no others.
void expectFourHeaders(const RemoteHTTPResponse& response, const std::string& name) {
  EXPECT_EQ(response.headers, (Map{{"Cache-Control", "no-store"},
                                   {"Content-Type", "application/json; charset=utf-8"},
                                   {"Referrer-Policy", "no-referrer"},
                                   {"X-Content-Type-Options", "nosniff"}}))
      << name;
}

TEST(RemotePolicy, EachRequestOnAFreshPolicy) {
  const Map valid = {{"host", "127.0.0.1:8789"}, {"authorization", bearer}};
  // with overrides or adds headers and without drops one, so each case differs from a passing
  // request in one place.
  auto with = [&](Map extra) {
    Map headers = valid;
    for (auto& [name, value] : extra) headers.insert_or_assign(name, value);
    return headers;
  };
  auto without = [&](const std::string& name) {
    Map headers = valid;
    headers.erase(name);
    return headers;
  };
  // A failure counts only when Authorization has a non-empty value that differs from the exact
  // bearer string. That includes a lower-case scheme, a bare "Bearer", or one byte more or fewer.
  // A missing or empty header gets the same 401 but counts nothing.
  const std::vector<Case> cases = {
      {"status", get("/status", valid), 200, remote_body::status},
      {"Host localhost", get("/status", with({{"host", "localhost"}})), 200, remote_body::status},
      {"Host in upper case", get("/status", with({{"host", "LOCALHOST:8789"}})), 200, remote_body::status},
      {"Host on the overlay network", get("/status", with({{"host", "estacao.tail1234.ts.net"}})), 200,
       remote_body::status},
      {"Host of another machine", get("/status", with({{"host", "10.0.0.5:8789"}})), 403, remote_body::host},
      {"Host that only contains the suffix", get("/status", with({{"host", "x.ts.net.evil.com"}})), 403,
       remote_body::host},
      {"IPv6 loopback Host", get("/status", with({{"host", "[::1]:8789"}})), 403, remote_body::host},
      {"no Host", get("/status", without("host")), 403, remote_body::host},
      {"token in the query", get("/status?token=abc", valid), 400, remote_body::tokenInURL},
      {"token key in upper case", get("/status?T=1", valid), 400, remote_body::tokenInURL},
      {"access_token key", get("/status?Access_Token=1", valid), 400, remote_body::tokenInURL},
      {"percent-encoded token key", get("/status?%74oken=1", valid), 400, remote_body::tokenInURL},
      {"token key checked before Host", get("/status?token=abc", {}), 400, remote_body::tokenInURL},
      {"a key that only starts like one", get("/status?tok=1", valid), 200, remote_body::status},
      {"Origin null", get("/status", with({{"origin", "null"}})), 403, remote_body::origin},
      {"Origin 127.0.0.1 with another Host",
       get("/status", with({{"host", "estacao.ts.net"}, {"origin", "https://127.0.0.1:9999"}})), 200,
       remote_body::status},
      {"Origin localhost", get("/status", with({{"origin", "http://LocalHost"}})), 200, remote_body::status},
      {"Origin equal to the Host name",
       get("/status", with({{"host", "estacao.ts.net:8789"}, {"origin", "https://estacao.ts.net"}})), 200,
       remote_body::status},
      {"Origin of another site", get("/status", with({{"origin", "https://evil.example"}})), 403, remote_body::origin},
      {"Origin without a host", get("/status", with({{"origin", "file:///etc/passwd"}})), 403, remote_body::origin},
      {"Origin that is not a URL", get("/status", with({{"origin", "http://exa mple"}})), 403, remote_body::origin},
      {"Origin checked before the token", get("/status", with({{"origin", "null"}, {"authorization", "x"}})), 403,
       remote_body::origin},
      {"wrong token", get("/status", with({{"authorization", "Bearer errado"}})), 401, remote_body::unauthorized, 1},
      {"missing token is refused but not counted", get("/status", without("authorization")), 401,
       remote_body::unauthorized},
      {"empty Authorization is no token either", get("/status", with({{"authorization", ""}})), 401,
       remote_body::unauthorized},
      {"another scheme is a presented token", get("/status", with({{"authorization", "Basic " + token}})), 401,
       remote_body::unauthorized, 1},
      {"the bare scheme is a presented token", get("/status", with({{"authorization", "Bearer"}})), 401,
       remote_body::unauthorized, 1},
      {"lower-case bearer", get("/status", with({{"authorization", "bearer " + token}})), 401,
       remote_body::unauthorized, 1},
      {"token with a trailing byte", get("/status", with({{"authorization", bearer + "x"}})), 401,
       remote_body::unauthorized, 1},
      {"token prefix", get("/status", with({{"authorization", bearer.substr(0, bearer.size() - 1)}})), 401,
       remote_body::unauthorized, 1},
      {"Host refused without counting", get("/status", with({{"host", "10.0.0.5"}, {"authorization", "Bearer x"}})),
       403, remote_body::host},
      {"GET needs no client header", get("/status", valid), 200, remote_body::status},
      {"POST without the client header", post("/aprovar", {}, {{"x-kestrova-client", ""}}), 403, remote_body::client},
      {"POST with another client", post("/aprovar", {}, {{"x-kestrova-client", "ADQ-XOECQS"}}), 403,
       remote_body::client},
      {"approve", post("/aprovar"), 200, remote_body::approve},
      {"reject", post("/recusar"), 200, remote_body::reject},
      {"POST /status", post("/status"), 404, remote_body::route},
      {"GET /inbox", get("/inbox", valid), 404, remote_body::route},
      {"method is case-sensitive", RemoteHTTPRequest{"get", "/status", {}, valid, ""}, 404, remote_body::route},
      {"path with a query", get("/status?x=1", valid), 200, remote_body::status},
      {"inbox accepted", post("/inbox", inboxBody("febre há 3 dias")), 202, remote_body::awaitingStation, 0,
       "febre há 3 dias"},
      {"inbox with another statement", post("/inbox", R"({"statement":"Autorizo","text":"febre"})"), 403,
       remote_body::consent},
      {"inbox statement not a string", post("/inbox", R"({"statement":1,"text":"febre"})"), 403, remote_body::consent},
      {"inbox without a statement", post("/inbox", R"({"text":"febre"})"), 403, remote_body::consent},
      {"inbox body not JSON", post("/inbox", "statement=x"), 403, remote_body::consent},
      {"inbox empty body", post("/inbox", ""), 403, remote_body::consent},
      {"inbox JSON array", post("/inbox", "[\"" + statement + "\"]"), 403, remote_body::consent},
      {"inbox JSON string", post("/inbox", "\"" + statement + "\""), 403, remote_body::consent},
      {"inbox trailing garbage", post("/inbox", inboxBody("febre") + "x"), 403, remote_body::consent},
      {"inbox invalid UTF-8 in the JSON", post("/inbox", inboxBody("febre \xC3\x28")), 403, remote_body::consent},
      {"inbox without text", post("/inbox", R"({"statement":")" + statement + R"("})"), 403, remote_body::boundary},
      {"inbox text that is a number", post("/inbox", R"({"statement":")" + statement + R"(","text":42})"), 403,
       remote_body::boundary},
      {"inbox text naming a bed", post("/inbox", inboxBody("paciente no leito 12")), 403, remote_body::boundary},
      {"inbox text of blanks", post("/inbox", inboxBody("  \\n ")), 403, remote_body::boundary},
  };
  for (const auto& c : cases) {
    // A fresh policy per case keeps failures from earlier cases from adding up to a lock.
    RemotePolicy policy(token);
    const auto response = policy.handle(c.request);
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(response.body, c.body) << c.name;
    EXPECT_EQ(response.acceptedExcerpt, c.accepted) << c.name;
    EXPECT_EQ(policy.failures, c.failuresAfter) << c.name;
    EXPECT_FALSE(policy.locked) << c.name;
    expectFourHeaders(response, c.name);
  }
}

TEST(RemotePolicy, HostForms) {
  struct HostCase {
    std::string host;
    bool allowed;
  };
  const std::vector<HostCase> cases = {
      {"localhost", true},
      {"127.0.0.1:8789", true},
      {"estacao.tail1234.ts.net", true},
      {"ESTACAO.TS.NET:8789", true},
      {"a-b.c9.ts.net", true},
      {"evil.com#.ts.net", false},
      {"evil.com/.ts.net", false},
      {"evil.com@x.ts.net", false},
      {"evil.com?.ts.net", false},
      {"a_b.ts.net", false},
      {"a b.ts.net", false},
      {".ts.net", false},
      {"ts.net", false},
      {"a..ts.net", false},
      {"-a.ts.net", false},
      {"a-.ts.net", false},
      {"\xC3\xA9vil.ts.net", false},
      {"xn--vil-bma.ts.net", true},
      {std::string(64, 'a') + ".ts.net", false},
      {std::string(63, 'a') + ".ts.net", true},
      {"localhost\xC2\xA0", false},
      {"localhost.", false},
  };
  for (const auto& c : cases) {
    RemotePolicy policy(token);
    // A valid token goes with each host, so the body alone tells a Host refusal from acceptance.
    const auto response = policy.handle(get("/status", {{"host", c.host}, {"authorization", bearer}}));
    EXPECT_EQ(response.body, c.allowed ? remote_body::status : remote_body::host) << c.host;
  }
}

TEST(RemotePolicy, HeaderValuesKeepUnicodeSpaces) {
  // Trimming a no-break space would turn this Host into "localhost".
  const auto request = RemoteParser::parse(
      "GET /status HTTP/1.1\r\nHost: localhost\xC2\xA0\r\nAuthorization: " + bearer + "\xE2\x80\x83\r\n\r\n");
  ASSERT_TRUE(request.has_value());
  RemotePolicy policy(token);
  EXPECT_EQ(policy.handle(*request).body, remote_body::host);
  // With the Host fixed, the Authorization value is still the bearer plus trailing bytes, and its
  // 401 shows those bytes were not trimmed.
  auto fixedHost = *request;
  fixedHost.headers["host"] = "localhost";
  EXPECT_EQ(policy.handle(fixedHost).body, remote_body::unauthorized) << "an em space after the token is part of it";
}

TEST(RemotePolicy, RequestsWithoutATokenNeverLock) {
  RemotePolicy policy(token);
  const auto anonymous = get("/status", {{"host", "localhost"}});
  // Three times the count that locks on wrong tokens, yet a missing token never adds to failures.
  for (int i = 0; i < 3 * RemotePolicy::maxFailures; ++i) EXPECT_EQ(policy.handle(anonymous).status, 401);
  EXPECT_EQ(policy.failures, 0);
  EXPECT_FALSE(policy.locked);
  // The valid token still gets through afterwards, so nothing was locked.
  EXPECT_EQ(policy.handle(get("/status", {{"host", "localhost"}, {"authorization", bearer}})).status, 200);
}

TEST(RemotePolicy, InboxBodyLimitCountsCharacters) {
  // "á" written decomposed is one character of three bytes.
  const std::string decomposed = "a\xCC\x81";
  auto bodyOf = [&](std::size_t characters) {
    const std::string prefix = R"({"statement":")" + statement + R"(","text":"febre)";
    const std::string suffix = "\"}";
    // Prefix and suffix are ASCII, so fixed counts both bytes and characters.
    const std::size_t fixed = prefix.size() + suffix.size();
    std::string padding;
    // Each pass adds one three-byte character, so a body of n characters is fixed + 3 * (n -
    // fixed) bytes.
    for (std::size_t i = fixed; i < characters; ++i) padding += decomposed;
    return prefix + padding + suffix;
  };
  for (const std::size_t characters : {std::size_t{16000}, std::size_t{16001}}) {
    const std::string body = bodyOf(characters);
    // Both bodies exceed 16001 bytes, so only counting characters can accept 16000 and refuse
    // 16001.
    ASSERT_GT(body.size(), 16001u);
    RemotePolicy policy(token);
    const auto response = policy.handle(post("/inbox", body));
    if (characters == 16001) {
      EXPECT_EQ(response.status, 413);
      EXPECT_EQ(response.body, remote_body::bodyTooLarge);
    } else {
      // The 202 also shows the padded text passes the text examination.
      EXPECT_EQ(response.status, 202) << "a body of 16000 characters is examined";
    }
  }
}

TEST(RemotePolicy, EighthFailureLocksForGood) {
  RemotePolicy policy(token);
  const auto wrong = get("/status", {{"host", "localhost"}, {"authorization", "Bearer errado"}});
  const auto right = get("/status", {{"host", "localhost"}, {"authorization", bearer}});
  // Each round sends a wrong token, then a right one; failures grows by exactly one per round.
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(policy.handle(wrong).status, 401);
    EXPECT_EQ(policy.handle(right).status, 200) << "a success does not reset the count";
    EXPECT_EQ(policy.failures, i);
  }
  // The eighth wrong token still gets the ordinary 401 body; the lock shows from the next request
  // on.
  const auto eighth = policy.handle(wrong);
  EXPECT_EQ(eighth.status, 401);
  EXPECT_EQ(eighth.body, remote_body::unauthorized);
  EXPECT_TRUE(policy.locked);
  // A valid request, a wrong token, a query token with no headers and an inbox POST all get the
  // same locked 403.
  for (const auto& request : {right, wrong, get("/status?token=1", {}), post("/inbox", inboxBody("febre"))}) {
    const auto response = policy.handle(request);
    EXPECT_EQ(response.status, 403);
    EXPECT_EQ(response.body, remote_body::locked);
    expectFourHeaders(response, "bloqueado");
  }
  EXPECT_EQ(policy.failures, 8) << "nothing is counted once locked";
}

// admitsHead judges a request before its body arrives. It refuses what the token, Host, Origin,
// query-token and client-header checks would refuse, but leaves the route and body to handle.
TEST(RemotePolicy, AdmitsAHeadOnlyWhenNothingBeforeTheRouteRefusesItAndCountsNothing) {
  RemotePolicy policy(token);
  const struct {
    std::string name;
    RemoteHTTPRequest head;
    bool admitted;
  } cases[] = {
      {"an inbox head whose body is still coming", post("/inbox"), true},
      {"an unknown route: only the route refuses it", post("/apagar"), true},
      {"a wrong token", post("/inbox", {}, {{"authorization", "Bearer errado"}}), false},
      {"no token", get("/status", {{"host", "localhost"}}), false},
      {"a foreign host", post("/inbox", {}, {{"host", "exemplo.com"}}), false},
      {"a foreign origin", post("/inbox", {}, {{"origin", "http://exemplo.com"}}), false},
      {"the token in the URL", get("/status?token=1", {{"host", "localhost"}, {"authorization", bearer}}), false},
      {"a POST without the client header",
       RemoteHTTPRequest{"POST", "/inbox", {}, {{"host", "localhost"}, {"authorization", bearer}}, {}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(policy.admitsHead(c.head), c.admitted) << c.name;
  // Even the head with a wrong token added nothing.
  EXPECT_EQ(policy.failures, 0) << "judging heads counts nothing";
  // maxFailures handled wrong tokens lock the policy, and then admitsHead refuses a head it
  // admitted above.
  for (int i = 0; i < RemotePolicy::maxFailures; ++i)
    (void)policy.handle(post("/inbox", {}, {{"authorization", "Bearer errado"}}));
  EXPECT_FALSE(policy.admitsHead(post("/inbox"))) << "a locked policy admits nothing";
}

// The caller's headers are overlaid: Content-Type is forced to JSON and the referrer and nosniff
// headers are added, while a caller's Cache-Control and any extra header survive.
TEST(RemotePolicy, ResponseConstructorAddsTheRequiredHeaders) {
  const RemoteHTTPResponse plain(204, {}, "");
  expectFourHeaders(plain, "empty");
  const RemoteHTTPResponse overlaid(200, {{"Cache-Control", "max-age=1"}, {"Content-Type", "text/plain"}, {"X-A", "b"}},
                                    "{}");
  EXPECT_EQ(overlaid.headers, (Map{{"Cache-Control", "max-age=1"},
                                   {"Content-Type", "application/json; charset=utf-8"},
                                   {"Referrer-Policy", "no-referrer"},
                                   {"X-A", "b"},
                                   {"X-Content-Type-Options", "nosniff"}}));
}

// A length mismatch, an embedded NUL, and composed against decomposed forms all compare unequal,
// so bytes are compared with no normalization.
TEST(RemotePolicy, ConstantTimeEquals) {
  struct EqualsCase {
    std::string a;
    std::string b;
    bool equal;
  };
  const std::vector<EqualsCase> cases = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"abc", "abd", false},
      {"", "a", false},
      {"a", "", false},
      {std::string("a\0", 2), "a", false},
      {"ã", "a\xCC\x83", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RemotePolicy::constantTimeEquals(c.a, c.b), c.equal) << c.a << " | " << c.b;
}

// A megabyte of "G" has no separators, so parse refuses it and it is skipped. The megabyte "["
// body exceeds the 16000-character limit, while the 15000 one is small enough to reach the consent
// check.
TEST(RemotePolicy, RequestsFromArbitraryBytesNeverBreakThePolicy) {
  RemotePolicy policy(token);
  const std::vector<std::string> raws = {
      std::string(1 << 20, 'G'),
      "POST /inbox HTTP/1.1\r\nHost: localhost\r\nAuthorization: " + bearer +
          "\r\nX-Kestrova-Client: adq-xoecqs\r\n\r\n" + std::string(1 << 20, '['),
      "POST /inbox HTTP/1.1\r\nHost: localhost\r\nAuthorization: " + bearer +
          "\r\nX-Kestrova-Client: adq-xoecqs\r\n\r\n" + std::string(15000, '['),
      std::string("GET / HTTP/1.1\r\nHost: \xFF\xFE\r\nOrigin: \x80\r\n\r\n"),
  };
  for (const auto& raw : raws) {
    if (auto request = RemoteParser::parse(raw)) {
      const auto response = policy.handle(*request);
      // Whatever parse yields, handle must still return a real status with the four headers.
      EXPECT_GE(response.status, 200);
      expectFourHeaders(response, "bytes");
    }
  }
}

}  // namespace
}  // namespace kv
