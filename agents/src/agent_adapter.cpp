/*
 * Maps each agent to the program name and argument list that launch it, and packs these with the
 * call's working directory into a process invocation that has no extra environment. The prompt is
 * always its own element of the argument vector.
 */
#include "kv/agents/agent_adapter.hpp"

#include <string>
#include <vector>

namespace kv::AgentAdapter {

// A value outside the listed cases falls through to an empty view, which gives an empty executable
// name.
std::string_view executable(AgentID agent) {
  switch (agent) {
    case AgentID::cursor: return "cursor-agent";
    case AgentID::copilot: return "copilot";
    case AgentID::claude: return "claude";
    case AgentID::grok: return "grok";
    case AgentID::codex: return "codex";
    case AgentID::ollama: return "ollama";
  }
  return {};
}

namespace {

// The prompt sits at index 1 for every agent except ollama, where "run" and the model name come
// first and the prompt is at index 2.
std::vector<std::string> arguments(const AgentCall& call) {
  switch (call.agent) {
    case AgentID::cursor:
      // cursor has no mode for implement or review: anything but a plan is asked.
      return {"-p", call.prompt, "--mode", call.capability == AgentCapability::plan ? "plan" : "ask"};
    case AgentID::copilot: return {"-p", call.prompt, "-s"};
    case AgentID::claude: return {"-p", call.prompt};
    case AgentID::grok: return {"-p", call.prompt};
    case AgentID::codex: return {"exec", call.prompt};
    case AgentID::ollama: return {"run", std::string(ollamaModel), call.prompt};
  }
  return {};
}

}  // namespace

ProcessInvocation invocation(const AgentCall& call) {
  // The fourth member is left empty; the tests read it as extraEnvironment.
  return {std::string(executable(call.agent)), arguments(call), call.workingDirectory, {}};
}

}  // namespace kv::AgentAdapter
