#pragma once
// Prepares the step of a workflow run that awaits approval for a real,
// sandboxed run: an excerpt issued for that step's agent, the handoff plan,
// the step's prompt over that excerpt and the vetted command line. A refusal
// is a Portuguese message and nothing starts.

#include <expected>
#include <string>

#include "kv/agents/agent_handoff.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"

namespace kv::sandbox {

struct PreparedStep {
  std::string stepID;
  // The handoff's call, its prompt replaced by the step's prompt.
  AgentCall call;
  // The adapter's command line for that call plus the sandbox's allowed flags.
  ProcessInvocation invocation;
  RiskLevel risk = RiskLevel::external;
  GuardedExcerpt excerpt;
};

// "provedor local" for ollama, which runs on this machine; an external
// provider named as the agent for every other tool.
EgressDestination destinationFor(AgentID agent);

// Why an excerpt was not issued, in Portuguese, naming the agent.
std::string refusalMessage(const ExcerptRefusal& refusal, AgentID agent);

inline constexpr std::string_view noStepAwaitingMessage = "Não há passo aguardando aprovação.";

// Issues the excerpt from the run's input for the awaiting step's agent
// (operator present), plans the handoff, fills the step's template with that
// excerpt and the previous step's output, and vets the sandboxed command line.
[[nodiscard]] std::expected<PreparedStep, std::string> prepareStep(const WorkflowRun& run,
                                                                   const std::optional<AgentConsent>& consent);

}  // namespace kv::sandbox
