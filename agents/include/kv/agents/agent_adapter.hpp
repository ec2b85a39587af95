#pragma once
// The command line of each agent's own tool for one call. Nothing here starts
// or vets it: the invocation guard decides before any runner may start it.

#include <string_view>

#include "kv/agents/agent_call.hpp"
#include "kv/core/process.hpp"

namespace kv::AgentAdapter {

// The tool's bare executable name, looked up on the search path by whoever
// starts it ("cursor-agent", "copilot", "claude", "grok", "codex", "ollama").
std::string_view executable(AgentID agent);

// The model ollama always runs.
inline constexpr std::string_view ollamaModel = "qwen3:8b";

// The prompt is always one argument of its own, byte for byte; only cursor is
// told the capability. No key, no permission bypass, empty extra environment.
ProcessInvocation invocation(const AgentCall& call);

}  // namespace kv::AgentAdapter
