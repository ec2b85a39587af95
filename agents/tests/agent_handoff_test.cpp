/*
 * Tests that AgentHandoff::plan turns a guarded excerpt into a call plan only when the excerpt's
 * destination names the requested agent exactly. The plan's arguments and risk level then follow
 * from the capability. Every excerpt comes from the issued helper, which goes through
 * ExcerptIssuer with a consent carrying the required statement. So each plan starts from an
 * excerpt that was legitimately issued for the given destination.
 */
#include "kv/agents/agent_handoff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

GuardedExcerpt issued(const EgressDestination& destination) {
  // Consent is built from the required statement itself, so issuing is expected to succeed for
  // every destination used below.
  const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
  auto excerpt = ExcerptIssuer::issue("revisar o parser de datas", consent, destination, true);
  EXPECT_TRUE(excerpt.has_value());
  return *excerpt;
}

TEST(AgentHandoff, PlansForTheProviderTheExcerptWasIssuedFor) {
  struct Case {
    EgressDestination destination;
    AgentID agent;
    AgentCapability capability;
    std::vector<std::string> arguments;
    RiskLevel risk;
  };
  const std::string text = "revisar o parser de datas";
  // The provider name must equal the agent's raw value. For AgentID::cursor, implement switches
  // the mode argument from plan to ask and raises the risk to externalWrite. The AgentID::ollama
  // row puts a fixed model name before the text instead of using flags.
  const Case cases[] = {
      {destination::ExternalProvider{"copilot"},
       AgentID::copilot,
       AgentCapability::review,
       {"-p", text, "-s"},
       RiskLevel::external},
      {destination::LocalProvider{"cursor"},
       AgentID::cursor,
       AgentCapability::plan,
       {"-p", text, "--mode", "plan"},
       RiskLevel::external},
      {destination::LocalProvider{"cursor"},
       AgentID::cursor,
       AgentCapability::implement,
       {"-p", text, "--mode", "ask"},
       RiskLevel::externalWrite},
      {destination::LocalProvider{"ollama"},
       AgentID::ollama,
       AgentCapability::implement,
       {"run", "qwen3:8b", text},
       RiskLevel::externalWrite},
  };
  for (const auto& c : cases) {
    const auto plan = AgentHandoff::plan(issued(c.destination), c.agent, c.capability);
    ASSERT_TRUE(plan.has_value()) << label(c.destination);
    // The planned call carries no working directory, even though AgentCall has a slot for one.
    EXPECT_EQ(plan->call, (AgentCall{c.agent, text, c.capability, std::nullopt}));
    EXPECT_EQ(plan->invocation.arguments, c.arguments);
    EXPECT_EQ(plan->invocation.currentDirectory, std::nullopt);
    EXPECT_EQ(plan->risk, c.risk) << label(c.destination);
  }
}

TEST(AgentHandoff, AnyOtherDestinationIsRefusedWithOneMessage) {
  struct Case {
    EgressDestination destination;
    AgentID agent;
  };
  // Refused rows cover a provider issued for another agent, a different letter case, a trailing
  // space, and the non-provider destination kinds. Every capability gets the same single message.
  const Case cases[] = {
      {destination::ExternalProvider{"copilot"}, AgentID::grok},
      {destination::LocalProvider{"cursor"}, AgentID::claude},
      {destination::LocalProvider{"Cursor"}, AgentID::cursor},
      {destination::LocalProvider{"cursor "}, AgentID::cursor},
      {destination::LocalProcess{}, AgentID::cursor},
      {destination::LocalNetwork{}, AgentID::copilot},
  };
  for (const auto& c : cases) {
    for (AgentCapability capability : allCases<AgentCapability>()) {
      const auto plan = AgentHandoff::plan(issued(c.destination), c.agent, capability);
      ASSERT_FALSE(plan.has_value()) << label(c.destination);
      EXPECT_EQ(plan.error(), AgentDispatchError::message("O trecho foi emitido para outro destino."));
    }
  }
}

}  // namespace
}  // namespace kv
