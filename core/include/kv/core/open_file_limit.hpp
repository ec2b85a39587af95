#pragma once
// The process's open-file limit. A desktop session's soft limit (often 1024)
// sits far below the hard one; the application raises it once at its start,
// so that a flood of idle connections on the local remote runs into the
// listener's own connection cap (sized from this limit) rather than leaving
// the windows, the web engine and the files without descriptors.

#include <cstddef>

namespace kv::OpenFileLimit {

// Raises the soft open-file limit to the hard one (to 2^20, Linux's usual
// ceiling, when the hard limit is unlimited) and returns the soft limit then
// in force; 0 when it cannot be read. Never lowers it. Process-wide: call it
// once at start, before other threads open files.
std::size_t raiseToHardLimit() noexcept;

// The soft open-file limit in force (an unlimited one counts as 2^20); 0 when
// it cannot be read.
[[nodiscard]] std::size_t soft() noexcept;

}  // namespace kv::OpenFileLimit
