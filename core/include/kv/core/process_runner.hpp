#pragma once
// Starts a vetted invocation with posix_spawn, drains stdout and stderr on two
// reader threads and bounds the run time.

#include <expected>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "kv/core/process.hpp"

namespace kv {

// Either the guard's refusal or the platform's error when the child could not
// be started (for example ENOENT for a missing executable).
using RunError = std::variant<AgentDispatchError, std::error_code>;

namespace ProcessRunner {

// Blocks for up to timeoutSeconds, plus the time the child takes to exit after
// SIGTERM, plus 2 s of grace for the readers. A time-out is no error: the
// terminated child's status (15) and whatever output was read are returned.
// Output that is not valid UTF-8 gives an empty text for that stream. The
// output is not scrubbed.
std::expected<ProcessResult, RunError> run(const ProcessInvocation& invocation,
                                           const std::vector<std::string>& secrets, double timeoutSeconds);

}  // namespace ProcessRunner
}  // namespace kv
