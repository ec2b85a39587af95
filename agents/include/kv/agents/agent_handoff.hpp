#pragma once
// Hands a guarded excerpt to one agent: the call, the command line that would
// carry it out and its risk grade. An excerpt issued for one destination is
// never handed to another.

#include <expected>
#include <string_view>

#include "kv/agents/agent_call.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/core/approval.hpp"
#include "kv/core/process.hpp"

namespace kv {

struct HandoffPlan {
  AgentCall call;
  ProcessInvocation invocation;
  RiskLevel risk = RiskLevel::external;  // externalWrite when the agent may change files
  bool operator==(const HandoffPlan&) const = default;
};

namespace AgentHandoff {

inline constexpr std::string_view otherDestinationMessage = "O trecho foi emitido para outro destino.";

// Refused unless the excerpt was issued for a provider named exactly as the
// agent. The invocation is not vetted here: a runner vets it before starting.
[[nodiscard]] std::expected<HandoffPlan, AgentDispatchError> plan(const GuardedExcerpt& excerpt, AgentID agent,
                                                                  AgentCapability capability);

}  // namespace AgentHandoff

}  // namespace kv
