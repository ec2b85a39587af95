/*
 * Turns the step a workflow run is waiting on into a vetted, sandboxed invocation, or into a
 * refusal text for the user. prepareStep takes the step index from the AwaitingApproval phase and
 * issues an excerpt of the run input for the destination of that step's agent. It then plans the
 * handoff, builds the prompt from the excerpt and the previous step's output, and vets the
 * sandboxed invocation. The first failure returns its message, and nothing after it runs.
 */
#include "kv/sandbox/step_preparation.hpp"

#include "kv/agents/workflow_engine.hpp"
#include "kv/core/overloaded.hpp"
#include "kv/sandbox/agent_tables.hpp"

namespace kv::sandbox {

// Only ollama maps to a local provider. Every other agent is an external one, named by its raw
// value.
EgressDestination destinationFor(AgentID agent) {
  if (agent == AgentID::ollama) return destination::LocalProvider{std::string(rawValue(agent))};
  return destination::ExternalProvider{std::string(rawValue(agent))};
}

// The prefix names the agent by its title. The visitor has to handle every refusal alternative, so
// adding an alternative without giving it a text here fails to compile.
std::string refusalMessage(const ExcerptRefusal& refusal, AgentID agent) {
  const std::string prefix = "O trecho não foi emitido para " + std::string(title(agent)) + ": ";
  return prefix + std::visit(Overloaded{
                                 [](const refusal::IdentityRemains&) -> std::string {
                                   return "ainda há sinais de identidade do paciente.";
                                 },
                                 [](const refusal::Egress& egress) -> std::string { return egress.reason + "."; },
                                 [](const refusal::MissingConsent&) -> std::string { return "falta o consentimento."; },
                                 [](const refusal::IdentifierRemains&) -> std::string {
                                   return "ainda há identificadores no texto.";
                                 },
                                 [](const refusal::Empty&) -> std::string { return "o texto está vazio."; },
                             },
                             refusal);
}

std::expected<PreparedStep, std::string> prepareStep(const WorkflowRun& run,
                                                     const std::optional<AgentConsent>& consent) {
  const auto* awaiting = std::get_if<phase::AwaitingApproval>(&run.phase);
  if (awaiting == nullptr || awaiting->index < 0 || static_cast<std::size_t>(awaiting->index) >= run.steps.size()) {
    return std::unexpected(std::string(noStepAwaitingMessage));
  }
  const auto index = static_cast<std::size_t>(awaiting->index);
  const WorkflowStep& step = run.steps[index];
  const auto excerpt = ExcerptIssuer::issue(run.input, consent, destinationFor(step.agent), true);
  if (!excerpt) return std::unexpected(refusalMessage(excerpt.error(), step.agent));
  auto plan = AgentHandoff::plan(*excerpt, step.agent, step.capability);
  if (!plan) return std::unexpected(plan.error().message());
  // The previous output is used only when this is not the first step and run.outputs already holds
  // it. Otherwise the prompt gets an empty string.
  const std::string previous = index > 0 && index <= run.outputs.size() ? run.outputs[index - 1] : std::string();
  AgentCall call = plan->call;
  // The prompt is set on call before the invocation is built from it, so the invocation that is
  // vetted and returned reflects the final call.
  call.prompt = WorkflowEngine::prompt(step, excerpt->text(), previous);
  ProcessInvocation invocation = sandboxedInvocation(call);
  if (auto verdict = vet(call, invocation, {}); !verdict) return std::unexpected(verdict.error().message());
  return PreparedStep{step.id, std::move(call), std::move(invocation), plan->risk, *excerpt};
}

}  // namespace kv::sandbox
