/*
 * Runs the forward proxy on one asio io_context driven by one thread. start binds the listener on
 * the caller's thread and spawns an accept loop, which creates one Session coroutine per client.
 * Each session reads and judges the request head, checks the resolved addresses in routeFor,
 * connects directly or through the upstream proxy, and then either splices a tunnel or relays a
 * single plain-http exchange. A watchdog coroutine per session enforces the deadline of the
 * current phase. Sessions register in Impl::sessions so that stop can close them all on the proxy
 * thread before joining it.
 */
#include "kv/proxy/filtering_proxy.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "kv/browser/tracker_policy.hpp"
#include "kv/core/text.hpp"
#include "kv/proxy/local_addresses.hpp"
#include "kv/proxy/request_head.hpp"

namespace kv::proxy {

namespace {

using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
using LocalSocket = asio::local::stream_protocol;
using Clock = std::chrono::steady_clock;
using namespace asio::experimental::awaitable_operators;

// Completion token that yields (error, result) instead of throwing, so a cancel by the watchdog or
// a reset can be inspected after each wait.
constexpr auto asTuple = asio::experimental::as_tuple(use_awaitable);
// Buffer size for reads of request bodies and relayed data.
constexpr std::size_t kChunk = 16 * 1024;
// A response head from the server longer than this makes readResponseHead give up and answer the
// client itself.
constexpr std::size_t kMaxResponseHead = 64 * 1024;

// What every session exposes to the proxy for stopping it.
struct SessionBase {
  virtual ~SessionBase() = default;
  // Called by stop on the proxy thread for every registered session.
  virtual void closeAll() = 0;
};

}  // namespace

// State shared by the FilteringProxy handle, the accept loop and the sessions. Only open is read
// from other threads while the proxy runs; stopping guards stop itself.
struct FilteringProxy::Impl {
  Options options;
  HeadLimits headLimits;
  std::unordered_set<SessionBase*> sessions;  // proxy thread only
  // Counts live Session objects from constructor to destructor; acceptLoop compares it with
  // maxConnections and openConnections reads it from any thread.
  std::atomic<std::size_t> open{0};
  std::uint16_t port = 0;
  std::string path;
  // Serialises stop so that concurrent or repeated calls join the thread only once.
  std::mutex stopping;
  std::thread thread;
  // Optional so that stop can destroy it after the join, which destroys the suspended coroutines
  // and the sessions they hold.
  std::optional<asio::io_context> io;
  std::optional<tcp::acceptor> tcpAcceptor;
  std::optional<LocalSocket::acceptor> unixAcceptor;

  void report(const std::string& hostPort) const {
    if (!options.onRefused) return;
    try {
      options.onRefused(hostPort);
    } catch (...) {
      // A faulty observer must not take the proxy down.
    }
  }
};

namespace {

using Impl = FilteringProxy::Impl;

// Selects what the watchdog does on expiry: in head and connect it cancels pending operations so
// the session can still answer 408 or 504; in relay it closes everything.
enum class Phase { head, connect, relay };

// Where an accepted request goes after the policy let it through.
struct Route {
  // Filled by routeFor for a direct connection; when viaUpstream is set it is left empty and serve
  // fills it with the upstream proxy's own addresses.
  std::vector<tcp::endpoint> addresses;  // direct
  bool viaUpstream = false;
};

// One client connection, generic over a TCP or Unix client socket; the server side is always TCP.
// The shared_ptr held by run and by watch keeps it alive while either is suspended.
template <class ClientSocket>
class Session : public SessionBase, public std::enable_shared_from_this<Session<ClientSocket>> {
 public:
  Session(Impl& impl, ClientSocket client)
      : impl_(impl),
        client_(std::move(client)),
        server_(client_.get_executor()),
        resolver_(client_.get_executor()),
        watchdog_(client_.get_executor()) {
    // Registering here lets stop reach this session; the destructor removes it, so the set holds
    // only live sessions.
    impl_.sessions.insert(this);
    impl_.open.fetch_add(1);
  }
  ~Session() override {
    impl_.sessions.erase(this);
    impl_.open.fetch_sub(1);
  }

