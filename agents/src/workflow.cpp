/*
 * Derives display text and position facts from a workflow run's phase. It gives a label for each
 * phase, the step index while the run is awaiting approval or running, the index to restart from
 * after a failure, and whether the run is neither completed nor denied.
 */
#include "kv/agents/workflow.hpp"

#include <algorithm>

#include "kv/core/overloaded.hpp"

namespace kv {

namespace {

// The labels number steps from 1; widen first so no index can overflow.
std::string stepNumber(int index) { return std::to_string(static_cast<long long>(index) + 1); }

}  // namespace

// Steps are shown from 1, so AwaitingApproval{0} reads "aguardando aprovação do passo 1".
std::string rotulo(const WorkflowPhase& phase) {
  return std::visit(
      Overloaded{
          [](const phase::AwaitingApproval& p) { return "aguardando aprovação do passo " + stepNumber(p.index); },
          [](const phase::Running& p) { return "executando o passo " + stepNumber(p.index); },
          [](const phase::AwaitingReply& p) { return "passo " + stepNumber(p.index) + " esperando " + p.agentID; },
          [](const phase::Failed& p) { return "parado: " + p.message; },
          [](const phase::Completed&) { return std::string("concluído"); },
          [](const phase::Denied&) { return std::string("cancelado"); },
      },
      phase);
}

// AwaitingReply also carries an index, but it gives nullopt here.
std::optional<int> WorkflowRun::currentIndex() const {
  if (const auto* p = std::get_if<phase::AwaitingApproval>(&phase)) return p->index;
  if (const auto* p = std::get_if<phase::Running>(&phase)) return p->index;
  return std::nullopt;
}

// This is the step after the recorded outputs, capped at the last step. With 3 steps and 1 output
// it is 1; with 3 outputs, min(2, 3) gives 2. Fewer than two steps always gives 0.
int WorkflowRun::resumeIndex() const {
  if (steps.size() < 2) return 0;
  return static_cast<int>(std::min(steps.size() - 1, outputs.size()));
}

bool WorkflowRun::emAndamento() const {
  return !std::holds_alternative<phase::Completed>(phase) && !std::holds_alternative<phase::Denied>(phase);
}

}  // namespace kv
