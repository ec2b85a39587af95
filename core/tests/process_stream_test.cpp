/*
 * Tests ProcessRunner::stream and run for what happens around a run's descendants. When the call
 * returns, every descendant must be gone, and a straggler must leave no thread or descriptor
 * behind. Only the chosen descriptors may reach the child, line callbacks must arrive while it
 * runs, and another thread must be able to cancel the run. The parameterized suite runs each case
 * twice, once with the keeper executed as its own program and once forked. forceForkedKeeper
 * switches between them in SetUp and clears the override in TearDown.
 */
#include "kv/core/process_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "../src/process_keeper.hpp"

namespace kv {
namespace {

ProcessInvocation shell(std::string script) { return {"/bin/sh", {"-c", std::move(script)}, {}, {}}; }

struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-stream-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// Counts the entries of a /proc directory, to compare descriptors and threads before and after
// runs.
std::size_t entries(const char* directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  // A missing stat file, or state Z after the last ')', counts as not alive.
  return close != std::string::npos && line.substr(close + 2, 1) != "Z";
}

pid_t readPid(const std::filesystem::path& file) {
  pid_t pid = 0;
  // Returns 0 if the file is missing or empty, which the callers' ASSERT_GT catches.
  std::ifstream(file) >> pid;
  return pid;
}

// A grandchild that leaves the group and the session and ignores SIGTERM,
// keeping the run's stdout open: the ways a straggler escapes a process-group
// kill. Its pid is written to `pidFile`.
std::string stubbornGrandchild(const std::filesystem::path& pidFile) {
  // The escaped \$\$ passes the outer shell's double quotes as $$, which the inner sh expands to
  // its own pid. exec sleep keeps that pid, so the file names the sleeping process.
  return "setsid sh -c \"trap '' TERM; echo \\$\\$ > " + pidFile.string() + "; exec sleep 30\" & ";
}

// The keeper is normally executed from memory; where the system refuses that
// it is forked. Both must hold the run's promises.
enum class Keeper { executed, forked };

class EachKeeper : public ::testing::TestWithParam<Keeper> {
 protected:
  // Set before each test, so every run inside it uses the chosen keeper.
  void SetUp() override { ProcessRunner::detail::forceForkedKeeper(GetParam() == Keeper::forked); }
  void TearDown() override { ProcessRunner::detail::forceForkedKeeper(false); }
};

INSTANTIATE_TEST_SUITE_P(ProcessStream, EachKeeper, ::testing::Values(Keeper::executed, Keeper::forked),
                         [](const auto& info) { return info.param == Keeper::executed ? "Executed" : "Forked"; });

TEST_P(EachKeeper, TheKeeperIsItsOwnProgramUnlessForked) {
  // The shell's $PPID is the keeper, and its NUL-separated cmdline is printed with spaces. When
  // executed, the keeper's arguments include the child's /bin/sh -c command line.
  const auto result = ProcessRunner::run(shell("tr '\\0' ' ' < /proc/$PPID/cmdline"), {}, 5);
  ASSERT_TRUE(result.has_value());
  const bool ownProgram = result->standardOutput.starts_with("kestrova-keeper ");
  EXPECT_EQ(ownProgram, GetParam() == Keeper::executed) << result->standardOutput;
  if (ownProgram) {
    EXPECT_NE(result->standardOutput.find(" /bin/sh -c "), std::string::npos) << result->standardOutput;
  }
}

// A bad working directory must fail only that run, with ENOENT. The next run in /usr must still go
// through the usual keeper.
TEST_P(EachKeeper, AMissingWorkingDirectoryFailsThatRunAlone) {
  ProcessInvocation invocation = shell("pwd; tr '\\0' ' ' < /proc/$PPID/cmdline");
  invocation.currentDirectory = "/nao/existe";
  const auto failed = ProcessRunner::run(invocation, {}, 5);
  ASSERT_FALSE(failed.has_value());
  const auto* code = std::get_if<std::error_code>(&failed.error());
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(*code == std::errc::no_such_file_or_directory) << code->message();
  invocation.currentDirectory = "/usr";
  const auto next = ProcessRunner::run(invocation, {}, 5);
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->standardOutput.starts_with("/usr\n")) << next->standardOutput;
  EXPECT_EQ(next->standardOutput.find("kestrova-keeper ") != std::string::npos, GetParam() == Keeper::executed)
      << "a bad directory is not a refused keeper";
}

TEST_P(EachKeeper, EveryDescendantIsGoneWhenTheRunReturnsHoweverTheChildEnds) {
  const TempDir temp;
  struct Case {
    std::string name;
    std::string tail;
    double timeout;
    ProcessRunner::RunEnding ending;
  };
  // The child ends once by exiting and once by timeout. In both cases the grandchild holds stdout,
  // ignores SIGTERM and must still be dead when stream returns.
  const std::vector<Case> cases = {
      {"the child exits", "sleep 0.3; exit 4", 10, ProcessRunner::RunEnding::exited},
      {"the child times out", "sleep 30", 0.5, ProcessRunner::RunEnding::timedOut},
  };
  for (const auto& c : cases) {
    const auto pidFile = temp.path / "grandchild";
    std::filesystem::remove(pidFile);
    const auto start = std::chrono::steady_clock::now();
    ProcessRunner::StreamOptions options;
    options.timeoutSeconds = c.timeout;
    const auto result = ProcessRunner::stream(shell(stubbornGrandchild(pidFile) + c.tail), {}, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(result->ending, c.ending) << c.name;
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0) << c.name;
    EXPECT_FALSE(alive(grandchild)) << c.name << ": still running after run returned";
    // Kills a survivor, so it does not hold resources during later tests.
    if (alive(grandchild)) ::kill(grandchild, SIGKILL);
    EXPECT_LT(elapsed, std::chrono::seconds(5)) << c.name << ": the open pipe did not hold the run";
  }
}

TEST_P(EachKeeper, AStragglerCostsNoThreadOrDescriptorAfterwards) {
  // Warm up whatever the first run allocates once.
  ASSERT_TRUE(ProcessRunner::run(shell("true"), {}, 5).has_value());
  // The baselines are taken after the warm-up run, so one-time allocations are not counted as
  // leaks.
  const std::size_t descriptors = entries("/proc/self/fd");
  const std::size_t threads = entries("/proc/self/task");
  for (int i = 0; i < 3; ++i) {
    // Each of the three runs leaves a session-detached sleeper holding stdout, and the counts must
    // still return to the baselines.
    const auto result = ProcessRunner::run(shell("setsid sh -c \"trap '' TERM; sleep 30\" & printf fim"), {}, 5);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standardOutput, "fim") << "the output is not lost to the straggler";
  }
  EXPECT_EQ(entries("/proc/self/fd"), descriptors);
  EXPECT_EQ(entries("/proc/self/task"), threads);
}

