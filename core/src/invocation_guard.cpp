/*
 * Refuses an invocation before it runs if any argument carries a forbidden flag or if a stored
 * secret appears on its command line. validate checks every argument with isBanned first, then
 * searches the joined arguments and the executable for each secret that is long enough.
 */
#include "kv/core/invocation_guard.hpp"

#include "kv/core/text.hpp"

namespace kv::InvocationGuard {

bool isBanned(std::string_view argument) {
  const std::string lower = text::lowercased(argument);
  const std::size_t equals = lower.find('=');
  const std::string_view value =
      equals == std::string::npos ? std::string_view() : std::string_view(lower).substr(equals + 1);
  for (std::string_view flag : forbiddenFlags) {
    if (lower == flag) return true;
    // Also matches a flag given a value, so "--flag=x" is banned by "--flag"; the '=' check keeps
    // "--flagger" from matching.
    if (lower.size() > flag.size() && lower.starts_with(flag) && lower[flag.size()] == '=') return true;
    // A flag without a leading dash is matched as a value, so an argument such as "--opt=word" is
    // banned by "word".
    if (!flag.starts_with('-') && value == flag) return true;
  }
  return false;
}

std::expected<void, AgentDispatchError> validate(const ProcessInvocation& invocation,
                                                 const std::vector<std::string>& secrets) {
  for (const auto& argument : invocation.arguments) {
    if (isBanned(argument)) return std::unexpected(AgentDispatchError::message(std::string(forbiddenFlagMessage)));
  }
  std::string joined;
  for (std::size_t i = 0; i < invocation.arguments.size(); ++i) {
    // Because arguments are joined with newlines, a secret spread over two adjacent arguments
    // matches only if the secret itself holds a newline.
    if (i > 0) joined += '\n';
    joined += invocation.arguments[i];
  }
  for (const auto& secret : secrets) {
    if (text::graphemeCount(secret) < minimumSecretLength) continue;
    if (joined.find(secret) != std::string::npos || invocation.executable.find(secret) != std::string::npos) {
      return std::unexpected(AgentDispatchError::message(std::string(secretOnCommandLineMessage)));
    }
  }
  return {};
}

}  // namespace kv::InvocationGuard
