/*
 * Tests the two workflow definitions in WorkflowCatalog and lookup by id. It also covers the
 * Portuguese phase labels from rotulo and the run helpers resumeIndex, currentIndex and
 * emAndamento. The two definitions share their first two steps and differ only in the reviewing
 * step's agent, title and template. Labels show step positions one-based, while phases store them
 * zero-based.
 */
#include "kv/agents/workflow.hpp"

#include <gtest/gtest.h>

#include "kv/agents/workflow_catalog.hpp"

namespace kv {
namespace {

TEST(WorkflowCatalog, PlanImplementReviewTemplatesAreExact) {
  const auto& definition = WorkflowCatalog::planImplementReview();
  EXPECT_EQ(definition.id, "planejar-implementar-revisar");
  EXPECT_EQ(definition.title, "Planejar, implementar e revisar");
  EXPECT_EQ(definition.summary,
            "Cursor planeja e implementa. A revisão independente é do Copilot. Cada passo espera aprovação.");
  // Templates are compared character for character because WorkflowEngine::prompt substitutes the
  // exact {{input}} and {{previous}} markers.
  const std::vector<WorkflowStep> expected{
      {"plano", "Cursor planeja", AgentID::cursor, AgentCapability::plan,
       "Planeje, sem editar arquivos, o seguinte pedido:\n{{input}}"},
      {"implementacao", "Cursor implementa", AgentID::cursor, AgentCapability::implement,
       "Implemente o plano abaixo.\nPedido original:\n{{input}}\n\nPlano:\n{{previous}}"},
      {"revisao", "Copilot revisa", AgentID::copilot, AgentCapability::review,
       "Revise o material abaixo e aponte riscos. Não afirme que executou ferramentas.\nPedido:\n{{input}}\n\n"
       "Material:\n{{previous}}"},
  };
  EXPECT_EQ(definition.steps, expected);
}

TEST(WorkflowCatalog, LocalDefinitionSharesTheFirstTwoStepsAndHasClaudeReview) {
  const auto& local = WorkflowCatalog::localPlanImplementReview();
  const auto& remote = WorkflowCatalog::planImplementReview();
  EXPECT_EQ(local.id, "local");
  EXPECT_EQ(local.title, "Planejar, implementar e revisar só com CLI local");
  EXPECT_EQ(local.summary, "Cursor planeja e implementa; Claude revisa. Nenhum passo depende de caixa remota.");
  ASSERT_EQ(local.steps.size(), 3u);
  EXPECT_EQ(local.steps[0], remote.steps[0]);
  EXPECT_EQ(local.steps[1], remote.steps[1]);
  EXPECT_EQ(local.steps[2], (WorkflowStep{"revisao", "Claude revisa", AgentID::claude, AgentCapability::review,
                                          "Revise o material abaixo e aponte riscos.\nPedido:\n{{input}}\n\n"
                                          "Material:\n{{previous}}"}));
}

TEST(WorkflowCatalog, FindIsExactAndCaseSensitive) {
  // all lists the planejar-implementar-revisar definition first. find matches ids exactly, so a
  // case change, a leading space, an empty id or a prefix all miss.
  ASSERT_EQ(WorkflowCatalog::all().size(), 2u);
  EXPECT_EQ(WorkflowCatalog::all()[0], WorkflowCatalog::planImplementReview());
  EXPECT_EQ(WorkflowCatalog::find("planejar-implementar-revisar"), WorkflowCatalog::planImplementReview());
  EXPECT_EQ(WorkflowCatalog::find("local"), WorkflowCatalog::localPlanImplementReview());
  for (const char* id : {"Local", "", " local", "planejar"}) EXPECT_EQ(WorkflowCatalog::find(id), std::nullopt) << id;
}

TEST(WorkflowPhase, Labels) {
  // Labels add one to the stored index; for 2147483647 the label reads 2147483648, so the addition
  // does not wrap around.
  EXPECT_EQ(rotulo(phase::AwaitingApproval{0}), "aguardando aprovação do passo 1");
  EXPECT_EQ(rotulo(phase::Running{1}), "executando o passo 2");
  EXPECT_EQ(rotulo(phase::AwaitingReply{2, "req-1", "copilot"}), "passo 3 esperando copilot");
  EXPECT_EQ(rotulo(phase::Failed{"CLI ausente"}), "parado: CLI ausente");
  EXPECT_EQ(rotulo(phase::Completed{}), "concluído");
  EXPECT_EQ(rotulo(phase::Denied{}), "cancelado");
  EXPECT_EQ(rotulo(phase::Running{2147483647}), "executando o passo 2147483648");
}

// Only the sizes and the phase are set; default-constructed steps and outputs are enough for the
// index helpers.
WorkflowRun runWith(std::size_t steps, std::size_t outputs, WorkflowPhase phase) {
  WorkflowRun run;
  run.steps.resize(steps);
  run.outputs.resize(outputs);
  run.phase = std::move(phase);
  return run;
}

TEST(WorkflowRun, ResumeIndex) {
  // resumeIndex is the output count capped at steps minus one, and 0 with no steps: 3 steps and 5
  // outputs give 2, and 1 step with 3 outputs gives 0.
  EXPECT_EQ(runWith(3, 0, phase::Failed{"x"}).resumeIndex(), 0);
  EXPECT_EQ(runWith(3, 2, phase::Failed{"x"}).resumeIndex(), 2);
  EXPECT_EQ(runWith(3, 5, phase::Failed{"x"}).resumeIndex(), 2);
  EXPECT_EQ(runWith(1, 0, phase::Failed{"x"}).resumeIndex(), 0);
  EXPECT_EQ(runWith(1, 3, phase::Failed{"x"}).resumeIndex(), 0);
  EXPECT_EQ(runWith(0, 0, phase::Failed{"x"}).resumeIndex(), 0);
}

TEST(WorkflowRun, CurrentIndexAndInProgressPerPhase) {
  struct Case {
    WorkflowPhase phase;
    std::optional<int> currentIndex;
    bool emAndamento;
  };
  // currentIndex exists only while approval is pending or a step is running, so a reply-waiting
  // step reports none. A failed run still counts as in progress, while completed and denied runs
  // do not.
  const Case cases[] = {
      {phase::AwaitingApproval{1}, 1, true},
      {phase::Running{2}, 2, true},
      {phase::AwaitingReply{1, "r", "cursor"}, std::nullopt, true},
      {phase::Failed{"x"}, std::nullopt, true},
      {phase::Completed{}, std::nullopt, false},
      {phase::Denied{}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto run = runWith(3, 0, c.phase);
    EXPECT_EQ(run.currentIndex(), c.currentIndex) << rotulo(c.phase);
    EXPECT_EQ(run.emAndamento(), c.emAndamento) << rotulo(c.phase);
  }
}

}  // namespace
}  // namespace kv