TEST_P(EachKeeper, OnlyTheStandardAndTheNamedDescriptorsReachTheChild) {
  // A descriptor left inheritable by the caller, as a careless library would.
  const int leaked = ::open("/dev/null", O_RDONLY);
  // The test needs a descriptor above the three standard ones.
  ASSERT_GE(leaked, 3);
  int passed[2];
  ASSERT_EQ(::pipe(passed), 0);
  ::write(passed[1], "dado", 4);
  ::close(passed[1]);
  ProcessRunner::StreamOptions options;
  options.timeoutSeconds = 10;
  // The pipe's read end becomes fd 7 in the child, fd 5 is captured into result->captured, and
  // stdin comes from /dev/null.
  options.passedDescriptors = {{passed[0], 7}};
  options.capturedDescriptors = {5};
  options.standardInputNull = true;
  // The child lists its descriptors and copies fd 7 to fd 5. The final cat reads stdin, which ends
  // at once on /dev/null.
  const auto result =
      ProcessRunner::stream(shell("ls /proc/self/fd | sort -n | tr '\\n' ' '; cat <&7 >&5; cat"), {}, options);
  ::close(passed[0]);
  ::close(leaked);
  ASSERT_TRUE(result.has_value());
  // ls's own directory descriptor is the one extra entry.
  EXPECT_EQ(result->standardOutput, "0 1 2 3 5 7 ");
  ASSERT_EQ(result->captured.size(), 1u);
  EXPECT_EQ(result->captured[0], "dado");
}

TEST(ProcessStream, LinesArriveWhileTheChildRunsAndEachStreamIsCapped) {
  std::vector<std::string> output;
  std::vector<std::string> errors;
  std::chrono::steady_clock::time_point firstLine;
  ProcessRunner::StreamOptions options;
  options.timeoutSeconds = 30;
  options.streamLimitBytes = 1000;
  // The first line's arrival time is recorded. "um" comes before sleep 1, so it must arrive in
  // under 800 ms.
  options.outputLine = [&](std::string_view line) {
    if (output.empty()) firstLine = std::chrono::steady_clock::now();
    output.emplace_back(line);
  };
  options.errorLine = [&](std::string_view line) { errors.emplace_back(line); };
  const auto start = std::chrono::steady_clock::now();
  // "tr" and "es" come in two writes with no newline between them, so the callback gets one line
  // starting "tres". The 1000-byte cap cuts standardOutput while the child is still drained to
  // exit 0.
  const auto result = ProcessRunner::stream(shell("echo um; echo aviso >&2; sleep 1; printf 'dois\\ntr'; printf 'es'; "
                                                  "head -c 100000000 /dev/zero | tr '\\0' x"),
                                            {}, options);
  ASSERT_TRUE(result.has_value());
  EXPECT_LT(firstLine - start, std::chrono::milliseconds(800)) << "the first line came only at the end";
  ASSERT_EQ(output.size(), 3u);
  EXPECT_EQ(output[0], "um");
  EXPECT_EQ(output[1], "dois");
  EXPECT_EQ(output[2].substr(0, 4), "tres");
  EXPECT_EQ(errors, std::vector<std::string>{"aviso"});
  EXPECT_TRUE(result->outputCut);
  EXPECT_EQ(result->standardOutput.size(), 1000u);
  EXPECT_EQ(result->exitCode, 0) << "the child was drained, not blocked";
}

TEST_P(EachKeeper, AnotherThreadCancelsTheRun) {
  std::stop_source stop;
  ProcessRunner::StreamOptions options;
  options.timeoutSeconds = 60;
  // The 60 s timeout cannot fire within the test's 5 s, so only the token can end the run.
  options.cancel = stop.get_token();
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  // The shell ignores SIGTERM, so after the cancel the runner needs SIGKILL after the grace, and
  // the ending is reported as cancelled.
  const auto result = ProcessRunner::stream(shell("trap '' TERM; sleep 30"), {}, options);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->ending, ProcessRunner::RunEnding::cancelled);
  EXPECT_EQ(result->exitCode, SIGKILL) << "ignored SIGTERM, killed after the grace";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kv
