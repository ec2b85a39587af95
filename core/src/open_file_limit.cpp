/*
 * Reads and raises the process's soft limit on open files. Each limit is reported as a count, with
 * an unlimited value counted as 1 << 20.
 */
#include "kv/core/open_file_limit.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace kv::OpenFileLimit {
namespace {

// Linux refuses an unlimited open-file limit; this is its usual ceiling.
constexpr rlim_t unlimitedCeiling = 1 << 20;

std::size_t counted(rlim_t limit) {
  return static_cast<std::size_t>(limit == RLIM_INFINITY ? unlimitedCeiling : limit);
}

}  // namespace

std::size_t raiseToHardLimit() noexcept {
  rlimit limit{};
  // Zero means the limit could not be read.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // For example, with soft 1024 and hard unlimited, the soft limit is set to 1048576 and that
  // value is returned; if setrlimit fails, the old soft limit is returned.
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? unlimitedCeiling : limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    const rlimit raised{wanted, limit.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return counted(wanted);
  }
  return counted(limit.rlim_cur);
}

std::size_t soft() noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return counted(limit.rlim_cur);
}

}  // namespace kv::OpenFileLimit
