#pragma once
// Decides every request of the local remote: lockout, token in the URL, Host
// and Origin, the bearer token with its failure counter, the client header,
// the routes and the inbox behind the privacy boundary. Every answer is a
// fixed JSON body; nothing of the request is echoed back.

#include <optional>
#include <string>
#include <string_view>

#include "kv/remote/remote_http.hpp"

namespace kv {

// DNS suffix of the private overlay network the companion client may use.
inline constexpr std::string_view overlayNetworkDNSSuffix = ".ts.net";
// Value the "x-kestrova-client" header must carry on every POST.
inline constexpr std::string_view remoteClientHeaderValue = "adq-xoecqs";
// Largest inbox body, in characters (grapheme clusters).
inline constexpr std::size_t inboxBodyCharacterLimit = 16000;

namespace remote_body {
inline constexpr std::string_view locked = R"({"erro":"bloqueado"})";
inline constexpr std::string_view tokenInURL = R"({"erro":"token na URL recusado"})";
inline constexpr std::string_view host = R"({"erro":"host"})";
inline constexpr std::string_view origin = R"({"erro":"origin"})";
inline constexpr std::string_view unauthorized = R"({"erro":"nao autorizado"})";
inline constexpr std::string_view client = R"({"erro":"cliente"})";
inline constexpr std::string_view status = R"({"estado":"no ar","bind":"127.0.0.1"})";
inline constexpr std::string_view approve = R"({"acao":"aprovar","payload":"controlOnly"})";
inline constexpr std::string_view reject = R"({"acao":"recusar","payload":"controlOnly"})";
inline constexpr std::string_view bodyTooLarge = R"({"erro":"corpo grande"})";
inline constexpr std::string_view consent = R"({"erro":"consentimento"})";
inline constexpr std::string_view boundary = R"({"erro":"fronteira"})";
inline constexpr std::string_view awaitingStation = R"({"estado":"aguardando-estacao"})";
inline constexpr std::string_view route = R"({"erro":"rota"})";
inline constexpr std::string_view badRequest = R"({"erro":"pedido"})";
}  // namespace remote_body

struct RemotePolicy {
  // Failed token checks since the policy was made; a success never resets it.
  // Only requests that present an Authorization header count.
  int failures = 0;
  // Set at the eighth failure; from then on every request is refused.
  bool locked = false;
  std::string token;

  static constexpr int maxFailures = 8;

  explicit RemotePolicy(std::string token) : token(std::move(token)) {}

  RemoteHTTPResponse handle(const RemoteHTTPRequest& request);

  // Whether a request's head alone passes every check that comes before its
  // route and body (lockout, token in the URL, Host, Origin, token, client
  // header). Counts no failure: a head it refuses must still go through
  // handle, which counts it.
  [[nodiscard]] bool admitsHead(const RemoteHTTPRequest& head) const;

  // Compares every byte up to the longer length; the time depends only on
  // the lengths.
  static bool constantTimeEquals(std::string_view a, std::string_view b);

  bool operator==(const RemotePolicy&) const = default;

 private:
  // The answer of the first check before the route that fails, counting a
  // presented wrong token; nothing when they all pass.
  std::optional<RemoteHTTPResponse> refusal(const RemoteHTTPRequest& request);
};

}  // namespace kv
