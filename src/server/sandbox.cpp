#include "server/sandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zo::scores {

namespace {

// The process count of this program's user is not cheap to know; this
// process's own threads stand in for it, as the server runs under its own user.
long long OwnThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::atoll(line.c_str() + 8);
  }
  return 64;
}

#if defined(__x86_64__)
#define ZO_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define ZO_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

// No sockets at all for the replay, with or without bubblewrap: socket()
// fails with EPERM. A seccomp filter of a few instructions, written out here
// because it is this one rule; a network namespace would do the same at
// hundreds of milliseconds a replay, all of them serialised in the kernel.
bool ForbidSockets() {
#ifdef ZO_AUDIT_ARCH
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ZO_AUDIT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// The bwrap arguments: the system's program folders read-only, a private
// /tmp, a minimal /dev and /proc, the runner read-only and the work folder
// writable; the user, process, IPC, host name and control group namespaces
// unshared (the network is closed by the socket filter).
std::vector<std::string> BubblewrapArgs(const Sandbox& sandbox, const std::string& program,
                                        const std::string& workDir) {
  std::vector<std::string> args = {sandbox.bwrapPath, "--unshare-user", "--unshare-ipc", "--unshare-pid",
                                   "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent", "--new-session",
                                   "--clearenv", "--setenv", "PATH", "/usr/bin:/bin"};
  for (const char* dir : {"/usr", "/lib", "/lib64", "/lib32", "/libx32", "/bin", "/sbin"}) {
    struct stat st;
    if (lstat(dir, &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(dir, target, sizeof target - 1);
      if (n <= 0) continue;
      args.insert(args.end(), {"--symlink", std::string(target, static_cast<std::size_t>(n)), dir});
    } else if (S_ISDIR(st.st_mode)) {
      args.insert(args.end(), {"--ro-bind", dir, dir});
    }
  }
  if (access("/etc/ld.so.cache", R_OK) == 0) args.insert(args.end(), {"--ro-bind", "/etc/ld.so.cache", "/etc/ld.so.cache"});
  args.insert(args.end(), {"--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp"});
  // The runner's folder, read-only: a runner may be a wrapper of another beside it.
  const std::string folder = program.substr(0, program.rfind('/'));
  if (program.rfind("/usr/", 0) != 0 && !folder.empty()) args.insert(args.end(), {"--ro-bind", folder, folder});
  args.insert(args.end(), {"--bind", workDir, workDir, "--chdir", workDir, "--"});
  return args;
}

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

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

SandboxResult RunSandboxed(const Sandbox& sandbox, const std::vector<std::string>& command,
                           const std::string& workDir, const std::atomic<bool>* cancel) {
  SandboxResult result;
  std::vector<std::string> argv = command;
  if (sandbox.bubblewrap) {
    argv = BubblewrapArgs(sandbox, command[0], workDir);
    argv.insert(argv.end(), command.begin(), command.end());
  }
  auto pointers = Pointers(argv);
  std::string emptyEnv = "PATH=/usr/bin:/bin";
  char* envp[] = {emptyEnv.data(), nullptr};
  const SandboxLimits& l = sandbox.limits;
  const rlim_t processes = static_cast<rlim_t>(OwnThreads() + l.extraProcesses);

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
  const pid_t parent = getpid();
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: only calls that are safe after fork in a threaded program.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    close_range(3, ~0U, 0);  // sockets and files of the server stay out
    if (chdir(workDir.c_str()) != 0) _exit(127);
    SetLimit(RLIMIT_CPU, static_cast<rlim_t>(l.cpuSeconds), static_cast<rlim_t>(l.cpuSeconds + 1));
    if (l.addressSpaceBytes > 0) {
      SetLimit(RLIMIT_AS, static_cast<rlim_t>(l.addressSpaceBytes), static_cast<rlim_t>(l.addressSpaceBytes));
    }
    SetLimit(RLIMIT_FSIZE, static_cast<rlim_t>(l.fileSizeBytes), static_cast<rlim_t>(l.fileSizeBytes));
    SetLimit(RLIMIT_NPROC, processes, processes);
    SetLimit(RLIMIT_CORE, 0, 0);
    SetLimit(RLIMIT_NOFILE, 64, 64);
    if (!ForbidSockets()) _exit(126);
    execve(pointers[0], pointers.data(), envp);
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    result.error = std::string("fork: ") + std::strerror(errno);
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  result.started = true;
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
  // The pipes close when the runner ends; a child that closed them and lives
  // on is given until the deadline, then killed.
  while (true) {
    const pid_t done = wait4(pid, &status, result.wallTimeout || result.cancelled ? 0 : WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (done == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        result.wallTimeout = true;
        kill(-pid, SIGKILL);
      } else {
        usleep(2000);
      }
    }
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.maxRssKiB = usage.ru_maxrss;
  return result;
}

Sandbox PrepareSandbox(const SandboxLimits& limits, const std::vector<std::string>& probe, std::string& note) {
  Sandbox sandbox;
  sandbox.limits = limits;
  for (const char* path : {"/usr/bin/bwrap", "/bin/bwrap"}) {
    if (access(path, X_OK) == 0) {
      sandbox.bwrapPath = path;
      break;
    }
  }
  if (sandbox.bwrapPath.empty()) {
    note = "bubblewrap (bwrap) is not installed: replays run under resource limits alone";
    return sandbox;
  }
  char dir[] = "/tmp/zenthopulas-scores-probe-XXXXXX";
  if (!mkdtemp(dir)) {
    note = std::string("cannot make a temporary folder to try bubblewrap: ") + std::strerror(errno);
    return sandbox;
  }
  sandbox.bubblewrap = true;
  const SandboxResult tried = RunSandboxed(sandbox, probe, dir);
  rmdir(dir);
  if (tried.started && tried.exitStatus == 0) {
    note = "replays run in bubblewrap (" + sandbox.bwrapPath + ") under resource limits";
    return sandbox;
  }
  sandbox.bubblewrap = false;
  std::string why = tried.err.substr(0, tried.err.find('\n'));
  if (why.empty()) why = tried.error;
  note = "bubblewrap cannot run here (" + why + "): replays run under resource limits alone";
  return sandbox;
}

}  // namespace zo::scores
