/*
 * Exercises ProcessRunner::run end to end with real /bin/sh children. It covers captured stdout,
 * stderr and exit code, environment, working directory, timeouts that escalate from SIGTERM to
 * SIGKILL across the process group, per-stream output caps, UTF-8 checking, an argument guard and
 * spawn errors. Each test builds a ProcessInvocation and passes a list of secret values and a
 * timeout in seconds. It then inspects either the ProcessResult or the error variant. The
 * search-path and signal tests put PATH, the current directory and the SIGTERM disposition back,
 * because later tests in this process rely on them.
 */
#include "kv/core/process_runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace kv {
namespace {

// Runs the script through /bin/sh -c, with the working directory and extra environment left empty.
ProcessInvocation shell(std::string script) { return {"/bin/sh", {"-c", std::move(script)}, {}, {}}; }

// A fresh directory under the temporary directory, removed at the end.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-runner-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place and creates a directory with a unique name, so it needs
    // the writable buffer of a local copy.
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void plantScript(const std::filesystem::path& file, const std::string& body) {
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "#!/bin/sh\n" << body << "\n"; }
  // owner_all gives the owner read, write and execute, so the script can be run by name.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// Whether the process has ended: gone, or a zombie nobody reaps yet.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // An unreadable stat file means the pid no longer exists.
  if (!std::getline(stat, line)) return true;
  // The state letter follows the last ')', because the command name in parentheses may itself
  // contain spaces or parentheses. Example: "1234 (sleep) Z 1 ..." gives substr(close + 2, 1) ==
  // "Z".
  const auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// Runs with no secrets and records a failure on error. It then returns a default ProcessResult, so
// the caller's later expectations fail instead of crashing.
ProcessResult runOk(const ProcessInvocation& invocation, double timeout = 10) {
  auto result = ProcessRunner::run(invocation, {}, timeout);
  EXPECT_TRUE(result.has_value());
  return result.value_or(ProcessResult{});
}

TEST(ProcessRunner, CapturesBothStreamsAndTheExitCode) {
  // Non-ASCII output checks that valid UTF-8 passes through unchanged, and exit 3 must come back
  // as the exit code.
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
  // The three values are joined by '|', so an empty variable still shows its position.
  auto invocation = shell("printf '%s|%s|%s' \"$KV_RUNNER_PARENT\" \"$KV_RUNNER_REPLACED\" \"$KV_RUNNER_NEW\"");
  // KV_RUNNER_REPLACED shows that an extra entry overrides an inherited variable of the same name.
  invocation.extraEnvironment = {{"KV_RUNNER_REPLACED", "novo"}, {"KV_RUNNER_NEW", "segredo-longo-123"}};
  const auto result = ProcessRunner::run(invocation, {"segredo-longo-123"}, 10);
  ASSERT_TRUE(result.has_value()) << "a secret only in the environment is accepted";
  EXPECT_EQ(result->standardOutput, "herdado|novo|segredo-longo-123");
}

TEST(ProcessRunner, RunsInTheGivenDirectory) {
  auto invocation = shell("pwd");
  invocation.currentDirectory = "/tmp";
  // The expected value is /tmp's canonical path plus pwd's newline.
  EXPECT_EQ(runOk(invocation).standardOutput, std::filesystem::canonical("/tmp").string() + "\n");
}

TEST(ProcessRunner, TerminatesAChildThatOutlivesTheTimeout) {
  const auto start = std::chrono::steady_clock::now();
  // exec makes sleep replace the shell, so SIGTERM reaches it directly. "antes" was written before
  // the timeout and must survive it. A death by signal comes back as the signal number.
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
  // The mask and the ignored disposition would be inherited through fork and exec. Getting 15
  // instead of SIGKILL's 9 shows that the child saw SIGTERM with its default action.
  const auto result = runOk(shell("exec sleep 30"), 0.2);
  // Both are restored before any assertion, so a failure cannot leave this process ignoring
  // SIGTERM.
  sigaction(SIGTERM, &before, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(result.exitCode, 15);
}

TEST(ProcessRunner, AbandonsAReaderThatOutlivesTheGrace) {
  // A process that left the group (its own session) keeps stdout open after
  // the group has ended; stderr ends.
  const auto start = std::chrono::steady_clock::now();
  // setsid moves sleep into its own session, outside the group the timeout kills, while it still
  // holds stdout. stderr is closed by every process, so only stdout stays open. The runner must
  // give up on the stdout reader after its grace.
  const auto result = runOk(shell("setsid sleep 6 2>/dev/null & printf parcial >&2; exec 2>&-; wait"), 0.2);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exitCode, 15);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "parcial");
  // 4.5 s is below the 6 s sleep, so passing shows the reader was abandoned rather than read to
  // its end.
  EXPECT_LT(elapsed, std::chrono::milliseconds(4500));
}