  // Closing the sockets and cancelling the resolver and timer completes every pending operation of
  // this session, so both run and watch can finish.
  void closeAll() override {
    asio::error_code ignored;
    client_.close(ignored);
    server_.close(ignored);
    resolver_.cancel();
    watchdog_.cancel();
  }

  // The watchdog runs as a separate coroutine on the same executor with its own reference to the
  // session.
  static awaitable<void> run(std::shared_ptr<Session> self) {
    asio::co_spawn(self->client_.get_executor(), watch(self), asio::detached);
    try {
      co_await self->serve();
    } catch (const std::exception&) {
      // A reset or a closed socket ends the session like an end of stream.
    }
    // Set before closeAll so that the watchdog, woken by the cancelled timer, returns instead of
    // treating the wake-up as a time-out.
    self->done_ = true;
    self->closeAll();
  }

 private:
  // Every phase starts a fresh deadline; the watchdog reads deadline_ again each time its timer
  // fires.
  void setPhase(Phase phase, std::chrono::milliseconds budget) {
    phase_ = phase;
    deadline_ = Clock::now() + budget;
  }
  // Pushes the deadline forward on each relayed chunk, so the watchdog finds a later deadline and
  // rearms instead of firing.
  void touch() { deadline_ = Clock::now() + impl_.options.limits.idleTimeout; }

  static awaitable<void> watch(std::shared_ptr<Session> self) {
    while (!self->done_) {
      self->watchdog_.expires_at(self->deadline_);
      co_await self->watchdog_.async_wait(asTuple);
      if (self->done_) co_return;
      // The deadline moved while the timer was waiting (after touch or a new phase): wait again
      // until the new one.
      if (self->deadline_ > Clock::now()) continue;
      // Lets serve tell a time-out from other failures once the cancelled operation returns.
      self->timedOut_ = true;
      if (self->phase_ == Phase::relay) {
        self->closeAll();
      } else {
        // Stop what is pending; the session answers with a time-out.
        asio::error_code ignored;
        self->client_.cancel(ignored);
        self->server_.cancel(ignored);
        self->resolver_.cancel();
      }
      co_return;
    }
  }

  // Messages are taken by value and built before each co_await: GCC 12
  // mishandles temporaries (a conditional's above all) inside co_await
  // expressions.
  awaitable<void> reply(int status, std::string message) {
    // Writes a complete closing response, then half-closes the client socket; a failed write is
    // ignored because the session ends right after.
    const std::string response = errorResponse(status, message);
    co_await asio::async_write(client_, asio::buffer(response), asTuple);
    asio::error_code ignored;
    client_.shutdown(asio::socket_base::shutdown_send, ignored);
  }

  // The observer hears about the refused host:port before the client gets its 403.
  awaitable<void> refuse(std::string hostPort, std::string message) {
    impl_.report(hostPort);
    co_await reply(403, message);
  }

