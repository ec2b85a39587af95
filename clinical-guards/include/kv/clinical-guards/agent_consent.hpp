#pragma once
// The doctor's consent to send de-identified text to an agent. Only the one
// fixed statement counts: a consent worded any other way is not explicit.

#include <string>
#include <string_view>

namespace kv {

struct AgentConsent {
  bool granted = false;
  std::string statement;

  static constexpr std::string_view requiredStatement = "Autorizo enviar somente texto desidentificado a um agente.";

  bool isExplicit() const { return granted && statement == requiredStatement; }

  bool operator==(const AgentConsent&) const = default;
};

}  // namespace kv
