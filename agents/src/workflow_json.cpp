/*
 * Encodes workflow steps, definitions, phases and runs as JSON objects and decodes them back.
 * Decoding stops at the first missing or mistyped key through KV_TRY. A phase is a one-key object
 * named after its case. Index cases store the index under "_0", except awaitingReply, which uses
 * named keys. Decoding checks only shape and integer range, not whether an index fits the run's
 * steps.
 */
#include "kv/agents/workflow_json.hpp"

#include <limits>
#include <utility>

#include "kv/core/expected.hpp"
#include "kv/core/overloaded.hpp"

namespace kv {

using json::Decoded;
using json::DecodeError;
using json::Json;

namespace {

// For example, caseObject("completed", Json::object()) gives {"completed": {}}.
Json caseObject(std::string_view name, Json payload) {
  Json object = Json::object();
  object[std::string(name)] = std::move(payload);
  return object;
}

// Reads the key as a JSON integer and refuses any value outside int's range, naming the key,
// instead of truncating it. For example, 3000000000 fails.
Decoded<int> requireIndex(const Json& object, std::string_view key) {
  KV_TRY(value, json::requireInteger(object, key));
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    return std::unexpected(
        DecodeError{"Number " + std::to_string(*value) + " for key \"" + std::string(key) + "\" does not fit in Int."});
  }
  return static_cast<int>(*value);
}

// Decodes each element in order with the given function. The first failing element ends decoding
// with its error, so no partial vector is returned. An empty array gives an empty vector.
template <class T, class Decode>
Decoded<std::vector<T>> decodeArray(const Json& object, std::string_view key, Decode decode) {
  KV_TRY(array, json::requireArray(object, key));
  std::vector<T> values;
  values.reserve((*array)->size());
  for (const auto& element : **array) {
    KV_TRY(value, decode(element));
    values.push_back(std::move(*value));
  }
  return values;
}

// Element decoder for outputs: any JSON value other than a string fails.
Decoded<std::string> decodeString(const Json& value) {
  if (!value.is_string()) return std::unexpected(DecodeError{"Expected to decode String but found another type."});
  return value.get<std::string>();
}

}  // namespace

Json toJson(const WorkflowStep& step) {
  Json object = Json::object();
  object["id"] = step.id;
  object["title"] = step.title;
  // Enumerations are written as their raw text, which requireEnum reads back.
  object["agent"] = std::string(rawValue(step.agent));
  object["capability"] = std::string(rawValue(step.capability));
  // The key is "template", not the member's name.
  object["template"] = step.templateText;
  return object;
}

Json toJson(const WorkflowDefinition& definition) {
  Json steps = Json::array();
  for (const auto& step : definition.steps) steps.push_back(toJson(step));
  Json object = Json::object();
  object["id"] = definition.id;
  object["title"] = definition.title;
  object["summary"] = definition.summary;
  object["steps"] = std::move(steps);
  return object;
}

Json toJson(const WorkflowPhase& phase) {
  return std::visit(Overloaded{
                        [](const phase::AwaitingApproval& p) {
                          // The braced pair {"_0", index} becomes the one-member object {"_0":
                          // index}.
                          return caseObject("awaitingApproval", {{"_0", p.index}});
                        },
                        [](const phase::Running& p) {
                          return caseObject("running", {{"_0", p.index}});
                        },
                        [](const phase::AwaitingReply& p) {
                          // awaitingReply names its keys "index", "requestID" and "agentID"
                          // instead of using "_0".
                          Json payload = Json::object();
                          payload["index"] = p.index;
                          payload["requestID"] = p.requestID;
                          payload["agentID"] = p.agentID;
                          return caseObject("awaitingReply", std::move(payload));
                        },
                        [](const phase::Failed& p) {
                          return caseObject("failed", {{"_0", p.message}});
                        },
                        [](const phase::Completed&) { return caseObject("completed", Json::object()); },
                        [](const phase::Denied&) { return caseObject("denied", Json::object()); },
                    },
                    phase);
}

