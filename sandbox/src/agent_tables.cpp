/*
 * Holds the sandbox's per-agent tables (extra command-line flag groups, endpoints the proxy may
 * reach, and the environment variable for the provider key) and the functions that read them.
 * sandboxedInvocation appends the token group of every flag rule that applies to a call to the
 * adapter's own command line. vet checks a command line the other way round: it must start with
 * exactly the adapter's invocation, and the rest must split into whole groups of applicable rules.
 * outputFormat reports JSON events when any applicable rule sets jsonEvents. Each table is a
 * function-local static, built on first use.
 */
#include "kv/sandbox/agent_tables.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "kv/agents/agent_adapter.hpp"
#include "kv/core/invocation_guard.hpp"

namespace kv::sandbox {

using enum AgentID;
using Cap = AgentCapability;

// A rule with no capabilities applies to every call of its agent; one listing implement applies
// only to implementing calls. Table order is the order in which sandboxedInvocation appends groups
// and vet tries them, and jsonEvents marks groups that make the tool print JSON events.
const std::vector<FlagRule>& flagRules() {
  static const std::vector<FlagRule> rules = {
      {"cursor.json", cursor, {"--output-format", "stream-json"}, {}, true, "eventos JSON na saída"},
      {"copilot.sem-cor", copilot, {"--no-color"}, {}, false, "texto sem códigos de cor"},
      {"copilot.editar",
       copilot,
       {"--allow-tool", "write"},
       {Cap::implement},
       false,
       "edita arquivos na cópia de trabalho"},
      {"claude.json", claude, {"--output-format", "stream-json", "--verbose"}, {}, true, "eventos JSON na saída"},
      {"claude.editar",
       claude,
       {"--permission-mode", "acceptEdits"},
       {Cap::implement},
       false,
       "edita arquivos na cópia de trabalho"},
      {"codex.json", codex, {"--json"}, {}, true, "eventos JSON na saída"},
      {"codex.sem-git", codex, {"--skip-git-repo-check"}, {}, false, "roda fora de um repositório git"},
      {"codex.editar",
       codex,
       {"--sandbox", "workspace-write"},
       {Cap::implement},
       false,
       "edita arquivos só na cópia de trabalho"},
      {"ollama.sem-quebra", ollama, {"--nowordwrap"}, {}, false, "texto sem quebras de linha inseridas"},
  };
  return rules;
}

const std::vector<EndpointRule>& endpointRules() {
  // Hosts and ports each agent may reach; ollama's entry is its server on this machine rather than
  // a remote API.
  static const std::vector<EndpointRule> rules = {
      {"cursor.api", cursor, "api2.cursor.sh", 443},
      {"cursor.api-com", cursor, "api.cursor.com", 443},
      {"copilot.api", copilot, "api.githubcopilot.com", 443},
      {"copilot.individual", copilot, "api.individual.githubcopilot.com", 443},
      {"copilot.github", copilot, "api.github.com", 443},
      {"claude.api", claude, "api.anthropic.com", 443},
      {"grok.api", grok, "api.x.ai", 443},
      {"codex.api", codex, "api.openai.com", 443},
      {"ollama.servidor", ollama, "127.0.0.1", 11434},
  };
  return rules;
}

const std::vector<KeyRule>& keyRules() {
  // The variable that carries the provider key; ollama has no entry, so keyVariable gives nullopt
  // for it.
  static const std::vector<KeyRule> rules = {
      {"cursor.chave", cursor, "CURSOR_API_KEY"},    {"copilot.chave", copilot, "GH_TOKEN"},
      {"claude.chave", claude, "ANTHROPIC_API_KEY"}, {"grok.chave", grok, "GROK_API_KEY"},
      {"codex.chave", codex, "OPENAI_API_KEY"},
  };
  return rules;
}

// The port follows the last colon, so "[::1]:443" splits into host ::1 and port 443, while an
// unbracketed "::1:443" fails the hostname check. Ports must be 1 to 65535 with nothing after the
// digits; hostnames are letters, digits, dots and dashes, not starting with a dot or dash.
std::expected<Endpoint, std::string> parseEndpoint(std::string_view input) {
  const std::string invalid = "Endereço inválido: use HOST:PORTA, por exemplo api.exemplo.com:443.";
  const auto colon = input.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::unexpected(invalid);
  std::string_view host = input.substr(0, colon);
  const std::string_view portText = input.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) {
    return std::unexpected(invalid);
  }
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        })) {
      return std::unexpected(invalid);
    }
  } else if (!std::all_of(host.begin(), host.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }) ||
             host.starts_with('-') || host.starts_with('.')) {
    return std::unexpected(invalid);
  }
  return Endpoint{std::string(host), static_cast<std::uint16_t>(port)};
}

