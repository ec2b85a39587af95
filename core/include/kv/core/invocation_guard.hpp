#pragma once
// Vets an invocation before anything runs: no flag that switches off an
// agent's own permission prompts or carries a key, and no known secret on the
// command line.

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/process.hpp"

namespace kv::InvocationGuard {

// Options of the agent tools that switch off their own approval prompts or
// sandbox, or carry a key. An entry without dashes is an option's value: it is
// banned as an argument of its own and after the "=" of any option
// ("--permission-mode=bypassPermissions").
inline constexpr std::array<std::string_view, 6> forbiddenFlags = {"--force",
                                                                   "--yolo",
                                                                   "--dangerously-skip-permissions",
                                                                   "--api-key",
                                                                   "bypasspermissions",
                                                                   "--dangerously-bypass-approvals-and-sandbox"};

inline constexpr std::string_view forbiddenFlagMessage = "A invocação foi recusada: contém uma flag proibida.";
inline constexpr std::string_view secretOnCommandLineMessage =
    "A invocação foi recusada: um segredo apareceria na linha de comando.";

// Secrets shorter than this many characters are neither refused nor scrubbed.
inline constexpr std::size_t minimumSecretLength = 8;

// True when the argument equals a forbidden flag, or starts with one and "=",
// or is an option whose value after the first "=" is a forbidden value, in
// any letter case.
bool isBanned(std::string_view argument);

// The flag test runs before the secret test. The working directory and the
// environment are not inspected: the environment is where secrets belong.
[[nodiscard]] std::expected<void, AgentDispatchError> validate(const ProcessInvocation& invocation,
                                                               const std::vector<std::string>& secrets);

}  // namespace kv::InvocationGuard
