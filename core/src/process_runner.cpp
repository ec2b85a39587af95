#include "kv/core/process_runner.hpp"

#include "kv/core/process_stream.hpp"
#include "kv/core/text.hpp"

namespace kv::ProcessRunner {
namespace {

// The captured text of a stream: the kept bytes, then the marker when the
// stream went past the limit; empty when they are not valid UTF-8.
std::string capturedText(std::string bytes, bool cut) {
  if (!text::isValidUtf8(bytes)) return std::string();
  if (cut) bytes += outputCutMarker;
  return bytes;
}

}  // namespace

std::expected<ProcessResult, RunError> run(const ProcessInvocation& invocation, const std::vector<std::string>& secrets,
                                           double timeoutSeconds) {
  StreamOptions options;
  options.timeoutSeconds = timeoutSeconds;
  auto streamed = stream(invocation, secrets, options);
  if (!streamed) return std::unexpected(streamed.error());
  return ProcessResult{streamed->exitCode, capturedText(std::move(streamed->standardOutput), streamed->outputCut),
                       capturedText(std::move(streamed->standardError), streamed->errorCut)};
}

}  // namespace kv::ProcessRunner