  // Reads the head, judges it by policy, routes, connects, then tunnels or forwards one request.
  // Each early co_return leaves the cleanup to run, which closes both sockets.
  awaitable<void> serve() {
    const Limits& limits = impl_.options.limits;
    // The fixed target reads nothing from the client and judges nothing; on a failed lookup or
    // connect the connection just closes, with no reply.
    if (const auto* fixed = std::get_if<FixedTargetPolicy>(&impl_.options.policy)) {
      setPhase(Phase::connect, limits.connectTimeout);
      auto addresses = co_await resolve(fixed->target.host, fixed->target.port);
      if (!addresses || addresses->empty()) co_return;
      const auto [error, ignored] = co_await asio::async_connect(server_, *addresses, asTuple);
      if (error || timedOut_) co_return;
      co_await splice(std::string());
      co_return;
    }

    setPhase(Phase::head, limits.headTimeout);
    std::string buffer;
    std::size_t length = 0;
    for (;;) {
      // The whole buffer is measured again after each read; 0 means read more. For example,
      // "CONNECT a:443 HTTP/1.1\r\n\r\n" arriving in one read gives its full length and the loop
      // ends.
      const auto measured = headLength(buffer, impl_.headLimits);
      if (!measured) {
        const Rejection rejection = measured.error();
        co_await reply(rejection.status, rejection.message);
        co_return;
      }
      if (*measured > 0) {
        length = *measured;
        break;
      }
      char chunk[4096];
      const auto [error, count] = co_await client_.async_read_some(asio::buffer(chunk), asTuple);
      // Checked before error because the watchdog's cancel ends the read with an error of its own.
      if (timedOut_) {
        co_await reply(408, "Tempo esgotado esperando o pedido.");
        co_return;
      }
      if (error) co_return;
      buffer.append(chunk, count);
    }
    const auto head = parseRequestHead(std::string_view(buffer).substr(0, length), impl_.headLimits);
    if (!head) {
      const Rejection rejection = head.error();
      co_await reply(rejection.status, rejection.message);
      co_return;
    }
    const auto target = requestTarget(*head);
    if (!target) {
      const Rejection rejection = target.error();
      co_await reply(rejection.status, rejection.message);
      co_return;
    }
    // Bytes read past the head, such as the start of a TLS handshake or of a request body, are
    // kept to send on after connecting.
    std::string early = buffer.substr(length);
    const std::string hostPort = describe(Endpoint{target->host, target->port});

    if (const auto* allowList = std::get_if<AllowListPolicy>(&impl_.options.policy)) {
      // Listed hosts are normalised as requestTarget normalises the request host (lower case, no
      // final dot), so "API.Example.com." listed with port 443 matches a CONNECT to
      // api.example.com:443.
      const bool listed = std::any_of(allowList->allowed.begin(), allowList->allowed.end(), [&](const Endpoint& e) {
        std::string host = text::lowercased(e.host);
        if (host.ends_with('.')) host.pop_back();
        return host == target->host && e.port == target->port;
      });
      // The allow-list opens only tunnels: a plain-http request is refused even when its host and
      // port are listed.
      if (!target->tunnel || !listed) {
        std::string message = "Conexão recusada: " + hostPort;
        co_await refuse(hostPort, std::move(message));
        co_return;
      }
    } else if (TrackerPolicy::isTracker(target->host)) {
      std::string message = "Rastreador bloqueado: " + target->host + ".";
      co_await refuse(hostPort, std::move(message));
      co_return;
    }

    setPhase(Phase::connect, limits.connectTimeout);
    // routeFor has already answered the client whenever it returns nothing.
    auto route = co_await routeFor(*target, hostPort);
    if (!route) co_return;  // answered already
    // With an upstream, the connection goes to the upstream's own addresses; the destination
    // travels inside the CONNECT or absolute-form request instead.
    if (route->viaUpstream) {
      auto addresses = co_await resolve(impl_.options.upstream->host, impl_.options.upstream->port);
      if (!addresses || addresses->empty()) {
        std::string message =
            "Não foi possível encontrar o proxy configurado " + describe(*impl_.options.upstream) + ".";
        co_await failConnect(std::move(message));
        co_return;
      }
      route->addresses.assign(addresses->begin(), addresses->end());
    }
    const auto [error, ignored] = co_await asio::async_connect(server_, route->addresses, asTuple);
    // A connect cut short by the watchdog leads to a 504 through failConnect rather than a 502.
    if (error || timedOut_) {
      std::string where = hostPort;
      if (route->viaUpstream) where = describe(*impl_.options.upstream);
      std::string message = "Não foi possível conectar a " + where + ".";
      co_await failConnect(std::move(message));
      co_return;
    }

    if (target->tunnel) {
      std::string fromServer;
      if (route->viaUpstream) {
        // Chained CONNECT to the upstream, naming the destination in its described form, so an
        // IPv6 literal goes in brackets.
        const std::string request = "CONNECT " + hostPort + " HTTP/1.1\r\nHost: " + hostPort + "\r\n\r\n";
        co_await asio::async_write(server_, asio::buffer(request), use_awaitable);
        // Any bytes the upstream sent after its head stay in fromServer and reach the client after
        // the 200.
        auto answer = co_await readResponseHead(fromServer);
        if (!answer) co_return;
        // Only a 2xx status opens the tunnel; otherwise the client gets a 502 quoting the
        // upstream's status line, for example "(HTTP/1.1 407 Proxy Authentication Required)".
        if (!answer->starts_with("HTTP/1.1 2") && !answer->starts_with("HTTP/1.0 2")) {
          const std::string status = answer->substr(0, answer->find('\r'));
          std::string message = "O proxy configurado não abriu " + hostPort + " (" + status + ").";
          co_await reply(502, std::move(message));
          co_return;
        }
      }
      // The client gets its own 200 only once the upstream, if there is one, has accepted the
      // tunnel.
      static constexpr std::string_view established = "HTTP/1.1 200 Connection Established\r\n\r\n";
      co_await asio::async_write(client_, asio::buffer(established), use_awaitable);
      if (!fromServer.empty()) co_await asio::async_write(client_, asio::buffer(fromServer), use_awaitable);
      co_await splice(std::move(early));
      co_return;
    }

    const std::string forwarded = forwardedHead(*head, *target, route->viaUpstream);
    // Only as many early bytes as Content-Length announces go with the head. With Content-Length
    // 10 and 25 early bytes, 10 are sent, the other 15 are dropped, and sendBody reads 0 more.
    const std::size_t bodyHere = std::min<std::uint64_t>(early.size(), head->contentLength);
    // From here the idle timeout applies, and every relayed chunk renews it.
    setPhase(Phase::relay, limits.idleTimeout);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(forwarded), asio::buffer(early.data(), bodyHere)};
    co_await asio::async_write(server_, buffers, use_awaitable);
    // sendBody parks once the body is sent, so the wait normally ends when relayResponse finishes,
    // that is, when the server closes.
    co_await (relayResponse() || sendBody(head->contentLength - bodyHere));
  }

