/*
 * Tests SandboxedAgentRunner by running small shell scripts, installed by FakeWorld as the agent
 * tools, inside the sandbox and watching what reaches the runner's callbacks. Each test builds
 * Options with options(), which routes standard output, standard error, audit events and notices
 * into one Collected. The tests then check the exit outcome, the exact arguments and input the
 * tool received, the audit trail, and that the provider key is masked. Other tests cover cancel
 * and time-out ending the process tree, refusal to start when bubblewrap, user namespaces, the
 * init helper or the tool is missing, and excerpt preparation refusing without consent.
 */
#include "kv/sandbox/sandboxed_agent_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>

#include "fake_tools.hpp"
#include "kv/agents/workflow_catalog.hpp"
#include "kv/agents/workflow_engine.hpp"
#include "kv/sandbox/step_preparation.hpp"

namespace kv::sandbox {
namespace {

using kv::testing::FakeWorld;
using kv::testing::LoopbackListener;
using kv::testing::Observed;

// Provider key handed to every runner; the failing-tool test expects it to reach the tool's
// environment but to appear masked in captured output.
constexpr std::string_view standInKey = "chave-de-teste-0123456789";

// Sink shared by the four callbacks; the lock guards every field, since the cancel test reads
// output while the runner may still be writing it.
struct Collected {
  std::mutex lock;
  std::string output;
  std::string errors;
  std::vector<AgentRunEvent> events;
  std::vector<std::string> notices;
};

// The lambdas capture `collected` by reference, so the Collected must outlive the runner built
// from these options. Each output or error line gets a newline appended, which lets tests compare
// whole streams such as "erro ••••\n". The search path puts the fake tools' directory first, ahead
// of the system directories.
SandboxedAgentRunner::Options options(const FakeWorld& world, Collected& collected) {
  SandboxedAgentRunner::Options result;
  result.settings.initProgram = KV_SANDBOX_INIT;
  result.providerKey = std::string(standInKey);
  result.stepID = "plano";
  result.searchPath = world.bin.string() + ":/usr/bin:/bin";
  result.timeoutSeconds = 60;
  result.outputLine = [&collected](std::string_view line) {
    std::lock_guard guard(collected.lock);
    collected.output.append(line).append("\n");
  };
  result.errorLine = [&collected](std::string_view line) {
    std::lock_guard guard(collected.lock);
    collected.errors.append(line).append("\n");
  };
  result.audit = [&collected](const AgentRunEvent& event) {
    std::lock_guard guard(collected.lock);
    collected.events.push_back(event);
  };
  result.notice = [&collected](const std::string& notice) {
    std::lock_guard guard(collected.lock);
    collected.notices.push_back(notice);
  };
  return result;
}

// Audit actions in arrival order, for comparing the whole event sequence at once.
std::vector<std::string> actions(const Collected& collected) {
  std::vector<std::string> result;
  for (const auto& event : collected.events) result.push_back(event.action);
  return result;
}

TEST(SandboxedAgentRunner, EachFakeToolMeetsTheSandboxThroughAStep) {
  const FakeWorld world;
  const LoopbackListener listener;
  const kv::testing::StandIn standIn;
  // One pass per fake tool case; each case gets a fresh Collected and runner, so lines from one
  // tool never leak into another's check.
  for (const auto& c : world.cases(listener, standIn)) {
    world.install(c.agent, c.script);
    Collected collected;
    auto settings = options(world, collected);
    settings.extraEndpoints = {{"127.0.0.1", static_cast<std::uint16_t>(standIn.port())}};
    SandboxedAgentRunner runner(std::move(settings));
    // The prompt spans two lines so the case checks can see whether the line break survives the
    // trip into the tool.
    const AgentCall call{c.agent, "pedido de teste\ncom duas linhas", AgentCapability::ask, std::nullopt};
    const auto result = runner.run(call);
    // Exit status is 0 on success and 1 on any failure; the arguments are the ones
    // sandboxedInvocation builds for this same call.
    Observed observed{result ? 0 : 1, collected.output, collected.errors, sandboxedInvocation(call).arguments};
    // The failure message and every notice are folded into standard error, so one check string
    // sees all the text a user would.
    if (!result) observed.standardError += result.error().message();
    for (const auto& notice : collected.notices) observed.standardError += notice + "\n";
    // check returns an empty string when the case holds and a description otherwise; the case name
    // labels the failure.
    EXPECT_EQ(c.check(observed), "") << c.name;
  }
}

TEST(SandboxedAgentRunner, TheToolReceivesExactlyTheStepPromptOverTheExcerpt) {
  const FakeWorld world;
  // Each argument as hexadecimal on a line of its own, what came on standard
  // input, then the answer as a JSON event stream.
  world.install(AgentID::cursor,
                "for a in \"$@\"; do printf '%s' \"$a\" | od -An -tx1 | tr -d ' \\n'; echo; done; "
                "echo \"entrada:$(cat)\" >&2; "
                "echo '{\"type\":\"system\",\"subtype\":\"init\"}'; "
                "echo '{\"type\":\"assistant\",\"message\":\"pensando\"}'; "
                "echo '{\"type\":\"result\",\"result\":\"Plano em três passos.\"}'");
  // A consent that is granted and carries the required statement, which prepareStep needs before
  // it emits an excerpt.
  const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
  const WorkflowRun run = WorkflowEngine::begin(WorkflowCatalog::planImplementReview(), "ajustar o painel de doses");
  // prepareStep works from the first step of a freshly begun plan-implement-review run.
  const auto prepared = prepareStep(run, consent);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  // The call's prompt must be exactly the step prompt rendered over the excerpt text, with an
  // empty third argument.
  EXPECT_EQ(prepared->call.prompt, WorkflowEngine::prompt(run.steps[0], prepared->excerpt.text(), ""))
      << "the step's prompt over the excerpt";
  EXPECT_EQ(prepared->excerpt.destination(), EgressDestination{destination::ExternalProvider{"cursor"}});

  Collected collected;
  // Here the Options carry no extra endpoints, unlike the first test.
  SandboxedAgentRunner runner(options(world, collected));
  const auto result = runner.run(prepared->call);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  std::string expected;
  // The script prints each argument in hex, one per line; rebuilding that text from the invocation
  // proves the bytes arrived unchanged, newlines included.
  for (const auto& argument : prepared->invocation.arguments) expected += kv::testing::hex(argument) + "\n";
  // Only the prefix is compared because the script's JSON event lines follow the hex lines in the
  // output.
  EXPECT_EQ(collected.output.substr(0, expected.size()), expected) << "byte for byte, and nothing else";
  EXPECT_EQ(prepared->invocation.arguments, (std::vector<std::string>{"-p", prepared->call.prompt, "--mode", "plan",
                                                                      "--output-format", "stream-json"}));
  // The script echoes standard input after "entrada:", so a bare "entrada:" line shows the tool
  // received nothing on stdin.
  EXPECT_EQ(collected.errors, "entrada:\n") << "standard input is empty";
  // The reply text is taken from the "result" event of the stream; the "init" and "assistant"
  // events do not appear in it.
  EXPECT_EQ(result->reply, (AgentReply{"Plano em três passos.", "sandbox"}));
  ASSERT_EQ(actions(collected), (std::vector<std::string>{"agente.iniciar", "agente.concluir"}));
  EXPECT_EQ(collected.events[0].subject, "plano");
  // The completion subject joins the step id, exit code 0 and the digest the result reports.
  EXPECT_EQ(collected.events[1].subject, "plano · código 0 · sha256 " + result->outputDigest);
  ASSERT_FALSE(collected.notices.empty());
  // The first notice is the public command line of the tool, beginning with its program name and
  // -p.
  EXPECT_TRUE(collected.notices[0].starts_with("cursor-agent -p ")) << "the public description is shown";
}

TEST(SandboxedAgentRunner, AFailingToolFailsTheStepAndTheKeyIsNeverShown) {
  const FakeWorld world;
  // The script prints the key on both streams and exits 1, so the test sees both masking and the
  // failure path.
  world.install(AgentID::claude,
                "echo \"minha chave é $ANTHROPIC_API_KEY\"; echo \"erro $ANTHROPIC_API_KEY\" >&2; exit 1");
  Collected collected;
  SandboxedAgentRunner runner(options(world, collected));
  const auto result = runner.run({AgentID::claude, "revise", AgentCapability::review, std::nullopt});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "O agente terminou com o código 1.");
  // The tool saw the key (the variable expanded) but every captured line shows it masked.
  EXPECT_EQ(collected.output, "minha chave é ••••\n") << "the tool got the key, the screen does not";
  EXPECT_EQ(collected.errors, "erro ••••\n");
  EXPECT_EQ(actions(collected), (std::vector<std::string>{"agente.iniciar", "agente.falhar"}));
  // A failure's audit subject is the step id followed by the same message the result carries.
  EXPECT_EQ(collected.events[1].subject, "plano · O agente terminou com o código 1.");
}

TEST(SandboxedAgentRunner, CancellingEndsTheWholeSandbox) {
  const FakeWorld world;
  // The tool starts a detached grandchild in its own session, tagged with the marker, and both
  // ignore SIGTERM; killing only the direct child or sending TERM would leave it running.
  world.install(AgentID::codex, "setsid sh -c \"trap '' TERM; while :; do sleep 1; done\" " + world.marker +
                                    " >/dev/null 2>&1 & trap '' TERM; echo pronto; while :; do sleep 1; done");
  Collected collected;
  SandboxedAgentRunner runner(options(world, collected));
  std::promise<AgentOutcome> done;
  const auto start = std::chrono::steady_clock::now();
  // execute runs asynchronously and reports through the callback; the promise carries its outcome
  // back to this thread.
  runner.execute({AgentID::codex, "implemente", AgentCapability::implement, std::nullopt},
                 [&done](AgentOutcome outcome) { done.set_value(std::move(outcome)); });
  // Waits at most 200 × 25 ms = 5 s for "pronto", so the cancel lands once the grandchild is
  // started.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard guard(collected.lock);
      if (collected.output.find("pronto") != std::string::npos) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  runner.cancel();
  auto future = done.get_future();
  // Ten seconds bounds the cancel: the scripts ignore TERM, so only a forced end of the whole
  // sandbox lets the outcome arrive.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const AgentOutcome outcome = future.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().message(), cancelledMessage);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The marker process was in a new session, so its absence shows the whole sandbox was ended, not
  // just the tool's process group.
  EXPECT_FALSE(world.markerAlive()) << "a descendant survived the cancel";
  std::lock_guard guard(collected.lock);
  EXPECT_EQ(actions(collected), (std::vector<std::string>{"agente.iniciar", "agente.cancelar"}));
}

TEST(SandboxedAgentRunner, TheTimeOutFailsTheStep) {
  const FakeWorld world;
  // The tool ignores SIGTERM and never exits, so only the time-out can end the run.
  world.install(AgentID::grok, "trap '' TERM; while :; do sleep 1; done");
  Collected collected;
  auto settings = options(world, collected);
  // Half a second: timeoutSeconds accepts fractions.
  settings.timeoutSeconds = 0.5;
  SandboxedAgentRunner runner(std::move(settings));
  const auto result = runner.run({AgentID::grok, "pergunta", AgentCapability::ask, std::nullopt});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), timedOutMessage);
  // A time-out is recorded as a failure, not as a cancel.
  EXPECT_EQ(actions(collected), (std::vector<std::string>{"agente.iniciar", "agente.falhar"}));
}

