// The keeper as a program of its own, executed by a run from the sealed copy
// the core library carries. The run has already put the child's descriptors
// in place; the keeper's own pipes and its image sit just above them.
//
//   kestrova-keeper STATUS CONTROL IMAGE DIRECTORY PROGRAM ARG0 [ARG...]
//
// DIRECTORY is the child's working directory, empty for the keeper's own.
// The environment is the child's.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "process_keeper.hpp"

extern char** environ;

namespace {

int descriptor(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1'000'000) return -1;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  constexpr int firstChildArgument = 6;
  if (argc <= firstChildArgument) return 125;
  const int status = descriptor(argv[1]);
  const int control = descriptor(argv[2]);
  const int image = descriptor(argv[3]);
  if (status < 0 || control < 0 || image < 0) return 125;
  ::close(image);
  ::fcntl(status, F_SETFD, FD_CLOEXEC);
  ::fcntl(control, F_SETFD, FD_CLOEXEC);

  posix_spawnattr_t attributes;
  kv::ProcessRunner::detail::childAttributes(attributes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (argv[4][0] != '\0') posix_spawn_file_actions_addchdir_np(&actions, argv[4]);
  kv::ProcessRunner::detail::KeeperPlan plan;
  plan.actions = &actions;
  plan.program = argv[5];
  plan.argv = argv + firstChildArgument;
  plan.envp = environ;
  plan.attributes = &attributes;
  plan.controlRead = control;
  plan.statusWrite = status;
  plan.childDescriptorsBelow = std::min({status, control, image});
  kv::ProcessRunner::detail::keeperMain(plan);
}
