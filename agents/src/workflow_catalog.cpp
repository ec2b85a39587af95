/*
 * Holds the two built-in workflow definitions, each built once as a function-local static, and
 * finds one by id. Both share the cursor plan and implement steps and differ only in the reviewer,
 * copilot or claude, and in the review text. The templates carry {{input}} and {{previous}} for
 * WorkflowEngine::prompt to fill.
 */
#include "kv/agents/workflow_catalog.hpp"

namespace kv::WorkflowCatalog {

namespace {

WorkflowStep planStep() {
  // As the first step, it uses only {{input}}.
  return {"plano", "Cursor planeja", AgentID::cursor, AgentCapability::plan,
          "Planeje, sem editar arquivos, o seguinte pedido:\n{{input}}"};
}

WorkflowStep implementStep() {
  // {{previous}} receives the plan step's output when the caller passes it in.
  return {"implementacao", "Cursor implementa", AgentID::cursor, AgentCapability::implement,
          "Implemente o plano abaixo.\nPedido original:\n{{input}}\n\nPlano:\n{{previous}}"};
}

}  // namespace

const WorkflowDefinition& planImplementReview() {
  static const WorkflowDefinition definition{
      "planejar-implementar-revisar",
      "Planejar, implementar e revisar",
      "Cursor planeja e implementa. A revisão independente é do Copilot. Cada passo espera aprovação.",
      {planStep(),
       implementStep(),
       {"revisao", "Copilot revisa", AgentID::copilot, AgentCapability::review,
        "Revise o material abaixo e aponte riscos. Não afirme que executou ferramentas.\nPedido:\n{{input}}\n\n"
        "Material:\n{{previous}}"}},
  };
  return definition;
}

const WorkflowDefinition& localPlanImplementReview() {
  static const WorkflowDefinition definition{
      "local",
      "Planejar, implementar e revisar só com CLI local",
      "Cursor planeja e implementa; Claude revisa. Nenhum passo depende de caixa remota.",
      {planStep(),
       implementStep(),
       {"revisao", "Claude revisa", AgentID::claude, AgentCapability::review,
        "Revise o material abaixo e aponte riscos.\nPedido:\n{{input}}\n\nMaterial:\n{{previous}}"}},
  };
  return definition;
}

const std::vector<WorkflowDefinition>& all() {
  // Holds copies of both definitions. Their ids are the ones CommandRouter puts in StartWorkflow,
  // so find can resolve those commands.
  static const std::vector<WorkflowDefinition> definitions{planImplementReview(), localPlanImplementReview()};
  return definitions;
}

// A linear search that returns a copy. An unknown id gives nullopt, and if ids repeat the first
// match wins.
std::optional<WorkflowDefinition> find(std::string_view id) {
  for (const auto& definition : all()) {
    if (definition.id == id) return definition;
  }
  return std::nullopt;
}

}  // namespace kv::WorkflowCatalog
