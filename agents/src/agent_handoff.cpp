/*
 * Turns a guarded excerpt into a handoff plan for one agent. The excerpt's destination must be a
 * provider whose name equals the agent's raw value, or the plan fails with a fixed message. A plan
 * holds the call built from the excerpt text, the process invocation derived from that call, and a
 * risk level.
 */
#include "kv/agents/agent_handoff.hpp"

#include <optional>
#include <string>

#include "kv/agents/agent_adapter.hpp"
#include "kv/core/overloaded.hpp"

namespace kv::AgentHandoff {

namespace {

// Only a provider destination names an agent.
std::optional<std::string_view> providerName(const EgressDestination& destination) {
  return std::visit(
      Overloaded{
          [](const destination::LocalProvider& d) -> std::optional<std::string_view> { return d.name; },
          [](const destination::ExternalProvider& d) -> std::optional<std::string_view> { return d.name; },
          [](const destination::LocalProcess&) -> std::optional<std::string_view> { return {}; },
          [](const destination::LocalNetwork&) -> std::optional<std::string_view> { return {}; },
      },
      destination);
}

}  // namespace

std::expected<HandoffPlan, AgentDispatchError> plan(const GuardedExcerpt& excerpt, AgentID agent,
                                                    AgentCapability capability) {
  const auto provider = providerName(excerpt.destination());
  // A process or network destination has no provider name, so it is refused just like a provider
  // named for a different agent.
  if (!provider || *provider != rawValue(agent)) {
    return std::unexpected(AgentDispatchError::message(std::string(otherDestinationMessage)));
  }
  // No working directory is set.
  AgentCall call{agent, excerpt.text(), capability, std::nullopt};
  ProcessInvocation invocation = AgentAdapter::invocation(call);
  // Only implement counts as an external write; plan, ask and review stay at external.
  const RiskLevel risk = capability == AgentCapability::implement ? RiskLevel::externalWrite : RiskLevel::external;
  return HandoffPlan{std::move(call), std::move(invocation), risk};
}

}  // namespace kv::AgentHandoff
