#pragma once
// The built-in workflow definitions.

#include <optional>
#include <string_view>
#include <vector>

#include "kv/agents/workflow.hpp"

namespace kv::WorkflowCatalog {

// "planejar-implementar-revisar": Cursor plans and implements, Copilot reviews.
const WorkflowDefinition& planImplementReview();
// "local": the same with Claude reviewing, so no step needs a remote service.
const WorkflowDefinition& localPlanImplementReview();
// Both, in that order.
const std::vector<WorkflowDefinition>& all();
// The definition whose id equals `id` exactly (case-sensitive).
std::optional<WorkflowDefinition> find(std::string_view id);

}  // namespace kv::WorkflowCatalog
