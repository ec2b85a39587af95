#include "kv/core/process_runner.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kv {
namespace {

ProcessInvocation shell(std::string script) { return {"/bin/sh", {"-c", std::move(script)}, {}, {}}; }

ProcessResult runOk(const ProcessInvocation& invocation, double timeout = 10) {
  auto result = ProcessRunner::run(invocation, {}, timeout);
  EXPECT_TRUE(result.has_value());
  return result.value_or(ProcessResult{});
}

TEST(ProcessRunner, CapturesBothStreamsAndTheExitCode) {
  const auto result = runOk(shell("printf 'olá\\n'; printf 'erro' >&2; exit 3"));
  EXPECT_EQ(result, (ProcessResult{3, "olá\n", "erro"}));
}

TEST(ProcessRunner, DrainsLargeOutputOnBothStreamsConcurrently) {
  // More than a pipe buffer on each stream: a sequential reader would deadlock.
  const auto result = runOk(shell("head -c 300000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero | tr '\\0' b >&2"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, std::string(300000, 'a'));
  EXPECT_EQ(result.standardError, std::string(300000, 'b'));
}

TEST(ProcessRunner, EnvironmentIsTheParentsPlusTheExtraEntries) {
  ::setenv("KV_RUNNER_PARENT", "herdado", 1);
  ::setenv("KV_RUNNER_REPLACED", "antigo", 1);
  auto invocation = shell("printf '%s|%s|%s' \"$KV_RUNNER_PARENT\" \"$KV_RUNNER_REPLACED\" \"$KV_RUNNER_NEW\"");
  invocation.extraEnvironment = {{"KV_RUNNER_REPLACED", "novo"}, {"KV_RUNNER_NEW", "segredo-longo-123"}};
  const auto result = ProcessRunner::run(invocation, {"segredo-longo-123"}, 10);
  ASSERT_TRUE(result.has_value()) << "a secret only in the environment is accepted";
  EXPECT_EQ(result->standardOutput, "herdado|novo|segredo-longo-123");
}

TEST(ProcessRunner, RunsInTheGivenDirectory) {
  auto invocation = shell("pwd");
  invocation.currentDirectory = "/tmp";
  EXPECT_EQ(runOk(invocation).standardOutput, std::filesystem::canonical("/tmp").string() + "\n");
}

TEST(ProcessRunner, TerminatesAChildThatOutlivesTheTimeout) {
  const auto start = std::chrono::steady_clock::now();
  const auto result = runOk(shell("printf antes; exec sleep 30"), 0.3);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exitCode, 15) << "SIGTERM reported as the signal number";
  EXPECT_EQ(result.standardOutput, "antes");
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(ProcessRunner, TheTimeOutWorksWhenTheCallerBlocksOrIgnoresSigterm) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGTERM, &ignore, &before);
  const auto result = runOk(shell("exec sleep 30"), 0.2);
  sigaction(SIGTERM, &before, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(result.exitCode, 15);
}

TEST(ProcessRunner, AbandonsAReaderThatOutlivesTheGrace) {
  // The grandchild keeps stdout open after the shell is terminated; stderr ends.
  const auto start = std::chrono::steady_clock::now();
  const auto result = runOk(shell("sleep 6 2>/dev/null & printf parcial >&2; exec 2>&-; wait"), 0.2);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exitCode, 15);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "parcial");
  EXPECT_LT(elapsed, std::chrono::milliseconds(4500));
}

TEST(ProcessRunner, InvalidUtf8GivesAnEmptyText) {
  const auto result = runOk(shell("printf '\\377\\376'; printf 'ok' >&2"));
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "ok");
}

TEST(ProcessRunner, TheGuardRefusesBeforeAnythingStarts) {
  const auto marker = std::filesystem::temp_directory_path() / "kv_runner_guard_marker";
  std::filesystem::remove(marker);
  auto invocation = shell("touch " + marker.string());
  invocation.arguments.push_back("--yolo");
  invocation.arguments.push_back("abcdefgh");
  const auto result = ProcessRunner::run(invocation, {"abcdefgh"}, 5);
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<AgentDispatchError>(result.error()));
  EXPECT_EQ(std::get<AgentDispatchError>(result.error()).message(),
            "A invocação foi recusada: contém uma flag proibida.");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessRunner, SpawnFailuresCarryThePlatformError) {
  const auto plainFile = std::filesystem::temp_directory_path() / "kv_runner_plain_file";
  { std::ofstream(plainFile) << "#!/bin/sh\n"; }
  std::filesystem::permissions(plainFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    std::string name;
    ProcessInvocation invocation;
    std::errc error;
  };
  const std::vector<Case> cases = {
      {"missing executable", {"/nonexistent/kv-tool", {}, {}, {}}, std::errc::no_such_file_or_directory},
      {"a bare name is not looked up in PATH", {"sh", {"-c", "true"}, "/", {}}, std::errc::no_such_file_or_directory},
      {"missing working directory", {"/bin/sh", {"-c", "true"}, "/nonexistent/dir", {}}, std::errc::no_such_file_or_directory},
      {"not executable", {plainFile.string(), {}, {}, {}}, std::errc::permission_denied},
  };
  for (const auto& c : cases) {
    const auto result = ProcessRunner::run(c.invocation, {}, 5);
    ASSERT_FALSE(result.has_value()) << c.name;
    ASSERT_TRUE(std::holds_alternative<std::error_code>(result.error())) << c.name;
    EXPECT_EQ(std::get<std::error_code>(result.error()), c.error) << c.name;
  }
}

}  // namespace
}  // namespace kv
