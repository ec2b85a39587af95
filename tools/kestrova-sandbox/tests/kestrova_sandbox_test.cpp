/*
 * Runs the kestrova-sandbox executable as a child process with fake agent tools and checks what
 * passes through it. runTool puts the fake world's bin directory first on PATH, so agent names
 * resolve to installed fake scripts. One test drives every fake-world case through the sandbox
 * with one loopback address allowed. The other pins exit statuses, error text and help output.
 */
#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "kv/core/process_runner.hpp"

namespace kv {
namespace {

using kv::testing::FakeWorld;
using kv::testing::Observed;

Observed runTool(const FakeWorld& world, std::vector<std::string> arguments) {
  ProcessInvocation invocation{
      KESTROVA_SANDBOX, std::move(arguments), std::nullopt, {{"PATH", world.bin.string() + ":/usr/bin:/bin"}}};
  const auto result = ProcessRunner::run(invocation, {}, 120);
  EXPECT_TRUE(result.has_value());
  // EXPECT_TRUE has already recorded the failure, so returning an empty Observed lets the caller's
  // loop go on to its other cases.
  if (!result) return {};
  // Arguments stay empty here; callers fill them with what the agent should have received.
  return {result->exitCode, result->standardOutput, result->standardError, {}};
}

TEST(KestrovaSandbox, EachFakeToolMeetsTheSameSandboxAsAStep) {
  const FakeWorld world;
  const kv::testing::LoopbackListener listener;
  const kv::testing::StandIn standIn;
  for (const auto& c : world.cases(listener, standIn)) {
    world.install(c.agent, c.script);
    // The embedded newline and the dashed option test that arguments after "--" reach the agent
    // whole.
    const std::vector<std::string> arguments = {"pedido de teste\ncom duas linhas", "--opcao"};
    std::vector<std::string> command = {"--agente",   std::string(rawValue(c.agent)),
                                        "--permitir", "127.0.0.1:" + std::to_string(standIn.port()),
                                        "--",         std::string(AgentAdapter::executable(c.agent))};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Observed observed = runTool(world, command);
    observed.arguments = arguments;
    // check returns an empty string on success, otherwise a message reported with the case name.
    EXPECT_EQ(c.check(observed), "") << c.name;
  }
}

TEST(KestrovaSandbox, TheCommandsStatusIsItsOwnAndItsOwnFailuresAre125) {
  const FakeWorld world;
  // Printing each argument followed by '|' shows argument boundaries, and exit 7 shows the
  // command's status passes through.
  world.install(AgentID::grok, "printf '%s|' \"$@\"; exit 7");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
    std::string error;  // a part of standard error
  };
  const std::vector<Case> cases = {
      // Output travels line by line, so a last line without a break gets one.
      {"the command's status and arguments",
       {"--agente", "grok", "--", "grok", "um dois", "--opcao"},
       7,
       "um dois|--opcao|\n",
       ""},
      {"a command found nowhere", {"--agente", "grok", "--", "kv-nao-existe"}, 125, "", "não foi encontrado no PATH"},
      {"an unknown agent", {"--agente", "gpt", "--", "grok"}, 125, "", "agente desconhecido: gpt"},
      {"no agent", {"--", "grok"}, 125, "", "--agente NOME"},
      {"a bad host", {"--agente", "grok", "--permitir", "x.y", "--", "grok"}, 125, "", "HOST:PORTA"},
      {"a relative path", {"--agente", "grok", "--", "./grok"}, 125, "", "caminho absoluto"},
  };
  for (const auto& c : cases) {
    const Observed observed = runTool(world, c.arguments);
    EXPECT_EQ(observed.exitCode, c.exitCode) << c.name << ": " << observed.standardError;
    EXPECT_EQ(observed.standardOutput, c.output) << c.name;
    // An empty expected error is found in any string, so the first case leaves standard error
    // unchecked.
    EXPECT_NE(observed.standardError.find(c.error), std::string::npos) << c.name << ": " << observed.standardError;
  }
  const Observed help = runTool(world, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.standardOutput.starts_with("Uso: kestrova-sandbox --agente NOME")) << help.standardOutput;
}

}  // namespace
}  // namespace kv