TEST(SandboxedAgentRunner, NothingStartsWhenTheSandboxCannot) {
  const FakeWorld world;
  // If this script ever ran, "rodou-fora" would reach the output; each case asserts it did not.
  world.install(AgentID::claude, "echo rodou-fora");
  const auto failing = world.root / "bwrap-falho";
  {
    std::ofstream(failing) << "#!/bin/sh\necho 'bwrap: No permissions to creating new namespace, likely because the "
                              "kernel does not allow non-privileged user namespaces.' >&2\nexit 1\n";
  }
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  struct Case {
    std::string name;
    std::string bubblewrap;
    std::string init;
    bool installed;
    std::string message;
  };
  // Each case breaks one precondition: a bubblewrap path that does not exist, a bubblewrap that
  // refuses namespaces, an init helper that does not exist, and a search path without the fake
  // tools' directory.
  const std::vector<Case> cases = {
      {"bubblewrap missing", (world.root / "sem-bwrap").string(), KV_SANDBOX_INIT, true,
       std::string(missingBubblewrapMessage)},
      {"user namespaces refused", failing.string(), KV_SANDBOX_INIT, true, std::string(noUserNamespacesMessage)},
      {"init helper missing", "/usr/bin/bwrap", (world.root / "sem-init").string(), true,
       std::string(missingInitMessage)},
      {"tool not installed", "/usr/bin/bwrap", KV_SANDBOX_INIT, false,
       "O sandbox não pode iniciar: a ferramenta claude não está instalada (não foi encontrada no PATH)."},
  };
  for (const auto& c : cases) {
    Collected collected;
    auto settings = options(world, collected);
    settings.settings.bubblewrap = c.bubblewrap;
    settings.settings.initProgram = c.init;
    // Dropping the fake bin directory leaves claude off the search path.
    if (!c.installed) settings.searchPath = "/usr/bin:/bin";
    SandboxedAgentRunner runner(std::move(settings));
    const auto result = runner.run({AgentID::claude, "revise", AgentCapability::review, std::nullopt});
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    EXPECT_EQ(collected.output.find("rodou-fora"), std::string::npos) << c.name << ": ran unsandboxed";
  }
}