// Copies planted in the working directory and under a relative PATH entry must never run. Only the
// copy in an absolute directory may run.
TEST(ProcessRunner, BareNamesAreFoundOnlyInAbsoluteSearchPathEntries) {
  const TempDir temp;
  const auto work = temp.path / "work";
  const auto marker = temp.path / "planted-ran";
  const std::string planted = "touch " + marker.string() + "; printf planted";
  plantScript(work / "kv-planted-tool", planted);
  plantScript(work / "rel" / "kv-planted-tool", planted);
  plantScript(temp.path / "bin" / "kv-planted-tool", "printf legit");

  // Restored however the test ends, for the tests that follow in this process.
  struct Restore {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::path directory = std::filesystem::current_path();
    ~Restore() {
      ::setenv("PATH", path.c_str(), 1);
      std::filesystem::current_path(directory);
    }
  } restore;
  // With work as the current directory, "." and "rel" in PATH would point at the planted copies.
  std::filesystem::current_path(work);
  struct Case {
    std::string path;
    std::optional<std::string> output;  // absent: not found
  };
  // Case one: the empty, "." and "rel" entries come before the absolute bin and are skipped. Case
  // two: an absolute entry with a trailing slash still resolves. Case three: all entries are
  // relative, so the tool is not found and ENOENT is reported.
  const std::vector<Case> cases = {
      {":.:rel:" + (temp.path / "bin").string(), "legit"},
      {(temp.path / "bin").string() + "/", "legit"},
      {":.:rel:./rel", std::nullopt},
  };
  for (const auto& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    const auto result = ProcessRunner::run({"kv-planted-tool", {}, work.string(), {}}, {}, 5);
    if (c.output) {
      ASSERT_TRUE(result.has_value()) << c.path;
      EXPECT_EQ(result->standardOutput, *c.output) << c.path;
    } else {
      ASSERT_FALSE(result.has_value()) << c.path;
      EXPECT_EQ(std::get<std::error_code>(result.error()), std::errc::no_such_file_or_directory) << c.path;
    }
  }
  // The marker exists only if a planted copy ran.
  EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing planted in a working directory ran";
}

TEST(ProcessRunner, BareNamesAreFoundOnTheSearchPath) {
  // With PATH restored, the bare name sh resolves on the normal search path.
  EXPECT_EQ(runOk({"sh", {"-c", "printf ok"}, {}, {}}).standardOutput, "ok");
}

TEST(ProcessRunner, AChildThatIgnoresTerminationIsKilledAfterTheGrace) {
  const auto start = std::chrono::steady_clock::now();
  // trap '' TERM makes the shell ignore SIGTERM, and sleep inherits that. Only SIGKILL after
  // terminationGraceSeconds can end the run.
  const auto result = runOk(shell("trap '' TERM; printf pronto; sleep 8"), 0.2);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exitCode, SIGKILL);
  EXPECT_EQ(result.standardOutput, "pronto");
  // The allowed time is the grace plus 1.5 s of slack over the 0.2 s timeout.
  EXPECT_LT(elapsed, std::chrono::milliseconds(static_cast<int>(ProcessRunner::terminationGraceSeconds * 1000) + 1500));
}

