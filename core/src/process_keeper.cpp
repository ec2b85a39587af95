#include "process_keeper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

// Also runs in the forked child of a possibly threaded process: no
// allocation, no locks, no C++ library, only system calls.
namespace kv::ProcessRunner::detail {
namespace {

void writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

[[noreturn]] void report(int fd, int started, int value) {
  const KeeperReport message{started, value};
  writeAll(fd, &message, sizeof message);
  ::_exit(0);
}

// Insertion sort: the lists are short, and nothing here may allocate.
void sortAscending(int* values, int count) {
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && values[j - 1] > values[j]; --j) {
      const int swap = values[j];
      values[j] = values[j - 1];
      values[j - 1] = swap;
    }
  }
}

// Closes every descriptor from `from` on except the sorted `keep` ones.
void closeAllBut(const int* keep, int count, int lowest = 0) {
  auto from = static_cast<unsigned int>(lowest);
  for (int i = 0; i < count; ++i) {
    const auto kept = static_cast<unsigned int>(keep[i]);
    if (kept < from) continue;
    if (kept > from) ::syscall(SYS_close_range, from, kept - 1, 0);
    from = kept + 1;
  }
  ::syscall(SYS_close_range, from, UINT_MAX, 0);
}

bool parseNumber(const char* text, long& value) {
  if (*text < '0' || *text > '9') return false;
  value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + (*text - '0');
  }
  return true;
}

// The parent process id in /proc/<pid>/stat: the field after the state,
// which follows the last ')' (a command name may itself hold one).
long parentOf(long pid) {
  char path[48] = "/proc/";
  int length = 6;
  char digits[24];
  int count = 0;
  for (long rest = pid; rest > 0 && count < 23; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
  while (count > 0) path[length++] = digits[--count];
  const char tail[] = "/stat";
  for (char c : tail) path[length++] = c;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buffer[1024];
  const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (size <= 0) return -1;
  buffer[size] = '\0';
  long close = -1;
  for (long i = 0; i < size; ++i) {
    if (buffer[i] == ')') close = i;
  }
  if (close < 0 || close + 4 >= size) return -1;
  long parent = 0;
  for (long i = close + 4; i < size && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
    parent = parent * 10 + (buffer[i] - '0');
  return parent;
}

// SIGKILL to every live child of this process. Children are not reaped
// here, so their ids cannot be reused between the scan and the kill.
void killChildren() {
  const long self = ::getpid();
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(8) char buffer[8192];
  for (;;) {
    const long size = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
    if (size <= 0) break;
    for (long offset = 0; offset < size;) {
      struct Entry {
        ino64_t inode;
        off64_t next;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(buffer + offset);
      long pid = 0;
      if (parseNumber(entry->name, pid) && pid != self && parentOf(pid) == self) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
      }
      offset += entry->length;
    }
  }
  ::close(proc);
}

void pause(long nanoseconds) {
  timespec interval{0, nanoseconds};
  ::nanosleep(&interval, nullptr);
}

// Kills and reaps every process this keeper has: the child's stragglers were
// handed to it as orphans. A process killed here may leave orphans of its
// own, so the scan repeats until nothing is left to reap.
void sweep() {
  for (;;) {
    killChildren();
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(-1, &status, WNOHANG)) > 0) {
    }
    if (reaped < 0 && errno == ECHILD) return;
    pause(2'000'000);
  }
}

}  // namespace

void keeperSignals(sigset_t& signals) {
  sigemptyset(&signals);
  for (int signal : keeperIgnoredSignals) sigaddset(&signals, signal);
}

void childAttributes(posix_spawnattr_t& attributes) {
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
}

void keeperMain(const KeeperPlan& plan) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The end of the control pipe tells the keeper that the run is gone.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : keeperIgnoredSignals) ::sigaction(signal, &ignore, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &standard, nullptr);
  // SIGCHLD is read from a descriptor so that the child's end wakes the
  // keeper at once; the poll's time-out is only a fallback.
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  ::sigprocmask(SIG_SETMASK, &childSignal, nullptr);

  int keep[64];
  int count = 0;
  keep[count++] = plan.controlRead;
  keep[count++] = plan.statusWrite;
  for (int i = 0; i < plan.sourceCount && count < 64; ++i) keep[count++] = plan.sources[i];
  sortAscending(keep, count);
  closeAllBut(keep, count, plan.childDescriptorsBelow);

  const int childEnds = ::signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);

  pid_t child = 0;
  const int spawnError = ::posix_spawn(&child, plan.program, plan.actions, plan.attributes, plan.argv, plan.envp);
  // From here the keeper holds only its two pipes and the signal descriptor,
  // so that the child's pipes end when the child and its descendants do.
  int held[3] = {plan.controlRead, plan.statusWrite, childEnds};
  sortAscending(held, 3);
  closeAllBut(held[0] < 0 ? held + 1 : held, held[0] < 0 ? 2 : 3);
  if (spawnError != 0) report(plan.statusWrite, 0, spawnError);

  bool killAll = false;
  for (;;) {
    pollfd waiting[2] = {{plan.controlRead, POLLIN, 0}, {childEnds, POLLIN, 0}};
    ::poll(waiting, childEnds >= 0 ? 2 : 1, 20);
    if (childEnds >= 0 && waiting[1].revents != 0) {
      signalfd_siginfo drained[8];
      while (::read(childEnds, drained, sizeof drained) > 0) {
      }
    }
    if (waiting[0].revents != 0) {
      char request = 0;
      const ssize_t got = ::read(plan.controlRead, &request, 1);
      if (got == 1 && request == terminateRequest) ::kill(-child, SIGTERM);
      if ((got == 1 && request == killRequest) || got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        killAll = true;
      }
    }
    if (killAll) {
      ::kill(-child, SIGKILL);
      killChildren();
    }
    bool childEnded = false;
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) break;
      if (info.si_pid == child) {
        childEnded = true;
        break;
      }
      // An orphan handed over while the child runs: reaped at once so that
      // a long run does not pile up zombies.
      ::waitpid(info.si_pid, nullptr, 0);
    }
    if (childEnded) break;
  }
  // The child's group first, while the child is unreaped and its id (the
  // group's) cannot be taken by anyone else.
  ::kill(-child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  sweep();
  report(plan.statusWrite, 1, status);
}

}  // namespace kv::ProcessRunner::detail