std::vector<Endpoint> endpoints(AgentID agent) {
  std::vector<Endpoint> result;
  for (const auto& rule : endpointRules()) {
    if (rule.agent == agent) result.push_back({std::string(rule.host), rule.port});
  }
  return result;
}

std::vector<Endpoint> allowedEndpoints(AgentID agent, const std::vector<Endpoint>& extra) {
  std::vector<Endpoint> result = endpoints(agent);
  const auto at = agent == AgentID::ollama ? result.begin() : result.end();
  result.insert(at, extra.begin(), extra.end());
  return result;
}

std::optional<std::string_view> keyVariable(AgentID agent) {
  for (const auto& rule : keyRules()) {
    if (rule.agent == agent) return rule.variable;
  }
  return std::nullopt;
}

// Ollama's bridge uses 11434, the port of its ollama.servidor endpoint; every other agent shares
// proxyBridgePort.
std::uint16_t bridgePort(AgentID agent) { return agent == ollama ? 11434 : proxyBridgePort; }

namespace {

bool appliesTo(const FlagRule& rule, const AgentCall& call) {
  return rule.agent == call.agent &&
         (rule.capabilities.empty() ||
          std::find(rule.capabilities.begin(), rule.capabilities.end(), call.capability) != rule.capabilities.end());
}

}  // namespace

// Example: claude with implement gets the adapter's command line plus --output-format stream-json
// --verbose --permission-mode acceptEdits; with any other capability, only the JSON group is
// added.
ProcessInvocation sandboxedInvocation(const AgentCall& call) {
  ProcessInvocation invocation = AgentAdapter::invocation(call);
  for (const auto& rule : flagRules()) {
    if (!appliesTo(rule, call)) continue;
    for (auto token : rule.tokens) invocation.arguments.emplace_back(token);
  }
  return invocation;
}

OutputFormat outputFormat(const AgentCall& call) {
  for (const auto& rule : flagRules()) {
    if (appliesTo(rule, call) && rule.jsonEvents) return OutputFormat::jsonEvents;
  }
  return OutputFormat::rawText;
}

std::expected<void, AgentDispatchError> vet(const AgentCall& call, const ProcessInvocation& invocation,
                                            const std::vector<std::string>& secrets) {
  // The generic guard over the command line and the secrets runs first; its refusal is returned as
  // it is.
  if (auto verdict = InvocationGuard::validate(invocation, secrets); !verdict) return verdict;
  const auto refused = std::unexpected(AgentDispatchError::message(std::string(flagNotAllowedMessage)));
  // The executable and the leading arguments must equal the adapter's own invocation for the same
  // call.
  const ProcessInvocation base = AgentAdapter::invocation(call);
  if (invocation.executable != base.executable || invocation.arguments.size() < base.arguments.size() ||
      !std::equal(base.arguments.begin(), base.arguments.end(), invocation.arguments.begin())) {
    return refused;
  }
  std::span<const std::string> rest(invocation.arguments.begin() + static_cast<std::ptrdiff_t>(base.arguments.size()),
                                    invocation.arguments.end());
  // The tail is consumed one whole token group at a time, taking the first applicable rule that
  // matches, so groups may come in any order. Example: a codex implement tail of --json --sandbox
  // workspace-write passes, while --sandbox other matches no rule and is refused.
  while (!rest.empty()) {
    const FlagRule* matched = nullptr;
    for (const auto& rule : flagRules()) {
      if (!appliesTo(rule, call) || rule.tokens.size() > rest.size()) continue;
      if (std::equal(rule.tokens.begin(), rule.tokens.end(), rest.begin())) {
        matched = &rule;
        break;
      }
    }
    if (matched == nullptr) return refused;
    rest = rest.subspan(matched->tokens.size());
  }
  return {};
}

}  // namespace kv::sandbox
