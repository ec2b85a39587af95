#pragma once
// The keeper: the process between a run and its child. Private to the runner.
//
// It is normally its own small program, executed from a sealed in-memory
// copy (the bytes are built into this library), so that no helper must be
// found on disk and no file can be swapped under it. It is started with
// posix_spawn and so shares nothing with the caller: a forked keeper held a
// copy-on-write image of the whole caller for the length of the run, and a
// large caller (the window) then paid a page fault for every page it wrote
// while the run went on. Where the system refuses to execute from memory the
// keeper is forked instead, with the same code.

#include <signal.h>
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

// Everything is prepared before the keeper starts: a forked keeper only makes
// system calls that are safe in the child of a threaded process.
struct KeeperPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  // Null: the child takes the keeper's descriptors as they are.
  const posix_spawn_file_actions_t* actions = nullptr;
  const posix_spawnattr_t* attributes = nullptr;
  int controlRead = -1;
  int statusWrite = -1;
  // Descriptors the child's file actions read from (the forked keeper).
  // Sorted ascending.
  const int* sources = nullptr;
  int sourceCount = 0;
  // Descriptors below this number are already the child's own (the executed
  // keeper); kept until the child has started.
  int childDescriptorsBelow = 0;
};

// The signals a keeper ignores, so that what is meant for the caller's group
// does not end it before it has ended what it keeps. The caller blocks them
// while an executed keeper starts; they are discarded once ignored.
inline constexpr int keeperIgnoredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2};
void keeperSignals(sigset_t& signals);

// What every child of a run starts with: no blocked signals, default
// handlers, and a process group of its own so that a time-out reaches what
// it started.
void childAttributes(posix_spawnattr_t& attributes);

// Marks itself a child subreaper, starts the child, waits for it (obeying the
// control pipe; its end means the run is gone: everything is killed), then
// kills and reaps every process left, reports, and exits.
[[noreturn]] void keeperMain(const KeeperPlan& plan);

// The executable keeper: a read-only descriptor of its sealed in-memory copy,
// or -1 where this system refuses one (then the keeper is forked). Made once
// per process, on first use.
[[nodiscard]] int keeperImage();
// After the system refused to execute the image: every later run forks.
void keeperImageRefused();
// Tests only: every run forks its keeper, as where the image is refused.
void forceForkedKeeper(bool forced);

}  // namespace kv::ProcessRunner::detail
