#pragma once
// How far an action reaches, and the one rule for when a human must decide:
// nothing that leaves the machine is approved without a human decision and
// nothing local ever waits for one.

#include <optional>
#include <string>

#include "kv/core/enum.hpp"
#include "kv/core/json.hpp"

namespace kv {

// Ordered from least to most reach.
enum class RiskLevel { read, local, external, externalWrite };

enum class ApprovalDecision { pending, approved, denied };

template <>
struct EnumTraits<RiskLevel> {
  static constexpr std::array entries = {
      std::pair{RiskLevel::read, std::string_view{"read"}},
      std::pair{RiskLevel::local, std::string_view{"local"}},
      std::pair{RiskLevel::external, std::string_view{"external"}},
      std::pair{RiskLevel::externalWrite, std::string_view{"externalWrite"}},
  };
};

template <>
struct EnumTraits<ApprovalDecision> {
  static constexpr std::array entries = {
      std::pair{ApprovalDecision::pending, std::string_view{"pending"}},
      std::pair{ApprovalDecision::approved, std::string_view{"approved"}},
      std::pair{ApprovalDecision::denied, std::string_view{"denied"}},
  };
};

struct ApprovalRequest {
  std::string id;
  std::string title;
  std::string detail;
  RiskLevel risk = RiskLevel::read;
  bool operator==(const ApprovalRequest&) const = default;
};

json::Json toJson(const ApprovalRequest& request);
[[nodiscard]] json::Decoded<ApprovalRequest> approvalRequestFromJson(const json::Json& object);

namespace ApprovalGate {

bool requiresHuman(RiskLevel risk);
[[nodiscard]] ApprovalDecision decide(RiskLevel risk, std::optional<ApprovalDecision> human);

}  // namespace ApprovalGate

}  // namespace kv
