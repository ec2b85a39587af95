#pragma once
// Transition rules of a workflow run. Every operation takes a run and returns
// the next one; an operation that does not apply to the current phase returns
// the run unchanged. Nothing here starts a process or writes an audit record.

#include <string>
#include <string_view>

#include "kv/agents/workflow.hpp"

namespace kv::WorkflowEngine {

// Phase awaitingApproval(0), no outputs, the definition's steps copied.
WorkflowRun begin(const WorkflowDefinition& definition, std::string input);
// awaitingApproval(i) -> running(i).
WorkflowRun markRunning(WorkflowRun run);
// running(i) or awaitingReply(i, ...) with i a valid step: records the output and
// moves to awaitingApproval(i + 1), or to completed after the last step.
WorkflowRun completeStep(WorkflowRun run, std::string output);
// running(i) -> awaitingReply(i, requestID, agentID).
WorkflowRun awaitReply(WorkflowRun run, std::string requestID, std::string agentID);
// Any phase -> denied.
WorkflowRun deny(WorkflowRun run);
// Any phase -> failed(message).
WorkflowRun fail(WorkflowRun run, std::string message);
// failed -> awaitingApproval(resumeIndex), outputs kept.
WorkflowRun resume(WorkflowRun run);
// The step's template with every "{{input}}" replaced, then every "{{previous}}"
// of that result (so one inside the input is replaced too).
std::string prompt(const WorkflowStep& step, std::string_view input, std::string_view previous);

}  // namespace kv::WorkflowEngine