TEST(SandboxedAgentRunner, InstalledToolsAreThoseOnTheSearchPathAndTheSandboxProbeRunsHere) {
  const FakeWorld world;
  world.install(AgentID::claude, "true");
  world.install(AgentID::ollama, "true");
  // The search path also has a relative entry and an empty trailing entry; the test expects
  // neither to yield a path for any tool.
  const auto tools = installedTools(world.bin.string() + ":relativo:");
  // One entry per known tool, with or without a path.
  ASSERT_EQ(tools.size(), 6u);
  for (const auto& tool : tools) {
    const bool planted = tool.agent == AgentID::claude || tool.agent == AgentID::ollama;
    EXPECT_EQ(tool.path.has_value(), planted) << rawValue(tool.agent);
  }
  SandboxSettings settings;
  settings.initProgram = KV_SANDBOX_INIT;
  // Probes the real bubblewrap with the built init helper; it returns nullopt when the sandbox can
  // start.
  EXPECT_EQ(probe(settings), std::nullopt) << "CI runs where bubblewrap works: this must not be skipped";
  settings.bubblewrap = (world.root / "sem-bwrap").string();
  // The same probe reports the missing-bubblewrap message for a path that does not exist.
  EXPECT_EQ(probe(settings), std::string(missingBubblewrapMessage));
}

TEST(SandboxedAgentRunner, ARefusedExcerptStartsNothing) {
  const WorkflowRun run = WorkflowEngine::begin(WorkflowCatalog::planImplementReview(), "ajustar o painel");
  // No consent at all: the excerpt for the first step is refused before anything runs.
  const auto refused = prepareStep(run, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "O trecho não foi emitido para Cursor: falta o consentimento.");
  const auto notAwaiting =
      prepareStep(WorkflowEngine::markRunning(run), AgentConsent{true, std::string(AgentConsent::requiredStatement)});
  ASSERT_FALSE(notAwaiting.has_value());
  EXPECT_EQ(notAwaiting.error(), noStepAwaitingMessage);
}

}  // namespace
}  // namespace kv::sandbox
