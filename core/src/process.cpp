/*
 * Builds the command line by joining the executable and its arguments with single spaces, without
 * any quoting.
 */
#include "kv/core/process.hpp"

namespace kv {

std::string ProcessInvocation::publicDescription() const {
  std::string description = executable;
  for (const auto& argument : arguments) {
    description += ' ';
    description += argument;
  }
  return description;
}

}  // namespace kv
