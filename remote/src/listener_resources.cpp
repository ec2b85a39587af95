#include "listener_resources.hpp"

#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>

namespace kv::listener_resources {
namespace {

// Kept for the rest of the application (its windows, the web engine, files).
constexpr std::size_t reservedDescriptors = 256;
constexpr std::size_t smallestCapacity = 16;
// Linux refuses an unlimited open-file limit; this is its usual ceiling.
constexpr rlim_t unlimitedCeiling = 1 << 20;

}  // namespace

std::size_t raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? unlimitedCeiling : limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return static_cast<std::size_t>(std::min(limit.rlim_cur, wanted));
  const rlimit raised{wanted, limit.rlim_max};
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return static_cast<std::size_t>(wanted);
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t connectionCapacity(std::size_t descriptors, std::size_t maximum) {
  const std::size_t available = descriptors > reservedDescriptors ? descriptors - reservedDescriptors : 0;
  return std::clamp(available, std::min(smallestCapacity, maximum), maximum);
}

void returnFreeMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace kv::listener_resources
