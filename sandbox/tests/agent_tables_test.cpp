/*
 * Tests the sandbox's per-agent tables: flag rules appended to invocations, vet refusing any other
 * argument, endpoint and key rows, strict endpoint parsing, reading the final answer from tool
 * output, and each agent's egress destination. Each test runs table-like cases through the public
 * functions and tags every failure with the rule id or case name.
 */
#include "kv/sandbox/agent_tables.hpp"

#include <gtest/gtest.h>

#include <set>

#include "kv/agents/agent_adapter.hpp"
#include "kv/core/invocation_guard.hpp"
#include "kv/sandbox/sandboxed_agent_runner.hpp"
#include "kv/sandbox/step_preparation.hpp"

namespace kv::sandbox {
namespace {

// The capabilities that each flag rule is checked against.
constexpr std::array allCapabilities = {AgentCapability::plan, AgentCapability::implement, AgentCapability::review,
                                        AgentCapability::ask};

// A minimal call with a fixed prompt and no fourth field, so that only the agent and the
// capability vary.
AgentCall callFor(AgentID agent, AgentCapability capability) { return {agent, "pedido", capability, std::nullopt}; }

// For every flag rule and capability, the rule's token run must appear in the invocation exactly
// when the rule's capability list is empty or names that capability. Both vet and InvocationGuard
// must accept the result.
TEST(AgentTables, EachFlagRuleIsAppendedWhereItAppliesAndPassesBothChecks) {
  std::set<std::string_view> ids;
  for (const auto& rule : flagRules()) {
    EXPECT_TRUE(ids.insert(rule.id).second) << "duplicate id " << rule.id;
    for (auto capability : allCapabilities) {
      const AgentCall call = callFor(rule.agent, capability);
      const auto invocation = sandboxedInvocation(call);
      const bool applies = rule.capabilities.empty() || std::find(rule.capabilities.begin(), rule.capabilities.end(),
                                                                  capability) != rule.capabilities.end();
      const auto at =
          std::search(invocation.arguments.begin(), invocation.arguments.end(), rule.tokens.begin(), rule.tokens.end());
      EXPECT_EQ(at != invocation.arguments.end(), applies) << rule.id << " / " << rawValue(capability);
      EXPECT_TRUE(vet(call, invocation, {}).has_value()) << rule.id;
      EXPECT_TRUE(InvocationGuard::validate(invocation, {}).has_value()) << rule.id;
      // Without the rule the invocation is still the adapter's plus allowed rules.
      if (applies) {
        // Removing the rule's whole token run at the offset where it was found must still vet, so
        // an applicable rule is allowed but never required.
        auto without = invocation;
        const auto offset = at - invocation.arguments.begin();
        without.arguments.erase(without.arguments.begin() + offset,
                                without.arguments.begin() + offset + static_cast<std::ptrdiff_t>(rule.tokens.size()));
        EXPECT_TRUE(vet(call, without, {}).has_value()) << rule.id;
      }
    }
  }
}

// Arguments appended after the built ones pass InvocationGuard::validate but are refused by vet
// with flagNotAllowedMessage. This covers flags belonging to another capability or another agent,
// and a rule's tokens cut short.
TEST(AgentTables, EveryOtherFlagIsRefusedThoughTheOldGuardLetsItThrough) {
  struct Case {
    AgentID agent;
    AgentCapability capability;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {
      {AgentID::codex, AgentCapability::implement, {"--full-auto"}},
      {AgentID::codex, AgentCapability::ask, {"-a", "never"}},
      {AgentID::codex, AgentCapability::implement, {"--sandbox", "danger-full-access"}},
      {AgentID::codex, AgentCapability::ask, {"-c", "approval_policy=never"}},
      {AgentID::grok, AgentCapability::ask, {"--approval-mode=yolo"}},
      {AgentID::copilot, AgentCapability::implement, {"--allow-all-tools"}},
      {AgentID::claude, AgentCapability::implement, {"--permission-mode", "plan", "--add-dir", "/"}},
      // A rule of another capability or another agent is not this call's.
      {AgentID::copilot, AgentCapability::review, {"--allow-tool", "write"}},
      {AgentID::grok, AgentCapability::ask, {"--json"}},
      // Half a rule.
      {AgentID::claude, AgentCapability::ask, {"--output-format"}},
  };
  for (const auto& c : cases) {
    const AgentCall call = callFor(c.agent, c.capability);
    auto invocation = sandboxedInvocation(call);
    invocation.arguments.insert(invocation.arguments.end(), c.extra.begin(), c.extra.end());
    EXPECT_TRUE(InvocationGuard::validate(invocation, {}).has_value())
        << c.extra.front() << ": the old guard's result is kept";
    const auto verdict = vet(call, invocation, {});
    ASSERT_FALSE(verdict.has_value()) << c.extra.front();
    EXPECT_EQ(verdict.error().message(), flagNotAllowedMessage);
  }
  // Anything changed in the adapter's part is refused too.
  const AgentCall call = callFor(AgentID::cursor, AgentCapability::plan);
  auto changed = sandboxedInvocation(call);
  // Changing an argument the adapter built, or the executable path, is refused as well.
  changed.arguments[3] = "agent";
  EXPECT_FALSE(vet(call, changed, {}).has_value());
  changed = sandboxedInvocation(call);
  changed.executable = "/tmp/cursor-agent";
  EXPECT_FALSE(vet(call, changed, {}).has_value());
  // The old guard still decides first, with its own texts.
  changed = sandboxedInvocation(call);
  // A flag the older guard forbids yields its forbiddenFlagMessage rather than
  // flagNotAllowedMessage, which shows the guard's check comes first.
  changed.arguments.push_back("--yolo");
  EXPECT_EQ(vet(call, changed, {}).error().message(), InvocationGuard::forbiddenFlagMessage);
}

// Each endpoint row's host and port must be in its own agent's list, survive a text-then-parse
// round trip, and be absent from every other agent's list. Ids must be unique across endpoint and
// key rows together, because the same set is reused for both.
TEST(AgentTables, EndpointAndKeyRowsGiveEachAgentItsOwn) {
  std::set<std::string_view> ids;
  for (const auto& rule : endpointRules()) {
    EXPECT_TRUE(ids.insert(rule.id).second) << rule.id;
    const auto list = endpoints(rule.agent);
    EXPECT_NE(std::find(list.begin(), list.end(), Endpoint{std::string(rule.host), rule.port}), list.end()) << rule.id;
    EXPECT_TRUE(parseEndpoint(text(Endpoint{std::string(rule.host), rule.port})).has_value()) << rule.id;
    for (auto other :
         {AgentID::cursor, AgentID::copilot, AgentID::claude, AgentID::grok, AgentID::codex, AgentID::ollama}) {
      if (other == rule.agent) continue;
      const auto others = endpoints(other);
      EXPECT_EQ(std::find(others.begin(), others.end(), Endpoint{std::string(rule.host), rule.port}), others.end())
          << rule.id << " leaks to " << rawValue(other);
    }
  }
  for (const auto& rule : keyRules()) {
    EXPECT_TRUE(ids.insert(rule.id).second) << rule.id;
    EXPECT_EQ(keyVariable(rule.agent), rule.variable) << rule.id;
  }
  // ollama has no key variable, and its only endpoint is the loopback model server, whose port is
  // also its bridge port. Other agents, such as claude, use proxyBridgePort.
  EXPECT_EQ(keyVariable(AgentID::ollama), std::nullopt);
  EXPECT_EQ(endpoints(AgentID::ollama), (std::vector<Endpoint>{{"127.0.0.1", 11434}}));
  EXPECT_EQ(bridgePort(AgentID::ollama), 11434);
  EXPECT_EQ(bridgePort(AgentID::claude), proxyBridgePort);
}

// parseEndpoint needs a non-empty host and a nonzero port with nothing after the digits, so 0,
// 70000 and 443x are refused. Brackets around an IPv6 host are dropped. A host starting with a
// dash or containing a space is refused.
TEST(AgentTables, HostAndPortAreReadStrictly) {
  struct Case {
    std::string text;
    std::optional<Endpoint> endpoint;
  };
  const std::vector<Case> cases = {
      {"llm.hospital.local:8443", Endpoint{"llm.hospital.local", 8443}},
      {"[::1]:11434", Endpoint{"::1", 11434}},
      {"api.x.ai", std::nullopt},
      {"api.x.ai:0", std::nullopt},
      {"api.x.ai:70000", std::nullopt},
      {"api.x.ai:443x", std::nullopt},
      {"-evil:443", std::nullopt},
      {"a b:443", std::nullopt},
      {":443", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parseEndpoint(c.text);
    EXPECT_EQ(parsed.has_value(), c.endpoint.has_value()) << c.text;
    if (parsed && c.endpoint) {
      EXPECT_EQ(*parsed, *c.endpoint) << c.text;
    }
  }
}

// For jsonEvents, non-event lines are skipped, and leading spaces and a trailing CR are tolerated.
// The answer comes from a result event, an item.completed agent_message or a msg agent_message;
// with no such event, the trimmed raw text is returned. rawText output only loses its trailing
// newlines.
TEST(AgentTables, TheFinalAnswerIsReadFromTheToolsEventStream) {
  struct Case {
    std::string name;
    std::string output;
    OutputFormat format;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"resultado", "{\"type\":\"system\"}\n{\"type\":\"result\",\"result\":\"pronto\"}\n", OutputFormat::jsonEvents,
       "pronto"},
      {"item-mensagem",
       "{\"type\":\"item.completed\",\"item\":{\"type\":\"reasoning\",\"text\":\"x\"}}\n"
       "{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"feito\"}}\n",
       OutputFormat::jsonEvents, "feito"},
      {"msg-mensagem", "{\"msg\":{\"type\":\"agent_message\",\"message\":\"ok\"}}\n", OutputFormat::jsonEvents, "ok"},
      {"plain progress lines between events",
       "Lendo o projeto...\n[1/2] ok\n  {\"type\":\"result\",\"result\":\"pronto\"}\r\nfim\n", OutputFormat::jsonEvents,
       "pronto"},
      {"no answer event: the raw text", "{\"type\":\"system\"}\n", OutputFormat::jsonEvents, "{\"type\":\"system\"}"},
      {"raw text", "linha 1\nlinha 2\n\n", OutputFormat::rawText, "linha 1\nlinha 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(finalAnswer(c.output, c.format), c.answer) << c.name;
}

// The provider's name is the agent's raw value.
TEST(AgentTables, OllamaIsALocalProviderAndEveryOtherAgentAnExternalOne) {
  EXPECT_EQ(destinationFor(AgentID::ollama), EgressDestination{destination::LocalProvider{"ollama"}});
  EXPECT_EQ(destinationFor(AgentID::copilot), EgressDestination{destination::ExternalProvider{"copilot"}});
}

}  // namespace
}  // namespace kv::sandbox
