#include "kv/core/approval.hpp"

namespace kv {

json::Json toJson(const ApprovalRequest& request) {
  json::Json object = json::Json::object();
  object["id"] = request.id;
  object["title"] = request.title;
  object["detail"] = request.detail;
  object["risk"] = rawValue(request.risk);
  return object;
}

json::Decoded<ApprovalRequest> approvalRequestFromJson(const json::Json& object) {
  auto id = json::requireString(object, "id");
  if (!id) return std::unexpected(id.error());
  auto title = json::requireString(object, "title");
  if (!title) return std::unexpected(title.error());
  auto detail = json::requireString(object, "detail");
  if (!detail) return std::unexpected(detail.error());
  auto risk = json::requireEnum<RiskLevel>(object, "risk");
  if (!risk) return std::unexpected(risk.error());
  return ApprovalRequest{*id, *title, *detail, *risk};
}

namespace ApprovalGate {

bool requiresHuman(RiskLevel risk) { return risk == RiskLevel::external || risk == RiskLevel::externalWrite; }

ApprovalDecision decide(RiskLevel risk, std::optional<ApprovalDecision> human) {
  if (!requiresHuman(risk)) return ApprovalDecision::approved;
  return human.value_or(ApprovalDecision::pending);
}

}  // namespace ApprovalGate

}  // namespace kv