  // 502 for a plain failure; 504, with a time-out prefix, when the watchdog has fired.
  awaitable<void> failConnect(std::string message) {
    int status = 502;
    if (timedOut_) {
      status = 504;
      message = "Tempo esgotado: " + message;
    }
    co_await reply(status, std::move(message));
  }

  // numeric_service makes the port string be taken as a number, never looked up as a service name.
  // A time-out counts as no result even if the lookup finished.
  awaitable<std::optional<tcp::resolver::results_type>> resolve(const std::string& host, std::uint16_t port) {
    const auto [error, results] =
        co_await resolver_.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service, asTuple);
    if (error || timedOut_) co_return std::nullopt;
    co_return results;
  }

  // The policy's second half, on addresses: loopback literals go straight
  // there; other names must not land on a local address; the rest goes out
  // directly or through the configured proxy.
  awaitable<std::optional<Route>> routeFor(const RequestTarget& target, const std::string& hostPort) {
    const Options& options = impl_.options;
    Route route;
    // An address the allow-list names itself (a self-hosted endpoint on the
    // local network) was chosen by the user, not reached through a name.
    asio::error_code notLiteral;
    // make_address accepts only IP literals; any name sets notLiteral.
    const auto literal = asio::ip::make_address(target.host, notLiteral);
    const bool listedLiteral = !notLiteral && std::holds_alternative<AllowListPolicy>(options.policy);
    // Loopback literals skip lookup and the local-range check because a request that names one
    // reaches this machine on purpose. Under the allow-list, a listed IP literal is used as
    // written too, since serve has already checked that it is listed.
    if (isLoopbackLiteral(target.host) || listedLiteral) {
      const auto address = target.host == "localhost" ? asio::ip::address(asio::ip::address_v4::loopback()) : literal;
      route.addresses.emplace_back(address, target.port);
      co_return route;
    }
    // A mapped endpoint is not checked against the local ranges. With an upstream it is not used
    // at all: the upstream gets the request for the original name.
    if (options.mapName) {
      if (const auto mapped = options.mapName(target.host, target.port)) {
        if (options.upstream) {
          route.viaUpstream = true;
          co_return route;
        }
        auto addresses = co_await resolve(mapped->host, mapped->port);
        if (!addresses || addresses->empty()) {
          std::string message = "Não foi possível encontrar " + hostPort + ".";
          co_await failConnect(std::move(message));
          co_return std::nullopt;
        }
        route.addresses.assign(addresses->begin(), addresses->end());
        co_return route;
      }
    }
    const auto addresses = co_await resolve(target.host, target.port);
    // Only a time-out ends the lookup here. A lookup that simply failed falls through: with an
    // upstream, the upstream resolves the name; without one, the empty route below answers "not
    // found".
    if (timedOut_) {
      std::string message = "Não foi possível encontrar " + hostPort + ".";
      co_await failConnect(std::move(message));
      co_return std::nullopt;
    }
    if (addresses) {
      // A single local address among the results refuses the whole name, so a name that resolves
      // to both a public and a private address is refused.
      for (const auto& entry : *addresses) {
        if (localRangeOf(entry.endpoint().address().to_string())) {
          std::string message = "Conexão recusada: " + hostPort + " (o nome leva a um endereço local ou privado).";
          co_await refuse(hostPort, std::move(message));
          co_return std::nullopt;
        }
        route.addresses.push_back(entry.endpoint());
      }
    }
    // The lookup above served only the local-range check; the connection itself goes to the
    // upstream.
    if (options.upstream) {
      // The configured proxy looks the name up itself when it is unknown here.
      route.viaUpstream = true;
      route.addresses.clear();
      co_return route;
    }
    if (route.addresses.empty()) {
      std::string message = "Não foi possível encontrar " + hostPort + ".";
      co_await failConnect(std::move(message));
      co_return std::nullopt;
    }
    co_return route;
  }

