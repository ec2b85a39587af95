/*
 * Answers each call at once with a fixed local text naming the agent and capability, passed to the
 * completion when one is given. No process is started.
 */
#include "kv/agents/agent_call.hpp"

#include <utility>

namespace kv {

AgentReply StubAgentRunner::reply(const AgentCall& call) {
  return {"Resposta local de " + std::string(title(call.agent)) + " (" + std::string(rawValue(call.capability)) +
              "). Nenhum CLI foi chamado.",
          std::string(transport)};
}

void StubAgentRunner::execute(AgentCall call, Completion completion) {
  if (completion) completion(reply(call));
}

}  // namespace kv
