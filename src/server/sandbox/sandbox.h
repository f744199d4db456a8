#pragma once
// Runs the replay in a child process with hard limits: resource limits and
// a system-call allow-list always (sandbox_filter.h), and, unless the
// operator chose less, a sandbox host in bubblewrap (sandbox_host.h): no
// network, no other process, no file but the system's programs and the
// replay's own temporary folder. When that sandbox cannot run, no replay runs.
#include <atomic>
#include <string>
#include <vector>

namespace zo::scores {

struct SandboxLimits {
  int cpuSeconds = 60;
  int wallSeconds = 90;
  long long addressSpaceBytes = 1LL << 30;  // 0: no limit
  long long fileSizeBytes = 16LL << 20;
  long long outputBytes = 1 << 20;  // of each of standard output and error kept; the rest is read and dropped
};

struct SandboxResult {
  // Non-empty: a fault of the machine or the server, not of the command (the
  // sandbox did not start, its host froze or died, the child was killed from
  // outside or starved of the processor); says why, for the log. What the
  // command did then tells nothing: try it again later.
  std::string fault;
  bool started = false;   // false: the child could not be made or run (error says why; fault is set)
  int exitStatus = -1;    // when it exited
  int signal = 0;         // when a signal ended it
  bool wallTimeout = false;
  bool cancelled = false;
  std::string out;
  std::string err;
  std::string error;
  double cpuSeconds = 0;  // the child's user + system time
  long long maxRssKiB = 0;
};

struct Sandbox {
  // false: resource limits and the system-call filter alone, as the operator
  // chose (`--sandbox rlimits`); true: the sandbox host in bubblewrap, and
  // nothing less.
  bool bubblewrap = false;
  std::string bwrapPath;    // empty: bwrap is not installed
  // The server program whose `sandbox-host` keeps one sandbox per thread
  // for all its replays (sandbox_host.h).
  std::string hostProgram;
  SandboxLimits limits;     // the most a replay may have; each may be given less
};

// The sandbox host in bubblewrap with `hostProgram`, tried with `probe` (a
// program and its arguments that must exit 0 inside it). When it does not
// run, the sandbox is kept all the same: its replays end in a fault until it
// does, and SandboxReady says why. `note` says what was found, for the log.
Sandbox PrepareSandbox(const SandboxLimits& limits, const std::vector<std::string>& probe, std::string& note,
                       const std::string& hostProgram);

// Resource limits and the system-call filter alone, which the operator
// asked for by name.
Sandbox LimitsOnlySandbox(const SandboxLimits& limits);

// Whether replays can run now as the server's sandbox asks; if not, `why`
// gets one line. Before PrepareSandbox or LimitsOnlySandbox: not ready.
bool SandboxReady(std::string& why);

// Runs `command` (absolute program path first) in the sandbox under
// `limits` (at most the sandbox's own); `workDir` is the one writable
// folder, also its working folder. A set `cancel` kills the child and ends
// the run (cancelled).
SandboxResult RunSandboxed(const Sandbox& sandbox, const SandboxLimits& limits,
                           const std::vector<std::string>& command, const std::string& workDir,
                           const std::atomic<bool>* cancel = nullptr);
inline SandboxResult RunSandboxed(const Sandbox& sandbox, const std::vector<std::string>& command,
                                  const std::string& workDir, const std::atomic<bool>* cancel = nullptr) {
  return RunSandboxed(sandbox, sandbox.limits, command, workDir, cancel);
}

// Runs `command` under resource limits and the system-call filter, outside
// any bubblewrap: for the server's own questions to a runner it was given,
// such as its version, which read nothing a player sent.
SandboxResult RunLimitedOnly(const SandboxLimits& limits, const std::vector<std::string>& command,
                             const std::string& workDir);

}  // namespace zo::scores
