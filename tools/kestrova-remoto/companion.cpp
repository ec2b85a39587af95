/*
 * Client side of the remote link to the station on 127.0.0.1. statusRequest and inboxRequest build
 * raw HTTP/1.1 requests carrying a bearer token, which isUsableToken should accept first since it
 * is written straight into a header. exchange sends a request over one non-blocking socket under a
 * single deadline and returns the raw answer or an ExchangeFailure. interpret turns an answer into
 * an Outcome with a Portuguese message, and failureMessage words a failed exchange.
 */
#include "companion.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/remote/remote_policy.hpp"

namespace kv::companion {
namespace {

// The header block is left unterminated; statusRequest adds the blank line, and inboxRequest adds
// more headers first. Connection: close asks the station to close after replying, and end of
// stream is what ends exchange's read loop.
std::string head(std::string_view method, std::string_view path, std::uint16_t port, std::string_view token) {
  std::string text;
  text += method;
  text += ' ';
  text += path;
  text += " HTTP/1.1\r\nHost: 127.0.0.1:";
  text += std::to_string(port);
  text += "\r\nAuthorization: Bearer ";
  text += token;
  text += "\r\nConnection: close\r\n";
  return text;
}

}  // namespace

// Accepts only printable ASCII without spaces, so a CR or LF cannot split the Authorization
// header. Bytes of 0x80 and above fail whether char is signed (they compare at or below ' ') or
// unsigned (above '~').
bool isUsableToken(std::string_view token) {
  if (token.empty()) return false;
  for (const char c : token) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::string statusRequest(std::uint16_t port, std::string_view token) {
  return head("GET", "/status", port, token) + "\r\n";
}

// ordered_json keeps "statement" ahead of "text" in the body. Content-Length counts the dumped
// UTF-8 bytes, not characters.
std::string inboxRequest(std::uint16_t port, std::string_view token, std::string_view text) {
  nlohmann::ordered_json body;
  body["statement"] = AgentConsent::requiredStatement;
  body["text"] = text;
  const std::string json = body.dump();
  std::string request = head("POST", "/inbox", port, token);
  request += "X-Kestrova-Client: ";
  request += remoteClientHeaderValue;
  request += "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: ";
  request += std::to_string(json.size());
  request += "\r\n\r\n";
  request += json;
  return request;
}

Outcome interpret(std::string_view answer, std::uint16_t port) {
  const std::size_t bodyStart = answer.find("\r\n\r\n");
  if (!answer.starts_with("HTTP/1.1 ") || bodyStart == std::string_view::npos) {
    return {false, "Resposta inesperada da estação."};
  }
  const std::string_view status = answer.substr(9, 3);
  const std::string_view body = answer.substr(bodyStart + 4);
  if (body == remote_body::status && status == "200") {
    return {true, "Estação no ar em 127.0.0.1:" + std::to_string(port) + "."};
  }
  if (body == remote_body::awaitingStation && status == "202") {
    return {true, "Pedido entregue. Ele espera na estação até o médico puxar, consentir e aprovar."};
  }
  static const std::array<std::pair<std::string_view, std::string_view>, 11> refusals = {{
      {remote_body::locked,
       "A estação bloqueou o remoto após oito tentativas com token errado. Desligue e ligue o remoto na estação e "
       "copie o novo token."},
      {remote_body::unauthorized,
       "Token recusado. Copie o token de novo na estação: cada vez que o remoto liga, o token muda."},
      {remote_body::tokenInURL, "A estação recusou o pedido: token na URL."},
      {remote_body::host, "A estação recusou o endereço do pedido."},
      {remote_body::origin, "A estação recusou a origem do pedido."},
      {remote_body::client, "A estação recusou o cliente do pedido."},
      {remote_body::bodyTooLarge, "Texto grande demais: a estação aceita até 16000 caracteres."},
      {remote_body::consent, "A estação recusou o consentimento do pedido."},
      {remote_body::boundary,
       "Texto recusado pela fronteira de privacidade: envie só texto desidentificado, sem nome, leito, registro ou "
       "documento do paciente."},
      {remote_body::route, "A estação não conhece esse pedido."},
      {remote_body::badRequest, "A estação não entendeu o pedido."},
  }};
  for (const auto& [refusal, message] : refusals) {
    if (body == refusal) return {false, std::string(message)};
  }
  return {false, "Resposta inesperada da estação."};
}

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when destroyed; a negative value, from a failed socket call,
// is never closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

enum class Readiness { ready, timedOut, failed };

// Waits until the socket is ready for `events` or the deadline passes.
Readiness await(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Readiness::timedOut;
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
    if (ready > 0) return Readiness::ready;
    if (ready < 0 && errno != EINTR) return Readiness::failed;
  }
}

// Only used with a readiness that is not ready; anything other than timedOut is reported as
// failed.
std::unexpected<ExchangeFailure> failure(Readiness readiness) {
  return std::unexpected(readiness == Readiness::timedOut ? ExchangeFailure::timedOut : ExchangeFailure::failed);
}

}  // namespace

