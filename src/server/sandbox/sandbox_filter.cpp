#include "server/sandbox/sandbox_filter.h"

#include <errno.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>

namespace zo::scores {

namespace {

// What the runner makes (traced on replays of whole games, the sanitizer
// build's included) and what the C library's start-up and its file, memory
// and time functions may make in its place. Names a machine does not have
// are skipped.
constexpr const char* kAllowed[] = {
    // files, within what the sandbox lets it see
    "read", "write", "readv", "writev", "pread64", "pwrite64", "lseek", "close", "close_range", "open", "openat",
    "stat", "fstat", "lstat", "newfstatat", "statx", "statfs", "fstatfs", "access", "faccessat", "faccessat2",
    "readlink", "readlinkat", "getdents64", "getcwd", "chdir", "fchdir", "mkdir", "mkdirat", "unlink", "unlinkat",
    "rmdir", "rename", "renameat", "renameat2", "fsync", "fdatasync", "ftruncate", "fallocate", "fchmod", "fchmodat",
    "chmod", "umask", "flock", "fcntl", "dup", "dup2", "dup3",
    // a pipe to itself: the sanitizers ask it whether memory can be read
    "pipe", "pipe2",
    // memory
    "mmap", "munmap", "mprotect", "mremap", "brk", "madvise", "msync", "mincore",
    // the process itself
    "futex", "set_robust_list", "get_robust_list", "rseq", "set_tid_address", "arch_prctl", "prctl", "prlimit64",
    "getrlimit", "setrlimit", "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "getrandom",
    "clock_gettime", "clock_getres", "gettimeofday", "time", "nanosleep", "clock_nanosleep", "getpid", "gettid",
    "getppid", "getuid", "geteuid", "getgid", "getegid", "getresuid", "getresgid", "getgroups", "getpgrp", "getpgid",
    "getsid", "uname", "sysinfo", "sched_getaffinity", "sched_yield", "getcpu", "exit", "exit_group",
    // the runner itself, or a wrapper script that execs it
    "execve"};

// Refused with EPERM, as a sandbox's refusal reads; the rest with ENOSYS,
// as a kernel without them would answer.
constexpr const char* kRefused[] = {"socket", "socketpair", "clone", "fork", "vfork", "kill", "tkill", "tgkill",
                                    "rt_sigqueueinfo", "rt_tgsigqueueinfo", "pidfd_open", "pidfd_send_signal",
                                    "pidfd_getfd", "ptrace", "process_vm_readv", "process_vm_writev"};

SyscallFilter Build() {
  SyscallFilter filter;
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(ENOSYS));
  if (!ctx) {
    filter.error = "seccomp_init failed";
    return filter;
  }
  seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
  int failed = 0;
  const auto add = [&](const char* name, uint32_t action) {
    const int nr = seccomp_syscall_resolve_name(name);
    if (nr != __NR_SCMP_ERROR && seccomp_rule_add(ctx, action, nr, 0) != 0) ++failed;
  };
  for (const char* name : kAllowed) add(name, SCMP_ACT_ALLOW);
  for (const char* name : kRefused) add(name, SCMP_ACT_ERRNO(EPERM));
  // isatty's question alone of all the device controls.
  const scmp_arg_cmp tcgets = {1, SCMP_CMP_EQ, TCGETS, 0};  // argument 1, the request
  if (seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, tcgets) != 0) ++failed;
  if (failed) {
    filter.error = std::to_string(failed) + " system-call rules could not be added";
    seccomp_release(ctx);
    return filter;
  }
  // The program as the kernel takes it, through a memory file: the library
  // of Debian 12 writes it out only to a descriptor.
  const int fd = memfd_create("zo-filter", MFD_CLOEXEC);
  if (fd < 0 || seccomp_export_bpf(ctx, fd) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    filter.error = std::string("cannot export the system-call filter: ") + std::strerror(errno);
  } else {
    sock_filter instruction;
    while (read(fd, &instruction, sizeof instruction) == static_cast<ssize_t>(sizeof instruction)) {
      filter.program.push_back(instruction);
    }
    if (filter.program.empty()) filter.error = "the system-call filter came out empty";
  }
  if (fd >= 0) close(fd);
  seccomp_release(ctx);
  return filter;
}

}  // namespace

const SyscallFilter& ReplayFilter() {
  static const SyscallFilter filter = Build();
  return filter;
}

bool InstallFilter(const SyscallFilter& filter) {
  if (filter.program.empty()) return false;
  sock_fprog program = {static_cast<unsigned short>(filter.program.size()),
                        const_cast<sock_filter*>(filter.program.data())};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace zo::scores
