/*
 * Tests the adapter's command lines against a table of agent and capability pairs, and checks that
 * the guard accepts each of them. It also checks that the working directory is passed on and that
 * unusual prompts arrive as one unchanged argument. Finally, it checks that
 * InvocationGuard::validate gives the same verdict on a prompt for every agent.
 */
#include "kv/agents/agent_adapter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv/core/invocation_guard.hpp"

namespace kv {
namespace {

using Args = std::vector<std::string>;

TEST(AgentAdapter, CommandLineOfEveryAgent) {
  struct Case {
    AgentID agent;
    AgentCapability capability;
    const char* executable;
    Args arguments;
  };
  const std::string p = "ajustar o shell";
  // Cursor turns implement and review into "ask", copilot ignores the capability, and ollama puts
  // "run" and the model name before the prompt.
  const Case cases[] = {
      {AgentID::cursor, AgentCapability::plan, "cursor-agent", {"-p", p, "--mode", "plan"}},
      {AgentID::cursor, AgentCapability::implement, "cursor-agent", {"-p", p, "--mode", "ask"}},
      {AgentID::cursor, AgentCapability::review, "cursor-agent", {"-p", p, "--mode", "ask"}},
      {AgentID::cursor, AgentCapability::ask, "cursor-agent", {"-p", p, "--mode", "ask"}},
      {AgentID::copilot, AgentCapability::review, "copilot", {"-p", p, "-s"}},
      {AgentID::copilot, AgentCapability::plan, "copilot", {"-p", p, "-s"}},
      {AgentID::claude, AgentCapability::review, "claude", {"-p", p}},
      {AgentID::grok, AgentCapability::implement, "grok", {"-p", p}},
      {AgentID::codex, AgentCapability::ask, "codex", {"exec", p}},
      {AgentID::ollama, AgentCapability::plan, "ollama", {"run", "qwen3:8b", p}},
      {AgentID::ollama, AgentCapability::implement, "ollama", {"run", "qwen3:8b", p}},
      {AgentID::ollama, AgentCapability::review, "ollama", {"run", "qwen3:8b", p}},
  };
  for (const auto& c : cases) {
    const auto invocation = AgentAdapter::invocation(AgentCall{c.agent, p, c.capability, std::nullopt});
    const auto label = std::string(rawValue(c.agent)) + "/" + std::string(rawValue(c.capability));
    // The expected invocation has no directory and no extra environment, matching the nullopt
    // passed in the call.
    EXPECT_EQ(invocation, (ProcessInvocation{c.executable, c.arguments, std::nullopt, {}})) << label;
    // Nothing the adapter adds on its own is ever refused by the guard.
    EXPECT_TRUE(InvocationGuard::validate(invocation, {}).has_value()) << label;
  }
}

TEST(AgentAdapter, WorkingDirectoryIsPassedOn) {
  const auto invocation =
      AgentAdapter::invocation(AgentCall{AgentID::codex, "x", AgentCapability::ask, "/srv/projeto"});
  EXPECT_EQ(invocation.currentDirectory, "/srv/projeto");
  EXPECT_TRUE(invocation.extraEnvironment.empty());
}

TEST(AgentAdapter, HostilePromptsStayOneArgumentByteForByte) {
  // Newlines, quotes, shell syntax, flag-like text, an embedded NUL kept by giving the length,
  // invalid UTF-8, 100000 bytes and an empty prompt must each arrive unchanged.
  const std::string prompts[] = {
      "linha 1\nlinha 2\r\n",
      "\"aspas\" e 'apóstrofos' $(rm -rf ~) `x`",
      "-p --mode plan",
      "--force=1",
      std::string("antes\0depois", 12),
      "inválido \xff\xfe\xc3",
      std::string(100'000, 'a'),
      "",
  };
  for (const auto& prompt : prompts) {
    for (AgentID agent : allCases<AgentID>()) {
      const auto invocation = AgentAdapter::invocation(AgentCall{agent, prompt, AgentCapability::implement, {}});
      // The prompt's position is 2 for ollama, after "run" and the model, and 1 for every other
      // agent.
      const std::size_t at = agent == AgentID::ollama ? 2 : 1;
      ASSERT_GT(invocation.arguments.size(), at);
      EXPECT_EQ(invocation.arguments[at], prompt) << rawValue(agent);
      // Comparing argument counts with a one-letter prompt shows that no prompt was split into
      // extra arguments.
      const auto plain = AgentAdapter::invocation(AgentCall{agent, "x", AgentCapability::implement, {}});
      EXPECT_EQ(invocation.arguments.size(), plain.arguments.size()) << rawValue(agent);
    }
  }
}

TEST(AgentAdapter, TheGuardDecidesOnThePrompt) {
  struct Case {
    std::string prompt;
    std::vector<std::string> secrets;
    std::string_view refusal;  // empty = allowed
  };
  // The test expects a prompt that is exactly a listed flag, even with a value attached, to be
  // refused. Flag text followed by more words passes. A listed secret inside the prompt is
  // refused, while "curto1" is allowed even though it is listed.
  const Case cases[] = {
      {"--yolo", {}, InvocationGuard::forbiddenFlagMessage},
      {"--API-KEY=abc", {}, InvocationGuard::forbiddenFlagMessage},
      {"--yolo agora", {}, {}},
      {"use o token kestrovaremotABCDEF aqui", {"kestrovaremotABCDEF"}, InvocationGuard::secretOnCommandLineMessage},
      {"curto1 aparece", {"curto1"}, {}},
  };
  for (const auto& c : cases) {
    // Each case is run for every agent, since the verdict should depend only on the prompt and the
    // secrets.
    for (AgentID agent : allCases<AgentID>()) {
      const auto verdict = InvocationGuard::validate(
          AgentAdapter::invocation(AgentCall{agent, c.prompt, AgentCapability::ask, {}}), c.secrets);
      if (c.refusal.empty()) {
        EXPECT_TRUE(verdict.has_value()) << c.prompt;
      } else {
        ASSERT_FALSE(verdict.has_value()) << c.prompt;
        EXPECT_EQ(verdict.error().message(), c.refusal);
      }
    }
  }
}

}  // namespace
}  // namespace kv
