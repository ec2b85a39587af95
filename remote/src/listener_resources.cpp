#include "listener_resources.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>

namespace kv::listener_resources {
namespace {

// Kept for the rest of the application (its windows, the web engine, files).
constexpr std::size_t reservedDescriptors = 256;
constexpr std::size_t smallestCapacity = 16;

}  // namespace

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
