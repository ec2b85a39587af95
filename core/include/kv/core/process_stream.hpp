#pragma once
// The streaming form of the process runner: output arrives line by line on
// the calling thread while the child runs, each stream is capped, another
// thread may cancel, and the run owns every process the child starts.
//
// Every run goes through a small keeper process of ours that marks itself a
// child subreaper. The keeper starts the child, and when the child exits, for
// whatever reason, it kills whatever the child left behind, including
// processes that called setsid or ignore SIGTERM, since orphans are handed to
// the nearest subreaper rather than to init. So when a run returns, no
// descendant is alive and no pipe of the run is held open by anyone: it costs
// no thread and no descriptor afterwards.
//
// Why a subreaper and not the child's process group: a process that calls
// setsid leaves the group, and one that ignores SIGTERM outlives it. A pid
// namespace would catch both but needs a user namespace, which only the
// sandbox has; the subreaper works for every caller, needs no privilege, and
// the sandbox's pid namespace comes on top. The keeper is carried inside this
// library and executed from memory, so that no helper must be found on disk
// and a large caller shares no pages with it. The run reads the pipes itself
// with poll on the calling thread: no reader thread exists to be abandoned.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/process_runner.hpp"

namespace kv::ProcessRunner {

// A descriptor of the caller given to the child under another number. Only
// these and 0-2 reach the child; every other descriptor is closed before it
// starts.
struct DescriptorPass {
  int parentDescriptor = -1;
  int childDescriptor = -1;
};

// A line longer than this reaches its callback in pieces of this size.
inline constexpr std::size_t longestLineBytes = std::size_t{64} << 10;

struct StreamOptions {
  // Zero or negative: the run is over at once (terminated).
  double timeoutSeconds = 60;
  // Each of stdout and stderr: at most this many bytes are delivered and
  // kept; the rest is read and dropped, so the child never blocks.
  std::size_t streamLimitBytes = outputLimitBytes;
  // Called on the calling thread, without the line feed. The last line of a
  // stream is delivered even without one.
  std::function<void(std::string_view line)> outputLine;
  std::function<void(std::string_view line)> errorLine;
  // A stop request from any thread ends the run as a time-out would.
  std::stop_token cancel;
  std::vector<DescriptorPass> passedDescriptors;
  // Child descriptor numbers each given the write end of a pipe of the run;
  // what the child writes there is returned in StreamResult::captured, each
  // capped at capturedLimitBytes.
  std::vector<int> capturedDescriptors;
  std::size_t capturedLimitBytes = outputLimitBytes;
  // /dev/null instead of the caller's standard input.
  bool standardInputNull = false;
  // The child's whole environment; absent = the caller's plus the
  // invocation's extraEnvironment.
  std::optional<std::map<std::string, std::string>> environment;
  // A bare executable name is searched in PATH (absolute entries only); with
  // this off it must already be a path.
  bool searchPath = true;
};

enum class RunEnding { exited, timedOut, cancelled };

struct StreamResult {
  // As ProcessResult::exitCode: exit status, or the signal number.
  std::int32_t exitCode = 0;
  RunEnding ending = RunEnding::exited;
  // Raw bytes, at most streamLimitBytes each, cut before a split UTF-8
  // sequence; no marker, no validation.
  std::string standardOutput;
  std::string standardError;
  bool outputCut = false;
  bool errorCut = false;
  // One entry per StreamOptions::capturedDescriptors, in that order.
  std::vector<std::string> captured;
};

// Vets the invocation (InvocationGuard) and runs it; blocks the calling
// thread until the child and everything it started are gone and the output
// is drained (at most 2 s after the child ended). On time-out or cancel the
// child's process group gets SIGTERM, and SIGKILL after
// terminationGraceSeconds.
[[nodiscard]] std::expected<StreamResult, RunError> stream(const ProcessInvocation& invocation,
                                                           const std::vector<std::string>& secrets,
                                                           const StreamOptions& options);

// The file a bare name starts: the first executable regular file of that
// name in an absolute PATH entry of the given search path (this process's
// PATH when absent). A name with "/" is returned unchanged.
[[nodiscard]] std::expected<std::string, std::error_code> resolvedExecutable(
    const std::string& executable, const std::optional<std::string>& searchPath = std::nullopt);

}  // namespace kv::ProcessRunner
