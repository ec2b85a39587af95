#pragma once
// What each agent's tool gets in the sandbox, one table each: the flags the
// sandboxed runner may append to the adapter's command line, the provider
// endpoints its proxy lets through, and the environment variable that carries
// its provider key. Every row has an id and a test.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kv/agents/agent_call.hpp"
#include "kv/core/process.hpp"
#include "kv/proxy/filtering_proxy.hpp"

namespace kv::sandbox {

// The proxy's own endpoint, so that a table row is what the proxy compares.
using Endpoint = proxy::Endpoint;

// "host:porta"; an IPv6 literal in brackets.
inline std::string text(const Endpoint& endpoint) { return proxy::describe(endpoint); }
// Reads "host:porta" (port 1-65535, host of letters, digits, ".", "-" or an
// IPv6 literal in brackets); a Portuguese message otherwise.
[[nodiscard]] std::expected<Endpoint, std::string> parseEndpoint(std::string_view text);

// How a tool's standard output is read for its final answer.
enum class OutputFormat { rawText, jsonEvents };

// Flags the sandboxed runner may append, as one unit of tokens.
struct FlagRule {
  std::string_view id;
  AgentID agent;
  std::vector<std::string_view> tokens;
  // Capabilities for which the runner appends it; empty = every one.
  std::vector<AgentCapability> capabilities;
  // The rule switches the tool's output to JSON events.
  bool jsonEvents = false;
  std::string_view purpose;
};

struct EndpointRule {
  std::string_view id;
  AgentID agent;
  std::string_view host;
  std::uint16_t port;
};

struct KeyRule {
  std::string_view id;
  AgentID agent;
  std::string_view variable;
};

const std::vector<FlagRule>& flagRules();
const std::vector<EndpointRule>& endpointRules();
const std::vector<KeyRule>& keyRules();

// The agent's provider endpoints, in table order.
std::vector<Endpoint> endpoints(AgentID agent);
// What a run of the agent may reach: its table plus the hosts added for it.
// An added host comes after the table, except for ollama, whose first
// endpoint is the one model server it talks to: a self-hosted one replaces
// the local default.
std::vector<Endpoint> allowedEndpoints(AgentID agent, const std::vector<Endpoint>& extra);
// The variable that carries the agent's provider key; absent when the tool
// needs none (ollama talks to the local model server).
std::optional<std::string_view> keyVariable(AgentID agent);
// Where the sandbox's loopback bridge listens: ollama's own port for ollama,
// the proxy port for every other tool.
std::uint16_t bridgePort(AgentID agent);
inline constexpr std::uint16_t proxyBridgePort = 3128;

inline constexpr std::string_view flagNotAllowedMessage =
    "A invocação foi recusada: o sandbox só acrescenta as flags da sua lista permitida.";

// The invocation the sandboxed runner starts for a call: the adapter's
// command line followed by the rules of flagRules() for that agent and
// capability, in table order.
ProcessInvocation sandboxedInvocation(const AgentCall& call);
OutputFormat outputFormat(const AgentCall& call);

// Vets an invocation for the sandbox: InvocationGuard first (its results are
// kept), then the arguments must be exactly the adapter's for this call
// followed only by whole rules of the agent's allow-list.
[[nodiscard]] std::expected<void, AgentDispatchError> vet(const AgentCall& call, const ProcessInvocation& invocation,
                                                          const std::vector<std::string>& secrets);

}  // namespace kv::sandbox
