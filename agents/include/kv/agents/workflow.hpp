#pragma once
// A workflow definition (a fixed sequence of agent steps) and one walk
// through it. A run is a plain value: every transition makes a new one
// (see workflow_engine.hpp).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kv/agents/agent_id.hpp"

namespace kv {

struct WorkflowStep {
  std::string id;
  std::string title;
  AgentID agent = AgentID::cursor;
  AgentCapability capability = AgentCapability::plan;
  // The prompt template, with the placeholders "{{input}}" and "{{previous}}"
  // (named templateText because `template` is a C++ keyword; JSON key "template").
  std::string templateText;
  bool operator==(const WorkflowStep&) const = default;
};

struct WorkflowDefinition {
  std::string id;
  std::string title;
  std::string summary;
  std::vector<WorkflowStep> steps;  // in order of execution
  bool operator==(const WorkflowDefinition&) const = default;
};

namespace phase {

// Step indices are 0-based everywhere except in the labels.
struct AwaitingApproval {
  int index = 0;
  bool operator==(const AwaitingApproval&) const = default;
};
struct Running {
  int index = 0;
  bool operator==(const Running&) const = default;
};
struct AwaitingReply {
  int index = 0;
  std::string requestID;
  std::string agentID;
  bool operator==(const AwaitingReply&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
struct Completed {
  bool operator==(const Completed&) const = default;
};
struct Denied {
  bool operator==(const Denied&) const = default;
};

}  // namespace phase

using WorkflowPhase = std::variant<phase::AwaitingApproval, phase::Running, phase::AwaitingReply, phase::Failed,
                                   phase::Completed, phase::Denied>;

// Portuguese label for display: "aguardando aprovação do passo 1", "concluído", ...
std::string rotulo(const WorkflowPhase& phase);

struct WorkflowRun {
  std::string definitionID;
  std::string title;
  std::string input;                 // already de-identified by the caller
  std::vector<WorkflowStep> steps;   // frozen at start
  std::vector<std::string> outputs;  // one per completed step, in step order
  WorkflowPhase phase;
  bool operator==(const WorkflowRun&) const = default;

  // The index of an awaitingApproval or running phase; absent otherwise.
  std::optional<int> currentIndex() const;
  // Where a resumed run waits: the first step without an output, or the last step.
  int resumeIndex() const;
  // False exactly when the run is completed or denied.
  bool emAndamento() const;
};

}  // namespace kv
