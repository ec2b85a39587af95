#include "companion.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/remote/remote_policy.hpp"

namespace kv::companion {
namespace {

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

}  // namespace kv::companion
