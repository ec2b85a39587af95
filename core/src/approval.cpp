/*
 * Converts approval requests to and from JSON and decides whether an action at a given risk level
 * may go ahead. Only the external and externalWrite levels need a person's decision; every other
 * level is approved without asking.
 */
#include "kv/core/approval.hpp"

#include "kv/core/expected.hpp"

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
  KV_TRY(id, json::requireString(object, "id"));
  KV_TRY(title, json::requireString(object, "title"));
  KV_TRY(detail, json::requireString(object, "detail"));
  KV_TRY(risk, json::requireEnum<RiskLevel>(object, "risk"));
  return ApprovalRequest{*id, *title, *detail, *risk};
}

namespace ApprovalGate {

bool requiresHuman(RiskLevel risk) { return risk == RiskLevel::external || risk == RiskLevel::externalWrite; }

// When a person must decide, any decision given is returned as it stands, and no decision yet
// yields pending.
ApprovalDecision decide(RiskLevel risk, std::optional<ApprovalDecision> human) {
  if (!requiresHuman(risk)) return ApprovalDecision::approved;
  return human.value_or(ApprovalDecision::pending);
}

}  // namespace ApprovalGate

}  // namespace kv