// One deadline covers connect, send and receive together; it is counted from entry, not restarted
// at each stage.
std::expected<std::string, ExchangeFailure> exchange(std::uint16_t port, std::string_view request,
                                                     std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int fd = socket.get();
  if (fd < 0) return std::unexpected(ExchangeFailure::failed);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A non-blocking connect normally reports EINPROGRESS; a refusal can also come at once, and is
  // reported as notListening just like a refusal found later through SO_ERROR.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ECONNREFUSED) return std::unexpected(ExchangeFailure::notListening);
    if (errno != EINPROGRESS) return std::unexpected(ExchangeFailure::failed);
    if (const auto readiness = await(fd, POLLOUT, end); readiness != Readiness::ready) return failure(readiness);
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the pending connect once the socket polls writable.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return std::unexpected(ExchangeFailure::failed);
    if (error == ECONNREFUSED) return std::unexpected(ExchangeFailure::notListening);
    if (error != 0) return std::unexpected(ExchangeFailure::failed);
  }

  while (!request.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE. A send of zero
    // bytes counts as failure.
    const ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      request.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (const auto readiness = await(fd, POLLOUT, end); readiness != Readiness::ready) return failure(readiness);
    } else {
      return std::unexpected(ExchangeFailure::failed);
    }
  }

  // Read to the end of the answer; a receive error ends it with what arrived.
  std::string answer;
  char buffer[4096];
  // Stops reading once the answer exceeds largestAnswer; it may overshoot by up to one buffer, and
  // what arrived is returned either way.
  while (answer.size() <= largestAnswer) {
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count > 0) {
      answer.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (const auto readiness = await(fd, POLLIN, end); readiness != Readiness::ready) return failure(readiness);
    } else {
      // End of stream or a receive error both end the loop with what has arrived.
      break;
    }
  }
  return answer;
}

// The time-out message rounds the deadline up to whole seconds, so 2500 ms reads "3 s". failed,
// and any other value, falls through to the generic sentence after the switch.
std::string failureMessage(ExchangeFailure failure, std::uint16_t port, std::chrono::milliseconds deadline) {
  const std::string where = "127.0.0.1:" + std::to_string(port);
  switch (failure) {
    case ExchangeFailure::notListening: return "O remoto da estação não está ligado em " + where + ".";
    case ExchangeFailure::timedOut:
      return "A estação não respondeu em " + std::to_string(std::chrono::ceil<std::chrono::seconds>(deadline).count()) +
             " s em " + where + ". O pedido pode ter chegado: confira na estação antes de enviar de novo.";
    case ExchangeFailure::failed: break;
  }
  return "A estação não respondeu em " + where + ".";
}

}  // namespace kv::companion
