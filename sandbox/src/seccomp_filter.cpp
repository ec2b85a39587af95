/*
 * Builds a seccomp filter with libseccomp and hands it over as an in-memory file holding the BPF
 * program. The filter allows every syscall except those in rules(), which fail with the listed
 * errno; an entry with an argument index matches only when that argument, masked, equals the
 * value. run passes the descriptor to bubblewrap's --seccomp.
 */
#include "kv/sandbox/seccomp_filter.hpp"

#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::sandbox::SeccompFilter {

const std::vector<Rule>& rules() {
  // Fields are label, syscall name, errno and, when given, argument index, mask and value. unshare
  // and clone are refused only when CLONE_NEWUSER is among their flags. The socket type is masked
  // so flags ORed into it cannot hide SOCK_RAW.
  static const std::vector<Rule> table = {
      {"io_uring.setup", "io_uring_setup", EPERM},
      {"io_uring.enter", "io_uring_enter", EPERM},
      {"io_uring.register", "io_uring_register", EPERM},
      {"ptrace", "ptrace", EPERM},
      {"process_vm.readv", "process_vm_readv", EPERM},
      {"process_vm.writev", "process_vm_writev", EPERM},
      {"keyctl", "keyctl", EPERM},
      {"add_key", "add_key", EPERM},
      {"request_key", "request_key", EPERM},
      {"mount", "mount", EPERM},
      {"umount2", "umount2", EPERM},
      {"pivot_root", "pivot_root", EPERM},
      {"fsopen", "fsopen", EPERM},
      {"fsmount", "fsmount", EPERM},
      {"move_mount", "move_mount", EPERM},
      {"open_tree", "open_tree", EPERM},
      {"setns", "setns", EPERM},
      {"unshare.userns", "unshare", EPERM, 0, CLONE_NEWUSER, CLONE_NEWUSER},
      {"clone.userns", "clone", EPERM, 0, CLONE_NEWUSER, CLONE_NEWUSER},
      // clone3 passes its flags in memory a filter cannot read: ENOSYS makes
      // libc fall back to clone, whose flags are checked above.
      {"clone3", "clone3", ENOSYS},
      {"socket.packet", "socket", EPERM, 0, 0xFFFFFFFF, AF_PACKET},
      {"socket.raw", "socket", EPERM, 1, 0xF, SOCK_RAW},
      {"bpf", "bpf", EPERM},
      {"perf_event_open", "perf_event_open", EPERM},
      {"userfaultfd", "userfaultfd", EPERM},
  };
  return table;
}

std::expected<int, std::string> programDescriptor() {
  const std::string failure = "O sandbox não pode iniciar: o filtro seccomp não pôde ser montado";
  scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
  if (context == nullptr) return std::unexpected(failure + ".");
  struct Release {
    scmp_filter_ctx context;
    ~Release() { seccomp_release(context); }
  } release{context};
  for (const auto& rule : rules()) {
    // An unknown name fails the whole filter rather than dropping that one rule.
    const int number = seccomp_syscall_resolve_name(std::string(rule.syscall).c_str());
    if (number == __NR_SCMP_ERROR) return std::unexpected(failure + " (" + std::string(rule.syscall) + ").");
    int added = 0;
    if (rule.argument < 0) {
      added = seccomp_rule_add(context, SCMP_ACT_ERRNO(rule.error), number, 0);
    } else {
      // SCMP_CMP_MASKED_EQ matches when the argument ANDed with mask equals value.
      const scmp_arg_cmp comparison{static_cast<unsigned>(rule.argument), SCMP_CMP_MASKED_EQ, rule.mask, rule.value};
      added = seccomp_rule_add_array(context, SCMP_ACT_ERRNO(rule.error), number, 1, &comparison);
    }
    if (added != 0) return std::unexpected(failure + " (" + std::string(rule.syscall) + ").");
  }
  // MFD_CLOEXEC keeps the file out of other children; it reaches bubblewrap only through
  // passedDescriptors.
  const int fd = ::memfd_create("kestrova-seccomp", MFD_CLOEXEC);
  if (fd < 0) return std::unexpected(failure + ".");
  // Rewound after the export so a reader starts at the filter's first byte.
  if (seccomp_export_bpf(context, fd) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return std::unexpected(failure + ".");
  }
  // The caller owns the descriptor; run closes it with a Closer.
  return fd;
}

}  // namespace kv::sandbox::SeccompFilter
