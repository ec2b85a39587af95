/*
 * Decides whether a clinical payload may travel to a destination and reports the verdict as text
 * and as an HTTP status. label and the predicates inspect which alternative the EgressDestination
 * variant holds. decide applies the rules in order: a patient record may go only where it stays on
 * the machine; a de-identified excerpt bound for an external provider needs both operator presence
 * and recorded consent; everything else is allowed.
 */
#include "kv/clinical-guards/egress.hpp"

#include "kv/core/overloaded.hpp"

namespace kv {

namespace {}  // namespace

std::string label(const EgressDestination& destination) {
  return std::visit(Overloaded{
                        [](const destination::LocalProvider& d) { return "provedor local " + d.name; },
                        [](const destination::ExternalProvider& d) { return "provedor externo " + d.name; },
                        [](const destination::LocalProcess&) { return std::string("processo local"); },
                        [](const destination::LocalNetwork&) { return std::string("rede local"); },
                    },
                    destination);
}

// External providers and the local network leave the machine; local providers and local processes
// do not.
bool leavesTheMachine(const EgressDestination& destination) {
  return std::holds_alternative<destination::ExternalProvider>(destination) ||
         std::holds_alternative<destination::LocalNetwork>(destination);
}

bool isExternal(const EgressDestination& destination) {
  return std::holds_alternative<destination::ExternalProvider>(destination);
}

std::string_view reason(EgressVerdict verdict) {
  switch (verdict) {
    case EgressVerdict::allow: return "permitido";
    case EgressVerdict::denyRecordNeverLeaves: return "prontuário não atravessa fronteira";
    case EgressVerdict::denyRequiresPresence: return "envio externo exige presença na estação";
    case EgressVerdict::denyRequiresConsent: return "provedor sem consentimento registrado";
  }
  return {};
}

// Every deny verdict maps to 403.
int httpStatus(EgressVerdict verdict) { return verdict == EgressVerdict::allow ? 200 : 403; }

namespace ClinicalEgressGuard {

// Built once, on first call, and returned by reference.
const std::map<std::string, std::string>& requiredHTTPHeaders() {
  static const std::map<std::string, std::string> headers{
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
  };
  return headers;
}

EgressVerdict decide(const EgressRequest& request) {
  // Checked first, so neither presence nor consent can send a record off the machine.
  if (request.payload == ClinicalPayload::patientRecord) {
    return leavesTheMachine(request.destination) ? EgressVerdict::denyRecordNeverLeaves : EgressVerdict::allow;
  }
  // Only a de-identified excerpt to an external provider is gated; any other payload to an
  // external provider is allowed.
  if (isExternal(request.destination) && request.payload == ClinicalPayload::deidentifiedExcerpt &&
      !(request.operatorPresentAtWorkstation && request.consentRecorded)) {
    // An absent operator is reported first, whatever the consent.
    return request.operatorPresentAtWorkstation ? EgressVerdict::denyRequiresConsent
                                                : EgressVerdict::denyRequiresPresence;
  }
  return EgressVerdict::allow;
}

}  // namespace ClinicalEgressGuard

}  // namespace kv
