#pragma once
// The values that describe an external command line, its captured result and
// the one error whose Portuguese text is shown to the user unchanged.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv {

struct ProcessInvocation {
  // Path of the executable file, or a bare name (no "/") looked up in the
  // absolute directories of this process's PATH, never in a working
  // directory.
  std::string executable;
  std::vector<std::string> arguments;
  std::optional<std::string> currentDirectory;
  // Added to, or replacing entries of, the parent's environment. The only
  // place where a secret may travel to a child.
  std::map<std::string, std::string> extraEnvironment;

  // Executable and arguments joined by single spaces, unquoted: for display only.
  std::string publicDescription() const;

  bool operator==(const ProcessInvocation&) const = default;
};

struct ProcessResult {
  // Exit status of a child that exited; the signal number for a child ended
  // by a signal (15 after the SIGTERM of a time-out, 9 when it ignored it).
  std::int32_t exitCode = 0;
  // Named so because `stdout` and `stderr` are macros of the C library.
  std::string standardOutput;
  std::string standardError;

  bool operator==(const ProcessResult&) const = default;
};

// The single case message(text); the text is the whole description.
struct AgentDispatchError {
  std::string text;

  static AgentDispatchError message(std::string text) { return AgentDispatchError{std::move(text)}; }
  const std::string& message() const noexcept { return text; }
  const std::string& description() const noexcept { return text; }

  bool operator==(const AgentDispatchError&) const = default;
};

}  // namespace kv