  // Reads a response head from the server into `buffer`; what follows it
  // stays in `buffer`. Answers the client itself when there is none.
  awaitable<std::optional<std::string>> readResponseHead(std::string& buffer) {
    // Searches the whole buffer for the blank line after each read. A head larger than
    // kMaxResponseHead, a read error or an end of stream before the blank line all end in
    // failConnect.
    for (;;) {
      const std::size_t end = buffer.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = buffer.substr(0, end + 4);
        buffer.erase(0, end + 4);
        co_return head;
      }
      if (buffer.size() > kMaxResponseHead) break;
      char chunk[4096];
      const auto [error, count] = co_await server_.async_read_some(asio::buffer(chunk), asTuple);
      if (error) break;
      buffer.append(chunk, count);
    }
    co_await failConnect(std::string("Resposta inválida do servidor."));
    co_return std::nullopt;
  }

  awaitable<void> relayResponse() {
    std::string buffer;
    const auto head = co_await readResponseHead(buffer);
    if (!head) co_return;
    // Only the head is rewritten; the body bytes that arrived with it go out in the same write,
    // and the rest is pumped until the server closes.
    const std::string rewritten = closingResponseHead(*head);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(rewritten), asio::buffer(buffer)};
    co_await asio::async_write(client_, buffers, use_awaitable);
    co_await pump(server_, client_);
  }

  // The request body the head announced, and nothing after it: a second
  // request on the same connection is not passed on unjudged.
  awaitable<void> sendBody(std::uint64_t remaining) {
    std::vector<char> chunk(kChunk);
    while (remaining > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunk.size()));
      // Reading at most the remaining count leaves any bytes beyond the body in the client socket
      // instead of passing them on.
      const std::size_t count = co_await client_.async_read_some(asio::buffer(chunk.data(), want), use_awaitable);
      touch();
      co_await asio::async_write(server_, asio::buffer(chunk.data(), count), use_awaitable);
      remaining -= count;
    }
    // Until the response is over: whatever else the client sends is not
    // passed on (the answer tells it to close), and a client that resets
    // ends the session at once.
    for (;;) {
      const auto [error, ignored] = co_await client_.async_read_some(asio::buffer(chunk), asTuple);
      if (error == asio::error::eof) break;
      if (error) throw asio::system_error(error);
    }
    // Waits without end so that this side never finishes the relay by itself; it ends only when
    // the wait in serve cancels it.
    asio::steady_timer park(client_.get_executor(), Clock::time_point::max());
    co_await park.async_wait(use_awaitable);
  }

  template <class From, class To>
  awaitable<void> pump(From& from, To& to) {
    std::vector<char> chunk(kChunk);
    for (;;) {
      const auto [error, count] = co_await from.async_read_some(asio::buffer(chunk), asTuple);
      if (error == asio::error::eof) {
        asio::error_code ignored;
        to.shutdown(asio::socket_base::shutdown_send, ignored);
        co_return;
      }
      if (error) throw asio::system_error(error);
      touch();
      co_await asio::async_write(to, asio::buffer(chunk.data(), count), use_awaitable);
    }
  }

  awaitable<void> splice(std::string early) {
    setPhase(Phase::relay, impl_.options.limits.idleTimeout);
    if (!early.empty()) co_await asio::async_write(server_, asio::buffer(early), use_awaitable);
    // Waits for both directions, so the tunnel stays open until each side has reached its own end
    // of stream.
    co_await (pump(client_, server_) && pump(server_, client_));
  }

  Impl& impl_;
  ClientSocket client_;
  tcp::socket server_;
  tcp::resolver resolver_;
  asio::steady_timer watchdog_;
  Phase phase_ = Phase::head;
  Clock::time_point deadline_ = Clock::now();
  // Set once, by the watchdog; checked after each awaited step of the head and connect phases.
  bool timedOut_ = false;
  bool done_ = false;
};

