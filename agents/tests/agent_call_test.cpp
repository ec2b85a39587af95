/*
 * Tests that StubAgentRunner answers every call with a fixed local text built from the agent's
 * title and capability, whatever the prompt holds. It also checks that it hands its outcome back
 * through the AgentExecuting interface before execute returns. The first test calls the static
 * reply directly. The second goes through the base reference, so the virtual execute path is
 * exercised.
 */
#include "kv/agents/agent_call.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

TEST(StubAgentRunner, AnswersLocallyWhateverThePrompt) {
  struct Case {
    AgentID agent;
    AgentCapability capability;
    std::string prompt;
    const char* text;
  };
  // The prompts include one with an embedded NUL and a non-UTF-8 byte, an empty one and one of
  // 100000 characters, and none of them changes the reply text or its "stub" source.
  const Case cases[] = {
      {AgentID::claude, AgentCapability::review, "revise",
       "Resposta local de Claude (review). Nenhum CLI foi chamado."},
      {AgentID::claude, AgentCapability::review, std::string("\0--yolo\xff", 8),
       "Resposta local de Claude (review). Nenhum CLI foi chamado."},
      {AgentID::cursor, AgentCapability::plan, "", "Resposta local de Cursor (plan). Nenhum CLI foi chamado."},
      {AgentID::ollama, AgentCapability::implement, std::string(100'000, 'x'),
       "Resposta local de Ollama (implement). Nenhum CLI foi chamado."},
      {AgentID::grok, AgentCapability::ask, "pergunta", "Resposta local de Grok (ask). Nenhum CLI foi chamado."},
  };
  for (const auto& c : cases) {
    const AgentCall call{c.agent, c.prompt, c.capability, "/tmp"};
    EXPECT_EQ(StubAgentRunner::reply(call), (AgentReply{c.text, "stub"})) << c.text;
  }
}

TEST(StubAgentRunner, CompletesExactlyOnceBeforeReturning) {
  StubAgentRunner runner;
  // Calling through the interface reference proves the override is reached from the base type,
  // which is how callers see the runner.
  AgentExecuting& executing = runner;
  std::vector<AgentOutcome> outcomes;
  executing.execute(AgentCall{AgentID::copilot, "p", AgentCapability::review, std::nullopt},
                    [&](AgentOutcome outcome) { outcomes.push_back(std::move(outcome)); });
  // Exactly one entry right after the call means the completion ran synchronously, once, rather
  // than later or not at all.
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0]->text, "Resposta local de Copilot (review). Nenhum CLI foi chamado.");
  // A caller that wants no result is not an error.
  executing.execute(AgentCall{}, {});
}

}  // namespace
}  // namespace kv
