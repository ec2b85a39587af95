#include "kv/agents/workflow_json.hpp"

#include <limits>
#include <utility>

#include "kv/core/overloaded.hpp"

namespace kv {

using json::Decoded;
using json::DecodeError;
using json::Json;

namespace {

Json caseObject(std::string_view name, Json payload) {
  Json object = Json::object();
  object[std::string(name)] = std::move(payload);
  return object;
}

Decoded<int> requireIndex(const Json& object, std::string_view key) {
  auto value = json::requireInteger(object, key);
  if (!value) return std::unexpected(value.error());
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    return std::unexpected(
        DecodeError{"Number " + std::to_string(*value) + " for key \"" + std::string(key) + "\" does not fit in Int."});
  }
  return static_cast<int>(*value);
}

template <class T, class Decode>
Decoded<std::vector<T>> decodeArray(const Json& object, std::string_view key, Decode decode) {
  auto array = json::requireArray(object, key);
  if (!array) return std::unexpected(array.error());
  std::vector<T> values;
  values.reserve((*array)->size());
  for (const auto& element : **array) {
    auto value = decode(element);
    if (!value) return std::unexpected(value.error());
    values.push_back(std::move(*value));
  }
  return values;
}

Decoded<std::string> decodeString(const Json& value) {
  if (!value.is_string()) return std::unexpected(DecodeError{"Expected to decode String but found another type."});
  return value.get<std::string>();
}

}  // namespace

Json toJson(const WorkflowStep& step) {
  Json object = Json::object();
  object["id"] = step.id;
  object["title"] = step.title;
  object["agent"] = std::string(rawValue(step.agent));
  object["capability"] = std::string(rawValue(step.capability));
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
                          return caseObject("awaitingApproval", {{"_0", p.index}});
                        },
                        [](const phase::Running& p) {
                          return caseObject("running", {{"_0", p.index}});
                        },
                        [](const phase::AwaitingReply& p) {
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
  object["outputs"] = run.outputs;
  object["phase"] = toJson(run.phase);
  return object;
}

Decoded<WorkflowStep> workflowStepFromJson(const Json& value) {
  auto id = json::requireString(value, "id");
  if (!id) return std::unexpected(id.error());
  auto title = json::requireString(value, "title");
  if (!title) return std::unexpected(title.error());
  auto agent = json::requireEnum<AgentID>(value, "agent");
  if (!agent) return std::unexpected(agent.error());
  auto capability = json::requireEnum<AgentCapability>(value, "capability");
  if (!capability) return std::unexpected(capability.error());
  auto templateText = json::requireString(value, "template");
  if (!templateText) return std::unexpected(templateText.error());
  return WorkflowStep{std::move(*id), std::move(*title), *agent, *capability, std::move(*templateText)};
}

Decoded<WorkflowDefinition> workflowDefinitionFromJson(const Json& value) {
  auto id = json::requireString(value, "id");
  if (!id) return std::unexpected(id.error());
  auto title = json::requireString(value, "title");
  if (!title) return std::unexpected(title.error());
  auto summary = json::requireString(value, "summary");
  if (!summary) return std::unexpected(summary.error());
  auto steps = decodeArray<WorkflowStep>(value, "steps", [](const Json& v) { return workflowStepFromJson(v); });
  if (!steps) return std::unexpected(steps.error());
  return WorkflowDefinition{std::move(*id), std::move(*title), std::move(*summary), std::move(*steps)};
}

Decoded<WorkflowPhase> workflowPhaseFromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  if (value.size() != 1) return std::unexpected(DecodeError{"Invalid number of keys found, expected one."});
  const std::string& name = value.begin().key();
  auto payload = json::requireObject(value, name);
  if (!payload) return std::unexpected(payload.error());
  const Json& fields = **payload;

  if (name == "awaitingApproval" || name == "running") {
    auto index = requireIndex(fields, "_0");
    if (!index) return std::unexpected(index.error());
    if (name == "running") return phase::Running{*index};
    return phase::AwaitingApproval{*index};
  }
  if (name == "awaitingReply") {
    auto index = requireIndex(fields, "index");
    if (!index) return std::unexpected(index.error());
    auto requestID = json::requireString(fields, "requestID");
    if (!requestID) return std::unexpected(requestID.error());
    auto agentID = json::requireString(fields, "agentID");
    if (!agentID) return std::unexpected(agentID.error());
    return phase::AwaitingReply{*index, std::move(*requestID), std::move(*agentID)};
  }
  if (name == "failed") {
    auto message = json::requireString(fields, "_0");
    if (!message) return std::unexpected(message.error());
    return phase::Failed{std::move(*message)};
  }
  if (name == "completed") return phase::Completed{};
  if (name == "denied") return phase::Denied{};
  return std::unexpected(DecodeError{"Cannot decode WorkflowPhase from unknown case \"" + name + "\"."});
}

Decoded<WorkflowRun> workflowRunFromJson(const Json& value) {
  auto definitionID = json::requireString(value, "definitionID");
  if (!definitionID) return std::unexpected(definitionID.error());
  auto title = json::requireString(value, "title");
  if (!title) return std::unexpected(title.error());
  auto input = json::requireString(value, "input");
  if (!input) return std::unexpected(input.error());
  auto steps = decodeArray<WorkflowStep>(value, "steps", [](const Json& v) { return workflowStepFromJson(v); });
  if (!steps) return std::unexpected(steps.error());
  auto outputs = decodeArray<std::string>(value, "outputs", decodeString);
  if (!outputs) return std::unexpected(outputs.error());
  auto phaseObject = json::requireObject(value, "phase");
  if (!phaseObject) return std::unexpected(phaseObject.error());
  auto phase = workflowPhaseFromJson(**phaseObject);
  if (!phase) return std::unexpected(phase.error());
  return WorkflowRun{std::move(*definitionID), std::move(*title),   std::move(*input),
                     std::move(*steps),        std::move(*outputs), std::move(*phase)};
}

std::string toJsonText(const WorkflowRun& run) {
  return toJson(run).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Decoded<WorkflowRun> workflowRunFromJsonText(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  return workflowRunFromJson(*parsed);
}

}  // namespace kv