Json toJson(const WorkflowRun& run) {
  Json steps = Json::array();
  for (const auto& step : run.steps) steps.push_back(toJson(step));
  Json object = Json::object();
  object["definitionID"] = run.definitionID;
  object["title"] = run.title;
  object["input"] = run.input;
  object["steps"] = std::move(steps);
  // Outputs are written as a JSON array of strings in the order the steps produced them.
  object["outputs"] = run.outputs;
  object["phase"] = toJson(run.phase);
  return object;
}

Decoded<WorkflowStep> workflowStepFromJson(const Json& value) {
  KV_TRY(id, json::requireString(value, "id"));
  KV_TRY(title, json::requireString(value, "title"));
  KV_TRY(agent, json::requireEnum<AgentID>(value, "agent"));
  KV_TRY(capability, json::requireEnum<AgentCapability>(value, "capability"));
  KV_TRY(templateText, json::requireString(value, "template"));
  return WorkflowStep{std::move(*id), std::move(*title), *agent, *capability, std::move(*templateText)};
}

Decoded<WorkflowDefinition> workflowDefinitionFromJson(const Json& value) {
  KV_TRY(id, json::requireString(value, "id"));
  KV_TRY(title, json::requireString(value, "title"));
  KV_TRY(summary, json::requireString(value, "summary"));
  KV_TRY(steps, decodeArray<WorkflowStep>(value, "steps", [](const Json& v) { return workflowStepFromJson(v); }));
  return WorkflowDefinition{std::move(*id), std::move(*title), std::move(*summary), std::move(*steps)};
}

Decoded<WorkflowPhase> workflowPhaseFromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  // Exactly one key is required, so both {} and an object with two cases are refused.
  if (value.size() != 1) return std::unexpected(DecodeError{"Invalid number of keys found, expected one."});
  const std::string& name = value.begin().key();
  // The payload must be an object even for completed and denied, which then ignore what it
  // contains.
  KV_TRY(payload, json::requireObject(value, name));
  const Json& fields = **payload;

  // Both index cases read "_0" and differ only in the phase they build.
  if (name == "awaitingApproval" || name == "running") {
    KV_TRY(index, requireIndex(fields, "_0"));
    if (name == "running") return phase::Running{*index};
    return phase::AwaitingApproval{*index};
  }
  if (name == "awaitingReply") {
    KV_TRY(index, requireIndex(fields, "index"));
    KV_TRY(requestID, json::requireString(fields, "requestID"));
    KV_TRY(agentID, json::requireString(fields, "agentID"));
    return phase::AwaitingReply{*index, std::move(*requestID), std::move(*agentID)};
  }
  if (name == "failed") {
    KV_TRY(message, json::requireString(fields, "_0"));
    return phase::Failed{std::move(*message)};
  }
  if (name == "completed") return phase::Completed{};
  if (name == "denied") return phase::Denied{};
  // Any other key is refused with its name in the message.
  return std::unexpected(DecodeError{"Cannot decode WorkflowPhase from unknown case \"" + name + "\"."});
}

Decoded<WorkflowRun> workflowRunFromJson(const Json& value) {
  KV_TRY(definitionID, json::requireString(value, "definitionID"));
  KV_TRY(title, json::requireString(value, "title"));
  KV_TRY(input, json::requireString(value, "input"));
  KV_TRY(steps, decodeArray<WorkflowStep>(value, "steps", [](const Json& v) { return workflowStepFromJson(v); }));
  KV_TRY(outputs, decodeArray<std::string>(value, "outputs", decodeString));
  // The value under "phase" must be an object before it is decoded as a phase.
  KV_TRY(phaseObject, json::requireObject(value, "phase"));
  KV_TRY(phase, workflowPhaseFromJson(**phaseObject));
  return WorkflowRun{std::move(*definitionID), std::move(*title),   std::move(*input),
                     std::move(*steps),        std::move(*outputs), std::move(*phase)};
}

std::string toJsonText(const WorkflowRun& run) {
  // Compact output; invalid UTF-8 bytes are replaced instead of raising an exception, and other
  // non-ASCII text is written as UTF-8.
  return toJson(run).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Decoded<WorkflowRun> workflowRunFromJsonText(std::string_view text) {
  // Unlike the mailbox text decoder, this runs no separate UTF-8 check before parsing.
  KV_TRY(parsed, json::parse(text));
  return workflowRunFromJson(*parsed);
}

}  // namespace kv
