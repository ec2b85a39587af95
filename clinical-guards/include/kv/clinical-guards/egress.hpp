#pragma once
// Where clinical data may go: the destinations, the payload kinds and the
// decision table that allows or refuses one sending. Also owns the HTTP
// headers every remote response carries.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kv/core/enum.hpp"

namespace kv {

enum class ClinicalPayload { controlOnly, deidentifiedExcerpt, patientRecord };

template <>
struct EnumTraits<ClinicalPayload> {
  static constexpr std::array entries = {
      std::pair{ClinicalPayload::controlOnly, std::string_view{"controlOnly"}},
      std::pair{ClinicalPayload::deidentifiedExcerpt, std::string_view{"deidentifiedExcerpt"}},
      std::pair{ClinicalPayload::patientRecord, std::string_view{"patientRecord"}},
  };
};

namespace destination {

// An agent provider running on this machine ("cursor").
struct LocalProvider {
  std::string name;
  bool operator==(const LocalProvider&) const = default;
};
// A provider reached over the internet.
struct ExternalProvider {
  std::string name;
  bool operator==(const ExternalProvider&) const = default;
};
// Another process on this machine.
struct LocalProcess {
  bool operator==(const LocalProcess&) const = default;
};
// A client on the local network side of the workstation (the remote listener).
struct LocalNetwork {
  bool operator==(const LocalNetwork&) const = default;
};

}  // namespace destination

using EgressDestination = std::variant<destination::LocalProvider, destination::ExternalProvider,
                                       destination::LocalProcess, destination::LocalNetwork>;

// "provedor local cursor", "provedor externo <nome>", "processo local", "rede local".
std::string label(const EgressDestination& destination);
bool leavesTheMachine(const EgressDestination& destination);
bool isExternal(const EgressDestination& destination);

struct EgressRequest {
  EgressDestination destination;
  ClinicalPayload payload = ClinicalPayload::controlOnly;
  bool operatorPresentAtWorkstation = false;
  bool consentRecorded = false;

  bool operator==(const EgressRequest&) const = default;
};

enum class EgressVerdict { allow, denyRecordNeverLeaves, denyRequiresPresence, denyRequiresConsent };

// "permitido" for allow, the Portuguese reason of each refusal otherwise.
std::string_view reason(EgressVerdict verdict);
// 200 for allow, 403 for every refusal.
int httpStatus(EgressVerdict verdict);

namespace ClinicalEgressGuard {

inline constexpr int version = 1;

// Referrer-Policy: no-referrer, Cache-Control: no-store, X-Content-Type-Options: nosniff.
const std::map<std::string, std::string>& requiredHTTPHeaders();

[[nodiscard]] EgressVerdict decide(const EgressRequest& request);

}  // namespace ClinicalEgressGuard

}  // namespace kv
