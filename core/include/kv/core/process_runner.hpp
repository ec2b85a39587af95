#pragma once
// Starts a vetted invocation with posix_spawn, drains stdout and stderr on two
// reader threads and bounds the run time.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "kv/core/process.hpp"

namespace kv {

// Either the guard's refusal or the platform's error when the child could not
// be started (for example ENOENT for a missing executable).
using RunError = std::variant<AgentDispatchError, std::error_code>;

namespace ProcessRunner {

// Each captured stream keeps at most this many bytes (cut at a character
// boundary) followed by outputCutMarker; the rest is read and dropped.
inline constexpr std::size_t outputLimitBytes = std::size_t{16} << 20;
inline constexpr std::string_view outputCutMarker = "\n[saída cortada em 16 MiB]";

// A bare executable name is looked up in the absolute entries of PATH; empty
// and relative entries (which would mean a working directory) are skipped,
// and a name found nowhere fails with ENOENT. The child leads a process group
// of its own and reaches it with only descriptors 0-2. On time-out the group
// is asked to terminate (SIGTERM); a child still running after
// terminationGraceSeconds is killed (SIGKILL). However the child ends, every
// process it started is killed before run returns (see process_stream.hpp),
// so none outlives the run and no pipe of it stays open.
// Blocks for up to timeoutSeconds, plus that grace, plus 2 s of grace for the
// output. A time-out is no error: the child's status (15, or 9 when it was
// killed) and whatever output was read are returned. Output that is not
// valid UTF-8 gives an empty text for that stream. The output is not
// scrubbed.
inline constexpr double terminationGraceSeconds = 2.0;
[[nodiscard]] std::expected<ProcessResult, RunError> run(const ProcessInvocation& invocation,
                                                         const std::vector<std::string>& secrets,
                                                         double timeoutSeconds);

}  // namespace ProcessRunner
}  // namespace kv
