#pragma once
// One call to an agent, its reply, and the interface of anything that can
// carry a call out. In this system only the local stub answers: no agent tool
// is started.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kv/agents/agent_id.hpp"
#include "kv/core/process.hpp"

namespace kv {

struct AgentCall {
  AgentID agent = AgentID::cursor;
  std::string prompt;  // the full text handed to the agent
  AgentCapability capability = AgentCapability::plan;
  std::optional<std::string> workingDirectory;  // absent = inherit
  bool operator==(const AgentCall&) const = default;
};

struct AgentReply {
  std::string text;
  std::string transport;  // how the answer was obtained: "stub" for the local runner
  bool operator==(const AgentReply&) const = default;
};

using AgentOutcome = std::expected<AgentReply, AgentDispatchError>;

// Asynchronous by completion callback: a real runner finishes on a worker
// thread, and the caller decides where the result lands (the workspace posts it
// back to the UI thread). The completion runs exactly once.
class AgentExecuting {
 public:
  using Completion = std::function<void(AgentOutcome)>;

  virtual ~AgentExecuting() = default;
  virtual void execute(AgentCall call, Completion completion) = 0;
};

// Answers locally and says so; never fails and never looks at the prompt.
class StubAgentRunner final : public AgentExecuting {
 public:
  static constexpr std::string_view transport = "stub";

  // "Resposta local de Claude (review). Nenhum CLI foi chamado."
  static AgentReply reply(const AgentCall& call);

  // Completes before returning, on the caller's thread.
  void execute(AgentCall call, Completion completion) override;
};

}  // namespace kv
