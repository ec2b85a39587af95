#pragma once
// The keeper: the forked process between a run and its child. Private to the
// runner.

#include <spawn.h>
#include <sys/types.h>

namespace kv::ProcessRunner::detail {

// Messages on the control pipe, from the run to the keeper.
inline constexpr char terminateRequest = 'T';
inline constexpr char killRequest = 'K';

// What the keeper sends back once, on the status pipe.
struct KeeperReport {
  int started = 0;  // 1: the child ran and `value` is its wait status; 0: `value` is posix_spawn's error
  int value = 0;
};

// Everything is prepared by the run before the fork: after it the keeper only
// makes system calls that are safe in the child of a threaded process.
struct KeeperPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const posix_spawn_file_actions_t* actions = nullptr;
  const posix_spawnattr_t* attributes = nullptr;
  int controlRead = -1;
  int statusWrite = -1;
  // Descriptors the child's file actions read from; closed by the keeper once
  // the child has started. Sorted ascending.
  const int* sources = nullptr;
  int sourceCount = 0;
};

// Marks itself a child subreaper, starts the child, waits for it (obeying the
// control pipe; its end means the run is gone: everything is killed), then
// kills and reaps every process left, reports, and exits.
[[noreturn]] void keeperMain(const KeeperPlan& plan);

}  // namespace kv::ProcessRunner::detail
