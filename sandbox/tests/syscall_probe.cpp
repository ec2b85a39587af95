// Tries one system call named by a rule id of the sandbox's filter and prints
// "recusado <errno>" when the call failed with EPERM or ENOSYS, "passou"
// otherwise. Run inside a sandbox by the tests.
#include <linux/sched.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// Exits 2 without trying anything when the argument count is wrong or the id is unknown, and 0
// once a call has been tried, so the caller reads the verdict from standard output.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string id = argv[1];
  // Non-capturing lambdas convert to plain function pointers. Many calls pass -1 descriptors or
  // null pointers, so the kernel rejects them with errors such as EBADF or EFAULT; those still
  // print "passou", since they show the call got past the filter.
  const std::map<std::string, long (*)()> calls = {
      {"io_uring.setup", [] { return syscall(SYS_io_uring_setup, 1, nullptr); }},
      {"io_uring.enter", [] { return syscall(SYS_io_uring_enter, -1, 0, 0, 0, nullptr, 0); }},
      {"io_uring.register", [] { return syscall(SYS_io_uring_register, -1, 0, nullptr, 0); }},
      {"ptrace", [] { return syscall(SYS_ptrace, 0 /* PTRACE_TRACEME */, 0, 0, 0); }},
      {"process_vm.readv", [] { return syscall(SYS_process_vm_readv, getppid(), nullptr, 0, nullptr, 0, 0); }},
      {"process_vm.writev", [] { return syscall(SYS_process_vm_writev, getppid(), nullptr, 0, nullptr, 0, 0); }},
      {"keyctl", [] { return syscall(SYS_keyctl, 0, 0, 0, 0, 0); }},
      {"add_key", [] { return syscall(SYS_add_key, "user", "k", "v", 1, -3); }},
      {"request_key", [] { return syscall(SYS_request_key, "user", "k", nullptr, 0); }},
      {"mount", [] { return syscall(SYS_mount, "none", "/tmp", "tmpfs", 0, nullptr); }},
      {"umount2", [] { return syscall(SYS_umount2, "/tmp", 0); }},
      {"pivot_root", [] { return syscall(SYS_pivot_root, "/tmp", "/tmp"); }},
      {"fsopen", [] { return syscall(SYS_fsopen, "tmpfs", 0); }},
      {"fsmount", [] { return syscall(SYS_fsmount, -1, 0, 0); }},
      {"move_mount", [] { return syscall(SYS_move_mount, -1, "", -1, "", 0); }},
      {"open_tree", [] { return syscall(SYS_open_tree, -1, "/tmp", 0); }},
      {"setns", [] { return syscall(SYS_setns, -1, 0); }},
      {"unshare.userns", [] { return syscall(SYS_unshare, CLONE_NEWUSER); }},
      {"clone.userns",
       [] {
         // SIGCHLD as the exit signal makes the new process a normal child; it calls _exit at
         // once, so only the parent returns, with a positive pid when the call passed.
         const long pid = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, 0);
         if (pid == 0) _exit(0);
         return pid;
       }},
      {"clone3", [] { return syscall(SYS_clone3, nullptr, 0); }},
      {"socket.packet", [] { return static_cast<long>(socket(AF_PACKET, SOCK_DGRAM, 0)); }},
      {"socket.raw", [] { return static_cast<long>(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, 1)); }},
      {"bpf", [] { return syscall(SYS_bpf, 0, nullptr, 0); }},
      {"perf_event_open", [] { return syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0); }},
      {"userfaultfd", [] { return syscall(SYS_userfaultfd, 0); }},
      // Allowed: what the filter must leave alone.
      {"socket.tcp", [] { return static_cast<long>(socket(AF_INET, SOCK_STREAM, 0)); }},
      {"unshare.ipc", [] { return syscall(SYS_unshare, CLONE_NEWIPC); }},
  };
  const auto found = calls.find(id);
  if (found == calls.end()) return 2;
  // Cleared so that errno after the call belongs to it alone, including the strerror text printed
  // on success.
  errno = 0;
  const long result = found->second();
  // Only EPERM and ENOSYS count as refused; any other result, failure or success, prints "passou"
  // with the return value and errno text.
  if (result < 0 && (errno == EPERM || errno == ENOSYS)) {
    std::printf("recusado %s\n", errno == EPERM ? "EPERM" : "ENOSYS");
  } else {
    std::printf("passou %ld %s\n", result, std::strerror(errno));
  }
  // No exit handlers: a leak checker's own ptrace is refused in the sandbox.
  std::fflush(stdout);
  // _exit does not flush stdio buffers, which is why stdout is flushed just before.
  _exit(0);
}