// Runs on the proxy thread until stop closes the acceptor.
template <class Acceptor>
awaitable<void> acceptLoop(Impl& impl, Acceptor& acceptor) {
  using Socket = typename Acceptor::protocol_type::socket;
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asTuple);
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (error) {
      // Out of descriptors: let open sessions finish before trying again.
      asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
      co_await pause.async_wait(asTuple);
      continue;
    }
    // Over the limit, the connection is closed without any answer; the count includes sessions
    // that are still being torn down.
    if (impl.open.load() >= impl.options.limits.maxConnections) {
      asio::error_code ignored;
      socket.close(ignored);
      continue;
    }
    auto session = std::make_shared<Session<Socket>>(impl, std::move(socket));
    asio::co_spawn(acceptor.get_executor(), Session<Socket>::run(session), asio::detached);
  }
}

}  // namespace

FilteringProxy::FilteringProxy(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FilteringProxy::~FilteringProxy() { stop(); }

// All binding happens on the caller's thread, so errors come back before any thread exists.
std::expected<std::unique_ptr<FilteringProxy>, ProxyError> FilteringProxy::start(Options options) {
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  const Limits& limits = impl->options.limits;
  impl->headLimits = HeadLimits{limits.maxHeadBytes, limits.maxLineBytes, limits.maxHeaders};
  // A concurrency hint of 1: one thread runs every handler, which is why sessions needs no lock.
  impl->io.emplace(1);
  asio::error_code error;
  if (const auto* unixPath = std::get_if<UnixSocketPath>(&impl->options.listenOn)) {
    if (unixPath->path.empty()) return std::unexpected(ProxyError{"Caminho do soquete do proxy vazio."});
    auto& acceptor = impl->unixAcceptor.emplace(*impl->io);
    acceptor.open(LocalSocket(), error);
    // Binding fails when the path already exists, since a Unix socket file cannot be bound twice.
    if (!error) acceptor.bind(LocalSocket::endpoint(unixPath->path), error);
    if (error) {
      return std::unexpected(
          ProxyError{"Não foi possível abrir o soquete do proxy em " + unixPath->path + ": " + error.message()});
    }
    impl->path = unixPath->path;
    ::chmod(impl->path.c_str(), S_IRUSR | S_IWUSR);
    acceptor.listen(asio::socket_base::max_listen_connections, error);
  } else {
    const auto& loopback = std::get<LoopbackPort>(impl->options.listenOn);
    auto& acceptor = impl->tcpAcceptor.emplace(*impl->io);
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), loopback.port);
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
      return std::unexpected(ProxyError{"Não foi possível abrir o proxy em 127.0.0.1: " + error.message()});
    }
    impl->port = acceptor.local_endpoint().port();
  }
  // Only a failed listen on the Unix socket reaches this point, after bind has already created the
  // socket file, which is removed here.
  if (error) {
    if (!impl->path.empty()) ::unlink(impl->path.c_str());
    return std::unexpected(ProxyError{"Não foi possível escutar no proxy: " + error.message()});
  }
  // The Impl keeps its address when impl moves into the FilteringProxy, so the thread and the
  // coroutines can hold a reference to it.
  Impl& ref = *impl;
  if (ref.unixAcceptor) {
    asio::co_spawn(*ref.io, acceptLoop(ref, *ref.unixAcceptor), asio::detached);
  } else {
    asio::co_spawn(*ref.io, acceptLoop(ref, *ref.tcpAcceptor), asio::detached);
  }
  // run returns after stop calls io->stop; a handler that throws is caught and run is called
  // again, so the other sessions go on.
  ref.thread = std::thread([&ref] {
    for (;;) {
      try {
        ref.io->run();
        return;
      } catch (...) {
        // One session's fault must not end the others.
      }
    }
  });
  return std::unique_ptr<FilteringProxy>(new FilteringProxy(std::move(impl)));
}

