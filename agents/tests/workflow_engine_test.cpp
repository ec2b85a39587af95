/*
 * Tests for WorkflowEngine, whose static functions take a WorkflowRun and return the next one.
 * begin copies a catalog definition into a run waiting for approval of step 0. markRunning,
 * awaitReply and completeStep move a step through running, waiting for a reply and done.
 * completeStep appends the output and advances or finishes the run. markRunning, awaitReply,
 * completeStep and resume return the run unchanged when its phase does not fit. deny and fail
 * apply from every phase tested.
 */
#include "kv/agents/workflow_engine.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "kv/agents/workflow_catalog.hpp"

namespace kv {
namespace {

// Three-step definition that serves as the base run for the helpers and the transition table.
WorkflowRun started() { return WorkflowEngine::begin(WorkflowCatalog::planImplementReview(), "ajustar o shell"); }

// Only phase and outputs are overwritten, so rows in the table differ from started() in just those
// two fields.
WorkflowRun withPhase(WorkflowPhase phase, std::vector<std::string> outputs = {}) {
  auto run = started();
  run.phase = std::move(phase);
  run.outputs = std::move(outputs);
  return run;
}

TEST(WorkflowEngine, BeginCopiesTheDefinition) {
  const auto& definition = WorkflowCatalog::localPlanImplementReview();
  // The input is stored as typed, placeholder included, because templates are filled only later by
  // prompt.
  const auto run = WorkflowEngine::begin(definition, "pedido {{input}}");
  EXPECT_EQ(run, (WorkflowRun{
                     "local", definition.title, "pedido {{input}}", definition.steps, {}, phase::AwaitingApproval{0}}));
}

TEST(WorkflowEngine, ThreeStepRunWalksToCompleted) {
  auto run = started();
  // Each step needs markRunning before completeStep. The index in the phase rises by one per
  // completed step, and the run becomes Completed after step 2.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run.phase, WorkflowPhase{phase::AwaitingApproval{i}});
    run = WorkflowEngine::markRunning(run);
    EXPECT_EQ(run.phase, WorkflowPhase{phase::Running{i}});
    run = WorkflowEngine::completeStep(run, "saida " + std::to_string(i));
  }
  EXPECT_EQ(run.phase, WorkflowPhase{phase::Completed{}});
  EXPECT_EQ(run.outputs, (std::vector<std::string>{"saida 0", "saida 1", "saida 2"}));
  EXPECT_FALSE(run.emAndamento());
}

TEST(WorkflowEngine, TransitionTable) {
  const std::vector<std::string> one{"plano"};
  struct Case {
    const char* name;
    WorkflowRun before;
    std::function<WorkflowRun(WorkflowRun)> operation;
    WorkflowRun after;
  };
  const auto mark = [](WorkflowRun r) { return WorkflowEngine::markRunning(std::move(r)); };
  const auto complete = [](WorkflowRun r) { return WorkflowEngine::completeStep(std::move(r), "novo"); };
  const auto await = [](WorkflowRun r) { return WorkflowEngine::awaitReply(std::move(r), "req-9", "copilot"); };
  const auto deny = [](WorkflowRun r) { return WorkflowEngine::deny(std::move(r)); };
  const auto fail = [](WorkflowRun r) { return WorkflowEngine::fail(std::move(r), "sem CLI"); };
  const auto resume = [](WorkflowRun r) { return WorkflowEngine::resume(std::move(r)); };
  // completeStep takes a running or reply-waiting step and appends its output. It drops the output
  // while approval is pending and ignores an index outside 0..2. deny and fail replace even a
  // finished or denied phase and keep the outputs. resume leaves only Failed, restarting approval
  // at the output count capped at the last step: one output gives step 1, three give step 2.
  const Case cases[] = {
      {"markRunning awaiting", withPhase(phase::AwaitingApproval{1}, one), mark, withPhase(phase::Running{1}, one)},
      {"markRunning running", withPhase(phase::Running{1}, one), mark, withPhase(phase::Running{1}, one)},
      {"markRunning reply", withPhase(phase::AwaitingReply{1, "r", "x"}), mark,
       withPhase(phase::AwaitingReply{1, "r", "x"})},
      {"markRunning failed", withPhase(phase::Failed{"m"}), mark, withPhase(phase::Failed{"m"})},
      {"markRunning completed", withPhase(phase::Completed{}), mark, withPhase(phase::Completed{})},
      {"awaitReply running", withPhase(phase::Running{0}), await,
       withPhase(phase::AwaitingReply{0, "req-9", "copilot"})},
      {"awaitReply awaiting", withPhase(phase::AwaitingApproval{0}), await, withPhase(phase::AwaitingApproval{0})},
      {"awaitReply reply", withPhase(phase::AwaitingReply{0, "a", "b"}), await,
       withPhase(phase::AwaitingReply{0, "a", "b"})},
      {"completeStep awaiting drops output", withPhase(phase::AwaitingApproval{0}), complete,
       withPhase(phase::AwaitingApproval{0})},
      {"completeStep reply", withPhase(phase::AwaitingReply{1, "r", "x"}, one), complete,
       withPhase(phase::AwaitingApproval{2}, {"plano", "novo"})},
      {"completeStep last", withPhase(phase::Running{2}, {"a", "b"}), complete,
       withPhase(phase::Completed{}, {"a", "b", "novo"})},
      {"completeStep index past the end", withPhase(phase::Running{3}), complete, withPhase(phase::Running{3})},
      {"completeStep negative index", withPhase(phase::AwaitingReply{-1, "r", "x"}), complete,
       withPhase(phase::AwaitingReply{-1, "r", "x"})},
      {"completeStep completed", withPhase(phase::Completed{}), complete, withPhase(phase::Completed{})},
      {"completeStep failed", withPhase(phase::Failed{"m"}), complete, withPhase(phase::Failed{"m"})},
      {"deny awaiting", withPhase(phase::AwaitingApproval{0}), deny, withPhase(phase::Denied{})},
      {"deny completed", withPhase(phase::Completed{}, {"a", "b", "c"}), deny,
       withPhase(phase::Denied{}, {"a", "b", "c"})},
      {"fail running", withPhase(phase::Running{1}, one), fail, withPhase(phase::Failed{"sem CLI"}, one)},
      {"fail denied", withPhase(phase::Denied{}), fail, withPhase(phase::Failed{"sem CLI"})},
      {"resume failed at step 2", withPhase(phase::Failed{"m"}, one), resume,
       withPhase(phase::AwaitingApproval{1}, one)},
      {"resume failed, all outputs", withPhase(phase::Failed{"m"}, {"a", "b", "c"}), resume,
       withPhase(phase::AwaitingApproval{2}, {"a", "b", "c"})},
      {"resume denied", withPhase(phase::Denied{}), resume, withPhase(phase::Denied{})},
      {"resume running", withPhase(phase::Running{0}), resume, withPhase(phase::Running{0})},
  };
  // The case name is streamed so that a failing row identifies itself.
  for (const auto& c : cases) EXPECT_EQ(c.operation(c.before), c.after) << c.name;
}

TEST(WorkflowEngine, PromptFillsInputThenPrevious) {
  const auto& steps = WorkflowCatalog::planImplementReview().steps;
  // Step 0's template has no {{previous}}, so the third argument is ignored there, while step 1
  // uses both placeholders.
  EXPECT_EQ(WorkflowEngine::prompt(steps[1], "A", "B"), "Implemente o plano abaixo.\nPedido original:\nA\n\nPlano:\nB");
  EXPECT_EQ(WorkflowEngine::prompt(steps[0], "x", "ignored"), "Planeje, sem editar arquivos, o seguinte pedido:\nx");
  // The second replacement runs over the first's result.
  EXPECT_EQ(WorkflowEngine::prompt(steps[1], "antes {{previous}} depois", "P"),
            "Implemente o plano abaixo.\nPedido original:\nantes P depois\n\nPlano:\nP");
  // An "{{input}}" inside the input is left as typed.
  EXPECT_EQ(WorkflowEngine::prompt(steps[0], "{{input}}", ""),
            "Planeje, sem editar arquivos, o seguinte pedido:\n{{input}}");
}

}  // namespace
}  // namespace kv
