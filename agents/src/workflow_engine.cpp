/*
 * Each transition takes the run by value, changes only its phase and outputs, and returns it, so
 * callers keep the old run until they store the result.
 */
#include "kv/agents/workflow_engine.hpp"

#include <utility>

#include "kv/core/text.hpp"

namespace kv::WorkflowEngine {

WorkflowRun begin(const WorkflowDefinition& definition, std::string input) {
  // The run keeps its own copy of the steps and does not refer back to the definition.
  return {definition.id, definition.title, std::move(input), definition.steps, {}, phase::AwaitingApproval{0}};
}

WorkflowRun markRunning(WorkflowRun run) {
  if (const auto* p = std::get_if<phase::AwaitingApproval>(&run.phase)) run.phase = phase::Running{p->index};
  return run;
}

WorkflowRun completeStep(WorkflowRun run, std::string output) {
  std::optional<int> index;
  if (const auto* p = std::get_if<phase::Running>(&run.phase)) index = p->index;
  // Both phases are accepted, so a run awaiting a reply completes with the reply's text as its
  // output.
  if (const auto* p = std::get_if<phase::AwaitingReply>(&run.phase)) index = p->index;
  // Only a step the user approved (and that exists) can record an output.
  const auto count = static_cast<long long>(run.steps.size());
  // A run whose index is negative or past the last step, for example one decoded from JSON, comes
  // back unchanged and nothing is appended.
  if (!index || *index < 0 || *index >= count) return run;
  run.outputs.push_back(std::move(output));
  // With 3 steps, completing index 1 moves to AwaitingApproval{2}, and completing index 2 ends in
  // Completed.
  if (*index + 1 < count) {
    run.phase = phase::AwaitingApproval{*index + 1};
  } else {
    run.phase = phase::Completed{};
  }
  return run;
}

WorkflowRun awaitReply(WorkflowRun run, std::string requestID, std::string agentID) {
  if (const auto* p = std::get_if<phase::Running>(&run.phase)) {
    run.phase = phase::AwaitingReply{p->index, std::move(requestID), std::move(agentID)};
  }
  return run;
}

WorkflowRun deny(WorkflowRun run) {
  run.phase = phase::Denied{};
  return run;
}

WorkflowRun fail(WorkflowRun run, std::string message) {
  run.phase = phase::Failed{std::move(message)};
  return run;
}

WorkflowRun resume(WorkflowRun run) {
  // Outputs are kept, so with 3 steps and 2 outputs the run waits again for approval of index 2.
  if (std::holds_alternative<phase::Failed>(run.phase)) run.phase = phase::AwaitingApproval{run.resumeIndex()};
  return run;
}

std::string prompt(const WorkflowStep& step, std::string_view input, std::string_view previous) {
  // With input "{{previous}}" and previous "P", the template "{{input}}" becomes "{{previous}}"
  // and then "P".
  const std::string withInput = text::replacingAll(step.templateText, "{{input}}", input);
  return text::replacingAll(withInput, "{{previous}}", previous);
}

}  // namespace kv::WorkflowEngine
