#include "server/sandbox/sandbox_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "server/sandbox/sandbox_filter.h"

namespace zo::scores {

namespace {

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit limit = {soft, hard};
  setrlimit(resource, &limit);
}

// Reads what is there from `fd` into `out` up to `max` bytes, dropping the
// rest; false at the end of the stream.
bool Drain(int fd, std::string& out, long long max) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  const auto room = max - static_cast<long long>(out.size());
  if (room > 0) out.append(buffer, static_cast<std::size_t>(n < room ? n : room));
  return true;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

const std::vector<std::string>& SystemFolders() {
  static const std::vector<std::string> folders = {"/usr", "/lib", "/lib64", "/lib32", "/libx32", "/bin", "/sbin"};
  return folders;
}

// The network namespace costs bwrap a few hundred milliseconds, paid once
// per sandbox host; within it there is only a loopback no one listens on.
std::vector<std::string> BubblewrapArgs(const std::string& bwrap, const std::vector<std::string>& readOnly,
                                        const std::string& writable) {
  std::vector<std::string> args = {bwrap, "--unshare-user", "--unshare-ipc", "--unshare-pid",
                                   "--unshare-net", "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent", "--new-session",
                                   "--clearenv", "--setenv", "PATH", "/usr/bin:/bin"};
  for (const std::string& dir : SystemFolders()) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(dir.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      args.insert(args.end(), {"--symlink", std::string(target, static_cast<std::size_t>(n)), dir});
    } else if (S_ISDIR(st.st_mode)) {
      args.insert(args.end(), {"--ro-bind", dir, dir});
    }
  }
  if (access("/etc/ld.so.cache", R_OK) == 0) args.insert(args.end(), {"--ro-bind", "/etc/ld.so.cache", "/etc/ld.so.cache"});
  args.insert(args.end(), {"--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp"});
  for (const std::string& folder : readOnly) {
    if (folder.rfind("/usr/", 0) != 0 && folder != "/") args.insert(args.end(), {"--ro-bind", folder, folder});
  }
  args.insert(args.end(), {"--bind", writable, writable, "--chdir", writable, "--"});
  return args;
}

pid_t ForkLimited(const ChildPlan& plan) {
  // All made before fork: the child of a threaded program may not allocate.
  std::vector<char*> argv;
  for (const std::string& a : plan.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  char path[] = "PATH=/usr/bin:/bin";
#ifdef ZO_SANITIZED_RUNNER
  // The leak check at exit would trace the runner from a thread of its own,
  // which the filter forbids.
  char sanitizer[] = "ASAN_OPTIONS=detect_leaks=0";
  char* envp[] = {path, sanitizer, nullptr};
#else
  char* envp[] = {path, nullptr};
#endif
  const SandboxLimits& l = plan.limits;
  const SyscallFilter& filter = ReplayFilter();
  if (plan.filtered && filter.program.empty()) {
    errno = ENOSYS;
    return -1;
  }
  const pid_t parent = getpid();
  // vfork, as posix_spawn does: the child borrows this process's memory and
  // only makes system calls until it execs or exits, where a fork's copy of
  // the page tables would cost milliseconds a replay.
  const pid_t pid = vfork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int devNull = open("/dev/null", O_RDWR);
  dup2(plan.in >= 0 ? plan.in : devNull, 0);
  dup2(plan.out >= 0 ? plan.out : devNull, 1);
  dup2(plan.err >= 0 ? plan.err : devNull, 2);
  if (chdir(plan.workDir.c_str()) != 0) _exit(127);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);  // before Landlock, which asks for it
  SetLimit(RLIMIT_CPU, static_cast<rlim_t>(l.cpuSeconds), static_cast<rlim_t>(l.cpuSeconds + 1));
  if (l.addressSpaceBytes > 0) {
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(l.addressSpaceBytes), static_cast<rlim_t>(l.addressSpaceBytes));
  }
  SetLimit(RLIMIT_FSIZE, static_cast<rlim_t>(l.fileSizeBytes), static_cast<rlim_t>(l.fileSizeBytes));
  SetLimit(RLIMIT_CORE, 0, 0);
  SetLimit(RLIMIT_NOFILE, 64, 64);
  if (plan.ruleset >= 0 && syscall(SYS_landlock_restrict_self, plan.ruleset, 0) != 0) _exit(126);
  close_range(3, ~0U, 0);  // sockets and files of the server stay out
  // Last: the filter lets through little more than the exec.
  if (plan.filtered && !InstallFilter(filter)) _exit(126);
  execve(argv[0], argv.data(), envp);
  _exit(127);
}

SandboxResult RunLimited(ChildPlan plan, const std::atomic<bool>* cancel) {
  SandboxResult result;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  plan.in = -1;
  plan.out = outPipe[1];
  plan.err = errPipe[1];
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ForkLimited(plan);
  const int forkError = errno;
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    result.error = forkError == ENOSYS && plan.filtered ? "the system-call filter: " + ReplayFilter().error
                                                        : std::string("fork: ") + std::strerror(forkError);
    result.fault = "cannot start the replay: " + result.error;
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  result.started = true;
  const SandboxLimits& l = plan.limits;
  const auto deadline = started + std::chrono::seconds(l.wallSeconds);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.wallTimeout = true;
      break;
    }
    if (cancel && cancel->load()) {
      result.cancelled = true;
      break;
    }
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left.count() < 200 ? left.count() : 200));
    if (ready < 0 && errno != EINTR) break;
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) outOpen = Drain(outPipe[0], result.out, l.outputBytes);
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) errOpen = Drain(errPipe[0], result.err, l.outputBytes);
  }
  if (result.wallTimeout || result.cancelled) kill(-pid, SIGKILL);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  struct rusage usage {};
  // The pipes close when the child ends; a child that closed them and lives
  // on is given until the deadline, then killed. Its pidfd tells its end at
  // once, where there is one.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  while (true) {
    const pid_t done = wait4(pid, &status, result.wallTimeout || result.cancelled ? 0 : WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (done == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.wallTimeout = true;
        kill(-pid, SIGKILL);
      } else if (pidfd >= 0) {
        pollfd end = {pidfd, POLLIN, 0};
        poll(&end, 1, static_cast<int>(left.count()));
      } else {
        usleep(2000);
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.maxRssKiB = usage.ru_maxrss;
  if (result.signal == SIGKILL && !result.wallTimeout && !result.cancelled && result.cpuSeconds < l.cpuSeconds) {
    result.fault = "the replay was killed from outside (by the kernel for want of memory?)";
  } else if (result.wallTimeout && !result.cancelled && result.cpuSeconds < 0.5 * l.wallSeconds) {
    result.fault = "the replay had " + std::to_string(static_cast<int>(result.cpuSeconds)) +
                   " s of processor time in its " + std::to_string(l.wallSeconds) +
                   " s: the machine is too busy, or the replay was stopped";
  }
  return result;
}

}  // namespace zo::scores