TEST(ProcessRunner, TheTimeOutEndsTheWholeProcessGroup) {
  const TempDir temp;
  const auto pidFile = temp.path / "grandchild";
  // Each sleeper runs in the background with all streams redirected, so no pipe holds the run
  // open. The second one ignores SIGTERM and ends only if the group also receives SIGKILL.
  for (const std::string sleeper : {"sleep 30", "sh -c \"trap '' TERM; sleep 30\""}) {
    const auto result =
        runOk(shell(sleeper + " </dev/null >/dev/null 2>&1 & echo $! > " + pidFile.string() + "; wait"), 0.3);
    EXPECT_EQ(result.exitCode, SIGTERM) << sleeper;
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0) << sleeper;
    bool ended = false;
    // Polls up to 100 times at 20 ms intervals, about two seconds, to give the group kill time to
    // take effect.
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = hasEnded(grandchild);
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ended) << sleeper;
    // Kills a survivor, so a failing case does not leave a 30 s sleep behind.
    if (!ended) ::kill(grandchild, SIGKILL);
  }
}

TEST(ProcessRunner, EachStreamIsCappedWithAMarker) {
  const std::size_t limit = ProcessRunner::outputLimitBytes;
  const std::string marker(ProcessRunner::outputCutMarker);
  struct Case {
    std::string name;
    std::string script;
    std::size_t kept;  // bytes before the marker on stdout
  };
  // After the single "a", each two-byte "ã" starts at an odd offset. Cutting at the limit would
  // split one, so the runner keeps limit - 1 bytes.
  const std::vector<Case> cases = {
      {"100 MB", "head -c 100000000 /dev/zero | tr '\\0' a; printf fim >&2", limit},
      {"exactly the limit is not cut", "head -c " + std::to_string(limit) + " /dev/zero | tr '\\0' a; printf fim >&2",
       limit},
      // "a" then two-byte letters: the limit falls inside one of them.
      {"cut before a split character", "printf a; yes ã | tr -d '\\n' | head -c 20000000; printf fim >&2", limit - 1},
  };
  for (const auto& c : cases) {
    const auto result = runOk(shell(c.script), 60);
    // Only the exact-limit case is kept whole. In the others the marker follows the kept bytes, so
    // the size is kept plus the marker's length.
    const bool cut = c.name != "exactly the limit is not cut";
    ASSERT_EQ(result.standardOutput.size(), c.kept + (cut ? marker.size() : 0)) << c.name;
    EXPECT_EQ(result.standardOutput.ends_with(marker), cut) << c.name;
    // stderr has its own cap, so "fim" arrives intact after 100 MB on stdout.
    EXPECT_EQ(result.standardError, "fim") << c.name;
  }
}

TEST(ProcessRunner, InvalidUtf8GivesAnEmptyText) {
  // The bytes 0xFF and 0xFE never occur in valid UTF-8, so all of stdout is dropped while the
  // valid stderr is kept.
  const auto result = runOk(shell("printf '\\377\\376'; printf 'ok' >&2"));
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "ok");
}

TEST(ProcessRunner, TheGuardRefusesBeforeAnythingStarts) {
  const auto marker = std::filesystem::temp_directory_path() / "kv_runner_guard_marker";
  // Removes any leftover marker, so its absence later proves that this run did not start the
  // shell.
  std::filesystem::remove(marker);
  auto invocation = shell("touch " + marker.string());
  invocation.arguments.push_back("--yolo");
  invocation.arguments.push_back("abcdefgh");
  // "--yolo" sits next to an argument equal to a listed secret. The run is refused with
  // AgentDispatchError before anything is spawned.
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
  // Read and write only, so exec fails with EACCES.
  std::filesystem::permissions(plainFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    std::string name;
    ProcessInvocation invocation;
    std::errc error;
  };
  // A missing working directory is reported as ENOENT from the spawn itself, not as a started
  // child that fails.
  const std::vector<Case> cases = {
      {"missing executable", {"/nonexistent/kv-tool", {}, {}, {}}, std::errc::no_such_file_or_directory},
      {"a bare name found nowhere", {"kv-no-such-tool", {}, "/", {}}, std::errc::no_such_file_or_directory},
      {"missing working directory",
       {"/bin/sh", {"-c", "true"}, "/nonexistent/dir", {}},
       std::errc::no_such_file_or_directory},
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
