#include "kv/proxy/filtering_proxy.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>

#include "stand_ins.hpp"

namespace kv::proxy {
namespace {

using namespace ::testing;
using namespace kv::proxy::standin;

// Returns everything before the first CRLF, or the whole response when it has none.
std::string statusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

// What the proxy reported as refused, in order.
struct Refusals {
  // Locked in both hook and all, so the reports can be read while the proxy may still be adding to
  // them.
  std::mutex mutex;
  std::vector<std::string> seen;
  RefusalReport hook() {
    // The callback captures `this`, so a Refusals must outlive the proxy it is given to. Each test
    // declares it before the proxy, so it is destroyed after the proxy.
    return [this](const std::string& hostPort) {
      const std::lock_guard lock(mutex);
      seen.push_back(hostPort);
    };
  }
  std::vector<std::string> all() {
    const std::lock_guard lock(mutex);
    return seen;
  }
};

std::string socketPath(const std::string& name) {
  // The per-process directory keeps concurrent test runs apart, and any file left at the path is
  // removed before the path is returned.
  const auto dir = std::filesystem::temp_directory_path() / ("kv-proxy-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  std::filesystem::remove(path);
  return path.string();
}

// A failed start is recorded as a test failure with its message and gives nullptr, so each caller
// follows with ASSERT_TRUE.
std::unique_ptr<FilteringProxy> started(Options options) {
  auto proxy = FilteringProxy::start(std::move(options));
  EXPECT_TRUE(proxy.has_value()) << (proxy ? "" : proxy.error().message);
  return proxy ? std::move(*proxy) : nullptr;
}

// Every name goes to the stand-in on `port`.
NameMap everythingTo(std::uint16_t port) {
  // The requested name is ignored: every host maps to the loopback test server on `port`.
  return [port](std::string_view, std::uint16_t) { return std::optional<Endpoint>(Endpoint{"127.0.0.1", port}); };
}

// Sends one request through the proxy and returns all it answered.
std::string ask(const FilteringProxy& proxy, const std::string& request) {
  // A port of 0 means the proxy listens on a Unix socket. A failed connect returns a fixed text,
  // so the status checks fail instead of the test writing to a bad descriptor.
  const Fd client(proxy.port() ? connectTcp(proxy.port()) : connectUnix(proxy.socketPath()));
  if (client.fd < 0) return "sem conexão";
  sendAll(client.fd, request);
  // Reads until the proxy closes, since the proxy answers one request per connection.
  return readUntil(client.fd);
}

// Opens a tunnel and checks that bytes go both ways through it.
bool tunnelEchoes(const FilteringProxy& proxy, const std::string& authority, std::string_view payload = "ping") {
  const Fd client(proxy.port() ? connectTcp(proxy.port()) : connectUnix(proxy.socketPath()));
  sendAll(client.fd, "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
  const std::string answer = readUntil(client.fd, "\r\n\r\n");
  if (!answer.starts_with("HTTP/1.1 200")) return false;
  const std::string message = std::string(payload) + "\r\n\r\n";
  sendAll(client.fd, message);
  // The echo is read back by byte count rather than up to a delimiter, so large payloads in the
  // concurrency test compare exactly.
  return readUntil(client.fd, {}, message.size()) == message;
}

TEST(FilteringProxyAllowList, TunnelsOnlyToTheTableOverAUnixSocket) {
  StandInServer provider(echo());
  Refusals refusals;
  Options options;
  options.listenOn = UnixSocketPath{socketPath("allow.sock")};
  // Allow-list entries pair a name with a port, and "Outro.Provedor.test" is listed in mixed case.
  options.policy = AllowListPolicy{{{"api.provedor.test", 443}, {"Outro.Provedor.test", 8443}}};
  options.mapName = everythingTo(provider.port());
  options.onRefused = refusals.hook();
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->port(), 0);
  // The socket file must carry exactly owner read and write permissions.
  EXPECT_EQ(std::filesystem::status(proxy->socketPath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_TRUE(tunnelEchoes(*proxy, "api.provedor.test:443"));
  EXPECT_TRUE(tunnelEchoes(*proxy, "API.provedor.test.:443")) << "case and a final dot name the same host";
  EXPECT_TRUE(tunnelEchoes(*proxy, "outro.provedor.test:8443"));
  // A snapshot taken after the three allowed tunnels. The check at the end shows refusals added no
  // connection.
  const int reached = provider.connections();

  struct Case {
    std::string request;
    std::string reported;
  };
  const std::string loopback = "127.0.0.1:" + std::to_string(provider.port());
  // The cases are: a listed name on the wrong port, an unlisted name, the server's real loopback
  // address, localhost, bracketed IPv6 loopback, and a plain GET to a listed name and port. Each
  // is refused, and each is reported as host:port.
  const std::vector<Case> refused = {
      {"CONNECT api.provedor.test:80 HTTP/1.1\r\n\r\n", "api.provedor.test:80"},
      {"CONNECT estranho.test:443 HTTP/1.1\r\n\r\n", "estranho.test:443"},
      {"CONNECT " + loopback + " HTTP/1.1\r\n\r\n", loopback},
      {"CONNECT localhost:11434 HTTP/1.1\r\n\r\n", "localhost:11434"},
      {"CONNECT [::1]:8789 HTTP/1.1\r\n\r\n", "[::1]:8789"},
      {"GET http://api.provedor.test:443/ HTTP/1.1\r\nHost: api.provedor.test\r\n\r\n", "api.provedor.test:443"},
  };
  for (const Case& c : refused) {
    const std::string answer = ask(*proxy, c.request);
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 403 Forbidden") << c.request;
    EXPECT_THAT(answer, HasSubstr("Conexão recusada: " + c.reported)) << c.request;
  }
  std::vector<std::string> expected;
  for (const Case& c : refused) expected.push_back(c.reported);
  // The hook fired once per refusal, in the order the requests were sent.
  EXPECT_EQ(refusals.all(), expected);
  EXPECT_EQ(provider.connections(), reached) << "a refused request reached the outside";
}

TEST(FilteringProxyAllowList, AListedNameMustNotLandOnALocalAddressAListedLiteralMay) {
  StandInServer selfHosted(echo());
  Refusals refusals;
  Options options;
  // "0.0.0.0" is not a loopback literal, yet Linux connects it to this
  // machine: a listed address reached without leaving loopback.
  options.policy = AllowListPolicy{{{"127.1", 443}, {"0.0.0.0", selfHosted.port()}}};
  options.onRefused = refusals.hook();
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const std::string rebound = ask(*proxy, "CONNECT 127.1:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(statusLine(rebound), "HTTP/1.1 403 Forbidden");
  // This fragment marks a refusal because of where the name landed, as distinct from a policy
  // refusal.
  EXPECT_THAT(rebound, HasSubstr("endereço local ou privado"));
  EXPECT_TRUE(tunnelEchoes(*proxy, "0.0.0.0:" + std::to_string(selfHosted.port())));
  EXPECT_EQ(refusals.all(), std::vector<std::string>{"127.1:443"});
}

TEST(FilteringProxyFixedTarget, SplicesEveryConnectionToTheOneEndpoint) {
  StandInServer modelServer(echo());
  Options options;
  options.listenOn = UnixSocketPath{socketPath("ollama.sock")};
  // A fixed target forwards raw bytes. The request comes back unchanged from the echo server, with
  // no parsing or rewriting on the way.
  options.policy = FixedTargetPolicy{{"127.0.0.1", modelServer.port()}};
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const Fd client(connectUnix(proxy->socketPath()));
  const std::string request = "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1:11434\r\n\r\n";
  sendAll(client.fd, request);
  EXPECT_EQ(readUntil(client.fd, {}, request.size()), request);
}

TEST(FilteringProxyBlockList, ForwardsPlainHttpAsOriginFormOneRequestPerConnection) {
  // The server reads the rest of a 5-byte body if it was not in the first read, then answers
  // "corpo:" plus that body, so the reply proves the body was forwarded.
  StandInServer site([](int fd, const std::string& head) {
    std::string body = head.substr(head.find("\r\n\r\n") + 4);
    if (head.find("Content-Length: 5") != std::string::npos && body.size() < 5)
      body += readUntil(fd, {}, 5 - body.size());
    sendAll(fd, httpResponse("corpo:" + body));
  });
  Options options;
  options.mapName = everythingTo(site.port());
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->proxyUrl(), "http://127.0.0.1:" + std::to_string(proxy->port()));

  // One write holds a POST with a 5-byte body followed by a pipelined GET to a blocked host. Only
  // the POST may reach the site.
  const std::string answer = ask(*proxy,
                                 "POST http://www.exemplo.test:8080/pagina?x=1#frag HTTP/1.1\r\nHost: enganoso.test\r\n"
                                 "Proxy-Connection: keep-alive\r\nConnection: keep-alive, X-Segredo\r\nX-Segredo: 1\r\n"
                                 "Proxy-Authorization: Basic eDp5\r\nContent-Length: 5\r\nAccept: */*\r\n\r\nabcde"
                                 "GET http://rastreio.doubleclick.net/ HTTP/1.1\r\n\r\n");
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
  EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
  EXPECT_THAT(answer, Not(HasSubstr("keep-alive")));
  EXPECT_THAT(answer, EndsWith("corpo:abcde"));

  ASSERT_EQ(site.heads().size(), 1u) << "the pipelined second request must not be passed on";
  const std::string head = site.heads().front();
  // The URL becomes origin-form with the fragment gone, and Host is taken from the URL with its
  // non-80 port. The client's misleading Host value never appears.
  EXPECT_THAT(head, StartsWith("POST /pagina?x=1 HTTP/1.1\r\nHost: www.exemplo.test:8080\r\n"));
  EXPECT_THAT(head, HasSubstr("Accept: */*\r\n"));
  EXPECT_THAT(head, HasSubstr("Connection: close\r\n"));
  for (const char* dropped : {"Proxy-Connection", "X-Segredo", "Proxy-Authorization", "enganoso", "keep-alive"}) {
    EXPECT_THAT(head, Not(HasSubstr(dropped)));
  }

  // A URL with no path is sent as "/", and port 80 is left out of Host.
  ask(*proxy, "GET http://www.exemplo.test HTTP/1.1\r\n\r\n");
  ASSERT_EQ(site.heads().size(), 2u);
  EXPECT_THAT(site.heads().back(), StartsWith("GET / HTTP/1.1\r\nHost: www.exemplo.test\r\n"));
}

TEST(FilteringProxyBlockList, AChunkedAnswerArrivesWholeAndTellsTheClientToClose) {
  // A chunked body that must reach the client byte for byte after the rewritten head.
  const std::string body = "4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n";
  StandInServer site([&body](int fd, const std::string&) {
    sendAll(
        fd,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nKeep-Alive: timeout=5\r\nConnection: Keep-Alive, X-Oculto\r\n"
        "X-Oculto: 1\r\nX-Visivel: 2\r\n\r\n" +
            body);
  });
  Options options;
  options.mapName = everythingTo(site.port());
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const std::string answer = ask(*proxy, "GET http://www.exemplo.test/ HTTP/1.1\r\n\r\n");
  // An exact match: Keep-Alive, Connection and X-Oculto are gone, Transfer-Encoding and X-Visivel
  // keep their order, and Connection: close is appended.
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Visivel: 2\r\nConnection: close\r\n\r\n" + body);
}

TEST(FilteringProxyBlockList, RefusesTrackersByNameWhateverTheForm) {
  StandInServer tracker(echo());
  Refusals refusals;
  Options options;
  // No policy is set, so these tests run with the default blocking behaviour.
  options.mapName = everythingTo(tracker.port());
  options.onRefused = refusals.hook();
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  // Names are reported lowercased, without the trailing dot, and with port 80 when the URL gave
  // none.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CONNECT ad.doubleclick.net:443 HTTP/1.1\r\n\r\n", "ad.doubleclick.net:443"},
      {"CONNECT WWW.Google-Analytics.COM.:443 HTTP/1.1\r\n\r\n", "www.google-analytics.com:443"},
      {"GET http://pixel2.doubleclick.net/redirected.gif HTTP/1.1\r\n\r\n", "pixel2.doubleclick.net:80"},
      {"GET http://static.hotjar.com:8080/c.js HTTP/1.1\r\n\r\n", "static.hotjar.com:8080"},
      {"CONNECT connect.facebook.net:443 HTTP/1.1\r\n\r\n", "connect.facebook.net:443"},
  };
  for (const auto& [request, hostPort] : cases) {
    const std::string answer = ask(*proxy, request);
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 403 Forbidden") << request;
    EXPECT_THAT(answer, HasSubstr("Rastreador bloqueado: ")) << request;
  }
  // No blocked request reached the server, whether it came as a tunnel or as a plain GET.
  EXPECT_EQ(tracker.connections(), 0);
  std::vector<std::string> expected;
  for (const auto& [request, hostPort] : cases) expected.push_back(hostPort);
  EXPECT_EQ(refusals.all(), expected);
  EXPECT_TRUE(tunnelEchoes(*proxy, "notdoubleclick.net:443")) << "only the letters, not a subdomain";
}

TEST(FilteringProxyBlockList, NamesThatLandOnLocalAddressesAreRefusedLoopbackLiteralsAreNot) {
  StandInServer local(echo());
  Refusals refusals;
  Options options;
  options.onRefused = refusals.hook();
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const std::string port = std::to_string(local.port());
  // Spellings the system resolver turns into a local address.
  for (const std::string host : {"127.1", "2130706433", "0x7f.0.0.1", "10.0.0.7", "192.168.1.1", "169.254.169.254",
                                 "[fe80::1]", "[::ffff:127.0.0.1]", "0.0.0.0"}) {
    const std::string answer = ask(*proxy, "CONNECT " + host + ":" + port + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 403 Forbidden") << host;
    EXPECT_THAT(answer, HasSubstr("endereço local ou privado")) << host;
    const std::string plain = ask(*proxy, "GET http://" + host + ":" + port + "/ HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusLine(plain), "HTTP/1.1 403 Forbidden") << host;
  }
  EXPECT_EQ(local.connections(), 0);
  // 9 hosts times 2 request forms gives 18 refusals.
  EXPECT_EQ(refusals.all().size(), 18u);
  // The page asked for the machine itself: allowed.
  EXPECT_TRUE(tunnelEchoes(*proxy, "127.0.0.1:" + port));
  EXPECT_TRUE(tunnelEchoes(*proxy, "localhost:" + port));
  // Exactly the two tunnels just opened reached the server.
  EXPECT_EQ(local.connections(), 2);
}

TEST(FilteringProxyBlockList, ChainsThroughTheConfiguredUpstreamProxy) {
  StandInServer direct(echo());
  // The upstream refuses a CONNECT to recusado.test with 403, accepts and echoes every other
  // CONNECT, and answers plain requests with "via-superior".
  StandInServer upstream([](int fd, const std::string& head) {
    if (head.starts_with("CONNECT recusado.test")) {
      sendAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (head.starts_with("CONNECT ")) {
      sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
      echo()(fd, "");
      return;
    }
    sendAll(fd, httpResponse("via-superior"));
  });
  Options options;
  // mapName points at `direct`, so any connection counted there bypassed the upstream.
  options.upstream = Endpoint{"127.0.0.1", upstream.port()};
  options.mapName = everythingTo(direct.port());
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);

  EXPECT_TRUE(tunnelEchoes(*proxy, "www.exemplo.test:443"));
  EXPECT_THAT(ask(*proxy, "GET http://www.exemplo.test/a?b HTTP/1.1\r\nProxy-Connection: keep-alive\r\n\r\n"),
              EndsWith("via-superior"));
  // The upstream's 403 reaches the client as 502.
  EXPECT_EQ(statusLine(ask(*proxy, "CONNECT recusado.test:443 HTTP/1.1\r\n\r\n")), "HTTP/1.1 502 Bad Gateway");
  // A blocked name is refused locally and never reaches the upstream, which is why the upstream
  // saw only three heads.
  EXPECT_EQ(statusLine(ask(*proxy, "CONNECT ad.doubleclick.net:443 HTTP/1.1\r\n\r\n")), "HTTP/1.1 403 Forbidden");
  // The machine's own address never goes to the upstream proxy.
  EXPECT_TRUE(tunnelEchoes(*proxy, "127.0.0.1:" + std::to_string(direct.port())));

  const auto heads = upstream.heads();
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_THAT(heads[0], StartsWith("CONNECT www.exemplo.test:443 HTTP/1.1\r\nHost: www.exemplo.test:443\r\n"));
  EXPECT_THAT(heads[1], StartsWith("GET http://www.exemplo.test/a?b HTTP/1.1\r\nHost: www.exemplo.test\r\n"));
  EXPECT_THAT(heads[1], Not(HasSubstr("Proxy-Connection")));
  EXPECT_THAT(heads[2], StartsWith("CONNECT recusado.test:443 "));
  // Only the loopback tunnel went direct.
  EXPECT_EQ(direct.connections(), 1);
}

TEST(FilteringProxyBlockList, UnreachableUpstreamAnswersBadGateway) {
  // The server is created and destroyed in this scope only to obtain a port that no longer has a
  // listener.
  std::uint16_t closedPort = 0;
  {
    StandInServer gone(echo());
    closedPort = gone.port();
  }
  Options options;
  options.upstream = Endpoint{"127.0.0.1", closedPort};
  options.mapName = everythingTo(closedPort);
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const std::string answer = ask(*proxy, "CONNECT www.exemplo.test:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 502 Bad Gateway");
  // The message names the upstream address that could not be reached.
  EXPECT_THAT(answer, HasSubstr("Não foi possível conectar a 127.0.0.1:"));
}

TEST(FilteringProxyRequests, MalformedRequestsGetAClearErrorAndTheProxyKeepsServing) {
  StandInServer site(echo());
  Options options;
  options.mapName = everythingTo(site.port());
  // Small limits keep the 431 cases short: a 2000-byte target exceeds maxLineBytes, 9 headers
  // exceed maxHeaders, and 5000 bytes with no line break exceed the line and head limits.
  options.limits.maxHeadBytes = 4096;
  options.limits.maxLineBytes = 1024;
  options.limits.maxHeaders = 8;
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const std::string many = [] {
    std::string h;
    for (int i = 0; i < 9; ++i) h += "X-" + std::to_string(i) + ": v\r\n";
    return h;
  }();
  // In order, the cases cover: no spaces, origin-form, https, ftp, userinfo, '%' in the host, port
  // 0, port 70000, CONNECT without a port, invalid IPv6, a bare LF, a folded line, a missing
  // colon, a space before the colon, conflicting lengths, a negative length, chunked (501),
  // HTTP/2.0 (505), the three size limits, and a control byte in the target.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LIXO\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET https://www.exemplo.test/ HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET ftp://www.exemplo.test/ HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://user@www.exemplo.test/ HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://www.exem%70lo.test/ HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://www.exemplo.test:0/ HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"CONNECT www.exemplo.test:70000 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"CONNECT www.exemplo.test HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"CONNECT [zz::1]:443 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://www.exemplo.test/ HTTP/1.1\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://www.exemplo.test/ HTTP/1.1\r\nA: b\r\n c\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://www.exemplo.test/ HTTP/1.1\r\nSem dois pontos\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://www.exemplo.test/ HTTP/1.1\r\nNome : v\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"POST http://www.exemplo.test/ HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"POST http://www.exemplo.test/ HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"POST http://www.exemplo.test/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 Not Implemented"},
      {"GET http://www.exemplo.test/ HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
      {"GET http://www.exemplo.test/" + std::string(2000, 'a') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET http://www.exemplo.test/ HTTP/1.1\r\n" + many + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET http://www.exemplo.test/ HTTP/1.1\r\n" + std::string(5000, 'X'),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {std::string("GET http://www.exemplo.test/\x01 HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& [request, status] : cases) {
    const std::string answer = ask(*proxy, request);
    EXPECT_EQ(statusLine(answer), status) << request.substr(0, 80);
    // Every rejection is the plain-text reply built by errorResponse.
    EXPECT_THAT(answer, HasSubstr("Content-Type: text/plain; charset=utf-8")) << request.substr(0, 80);
  }
  EXPECT_EQ(site.connections(), 0);
  // The proxy still serves a normal tunnel after all these rejections.
  EXPECT_TRUE(tunnelEchoes(*proxy, "www.exemplo.test:443"));
}

TEST(FilteringProxyRequests, AHeadThatNeverEndsTimesOut) {
  Options options;
  // The head below never gets its blank line, so the proxy answers 408 once this timeout passes.
  options.limits.headTimeout = std::chrono::milliseconds(200);
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const Fd client(connectTcp(proxy->port()));
  sendAll(client.fd, "GET http://www.exemplo.test/ HTTP/1.1\r\n");
  EXPECT_EQ(statusLine(readUntil(client.fd)), "HTTP/1.1 408 Request Timeout");
}

TEST(FilteringProxyRequests, AnIdleTunnelIsClosed) {
  StandInServer site(echo());
  Options options;
  options.mapName = everythingTo(site.port());
  // No bytes cross the tunnel after it opens, so after this timeout the proxy closes it without
  // sending anything.
  options.limits.idleTimeout = std::chrono::milliseconds(200);
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const Fd client(connectTcp(proxy->port()));
  sendAll(client.fd, "CONNECT www.exemplo.test:443 HTTP/1.1\r\n\r\n");
  EXPECT_THAT(readUntil(client.fd, "\r\n\r\n"), StartsWith("HTTP/1.1 200"));
  EXPECT_EQ(readUntil(client.fd), "") << "closed without a byte";
}

TEST(FilteringProxyConcurrency, ManyTunnelsAtOnceCarryTheirOwnBytes) {
  StandInServer site(echo());
  Options options;
  options.listenOn = UnixSocketPath{socketPath("muitos.sock")};
  options.policy = AllowListPolicy{{{"api.provedor.test", 443}}};
  options.mapName = everythingTo(site.port());
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  // 64 concurrent tunnels. Each payload has a distinct length (64 KiB plus i) and a distinct
  // letter, so mixed-up streams would fail the comparison.
  constexpr int kTunnels = 64;
  std::vector<std::future<bool>> results;
  for (int i = 0; i < kTunnels; ++i) {
    results.push_back(std::async(std::launch::async, [&proxy, i] {
      const std::string payload(64 * 1024 + static_cast<std::size_t>(i), static_cast<char>('a' + i % 26));
      return tunnelEchoes(*proxy, "api.provedor.test:443", payload);
    }));
  }
  int ok = 0;
  for (auto& result : results) ok += result.get() ? 1 : 0;
  EXPECT_EQ(ok, kTunnels);
  // Waits up to 100 times 20 ms for the closed tunnels to leave the count.
  for (int i = 0; i < 100 && proxy->openConnections() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(proxy->openConnections(), 0u);
}

TEST(FilteringProxyConcurrency, ConnectionsBeyondTheCapAreClosed) {
  StandInServer site(echo());
  Options options;
  options.mapName = everythingTo(site.port());
  options.limits.maxConnections = 2;
  const auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const Fd a(connectTcp(proxy->port()));
  const Fd b(connectTcp(proxy->port()));
  // Waits until both connections are counted, so `c` is certainly the third one over the cap.
  for (int i = 0; i < 100 && proxy->openConnections() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Fd c(connectTcp(proxy->port()));
  // The connection over the cap is closed without any reply, and the count stays at 2.
  EXPECT_EQ(readUntil(c.fd), "");
  EXPECT_EQ(proxy->openConnections(), 2u);
}

TEST(FilteringProxyLifecycle, StopWhileTunnelsAreBusyClosesEverything) {
  StandInServer site(echo());
  Options options;
  options.listenOn = UnixSocketPath{socketPath("parar.sock")};
  options.policy = AllowListPolicy{{{"api.provedor.test", 443}}};
  options.mapName = everythingTo(site.port());
  auto proxy = started(options);
  ASSERT_TRUE(proxy);
  const std::string path = proxy->socketPath();
  std::vector<std::unique_ptr<Fd>> clients;
  for (int i = 0; i < 16; ++i) {
    auto client = std::make_unique<Fd>(connectUnix(path));
    sendAll(client->fd, "CONNECT api.provedor.test:443 HTTP/1.1\r\n\r\n");
    ASSERT_THAT(readUntil(client->fd, "\r\n\r\n"), StartsWith("HTTP/1.1 200"));
    clients.push_back(std::move(client));
  }
  // Half of them mid-transfer, half idle, plus one that never sent a head.
  for (int i = 0; i < 8; ++i) sendAll(clients[static_cast<std::size_t>(i)]->fd, std::string(1 << 20, 'x'));
  const Fd silent(connectUnix(path));
  // At least 16, because the silent connection may or may not be counted yet.
  EXPECT_GE(proxy->openConnections(), 16u);
  proxy->stop();
  // Checked right after stop returns, so stop must already have closed every connection and
  // removed the socket file.
  EXPECT_EQ(proxy->openConnections(), 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The idle tunnels see the connection close with no bytes.
  for (int i = 8; i < 16; ++i) EXPECT_EQ(readUntil(clients[static_cast<std::size_t>(i)]->fd), "");
  EXPECT_EQ(connectUnix(path), -1);
  proxy->stop();  // twice is harmless
  proxy.reset();
}

TEST(FilteringProxyLifecycle, StartFailsWithAMessageWhenTheSocketCannotBeMade) {
  Options options;
  // The directory does not exist, so start returns an error instead of a proxy.
  options.listenOn = UnixSocketPath{"/nao/existe/proxy.sock"};
  const auto proxy = FilteringProxy::start(options);
  ASSERT_FALSE(proxy);
  EXPECT_THAT(proxy.error().message, StartsWith("Não foi possível abrir o soquete do proxy em /nao/existe/proxy.sock"));
}

}  // namespace
}  // namespace kv::proxy