void FilteringProxy::stop() {
  const std::lock_guard lock(impl_->stopping);
  // A thread that is not joinable means stop already ran; this also covers the destructor after an
  // explicit stop.
  if (!impl_->thread.joinable()) return;
  Impl& impl = *impl_;
  // The closing runs on the proxy thread, which owns sessions. io->stop then makes run return, so
  // the join can complete.
  asio::post(*impl.io, [&impl] {
    asio::error_code ignored;
    if (impl.tcpAcceptor) impl.tcpAcceptor->close(ignored);
    if (impl.unixAcceptor) impl.unixAcceptor->close(ignored);
    for (SessionBase* session : impl.sessions) session->closeAll();
    impl.io->stop();
  });
  impl.thread.join();
  // The acceptors are destroyed before the io_context they belong to.
  impl.tcpAcceptor.reset();
  impl.unixAcceptor.reset();
  // Destroys the suspended sessions with their sockets.
  impl.io.reset();
  if (!impl.path.empty()) ::unlink(impl.path.c_str());
}

std::uint16_t FilteringProxy::port() const { return impl_->port; }

const std::string& FilteringProxy::socketPath() const { return impl_->path; }

std::string FilteringProxy::proxyUrl() const {
  // Port 0 is what start leaves for a Unix socket listener.
  return impl_->port == 0 ? std::string() : "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::size_t FilteringProxy::openConnections() const { return impl_->open.load(); }

}  // namespace kv::proxy
