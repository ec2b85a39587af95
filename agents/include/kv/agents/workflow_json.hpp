#pragma once
// JSON forms of the workflow values: keys equal to the field names, in field
// order; enumerations as their raw texts; a phase as a one-key object named
// after its case ({"awaitingApproval": {"_0": 0}}, {"completed": {}}).

#include <string>
#include <string_view>

#include "kv/agents/workflow.hpp"
#include "kv/core/json.hpp"

namespace kv {

json::Json toJson(const WorkflowStep& step);
json::Json toJson(const WorkflowDefinition& definition);
json::Json toJson(const WorkflowPhase& phase);
json::Json toJson(const WorkflowRun& run);

[[nodiscard]] json::Decoded<WorkflowStep> workflowStepFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<WorkflowDefinition> workflowDefinitionFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<WorkflowPhase> workflowPhaseFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<WorkflowRun> workflowRunFromJson(const json::Json& value);

// Compact JSON text of a run. Bytes that are not valid UTF-8 are written as
// U+FFFD instead of making the serialiser throw.
std::string toJsonText(const WorkflowRun& run);

// Parses the text first; a syntax error is a DecodeError as well.
[[nodiscard]] json::Decoded<WorkflowRun> workflowRunFromJsonText(std::string_view text);

}  // namespace kv
