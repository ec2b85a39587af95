#pragma once
// The system-call filter every sandboxed program runs under: what an agent's
// tool has no need for is refused with an error (EPERM, or ENOSYS where libc
// must fall back), never with a kill, so that a tool can recover.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sandbox::SeccompFilter {

// A refused call, or one refused only when an argument matches:
// (argument & mask) == value.
struct Rule {
  std::string_view id;
  std::string_view syscall;
  int error;
  int argument = -1;  // -1: whatever the arguments
  std::uint64_t mask = 0;
  std::uint64_t value = 0;
};

const std::vector<Rule>& rules();

// A descriptor holding the compiled BPF program, read from its start, for
// bubblewrap's --seccomp. Programs of another architecture than this one are
// killed (libseccomp's default for a foreign architecture).
[[nodiscard]] std::expected<int, std::string> programDescriptor();

}  // namespace kv::sandbox::SeccompFilter
