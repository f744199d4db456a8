#pragma once
// Runs the replay in a child process with hard limits: resource limits
// always, and bubblewrap (no network, the file system read-only but for the
// replay's own temporary folder) where it can run.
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
  int extraProcesses = 64;          // over the server user's own, for the sandbox's few
};

struct SandboxResult {
  bool started = false;   // false: the child could not be made or run (error says why)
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
  bool bubblewrap = false;  // use bwrap, found and tried at start
  std::string bwrapPath;
  // With bwrap: the server program whose `sandbox-host` keeps one sandbox
  // per thread for all its replays (sandbox_host.h), found working at start;
  // empty: a bwrap for each replay.
  std::string hostProgram;
  SandboxLimits limits;
};

// Finds bwrap and tries it with `probe` (a program and its arguments that
// must exit 0 inside the sandbox), then through `hostProgram`'s sandbox host
// when one is named. `note` says what was decided, for the log.
Sandbox PrepareSandbox(const SandboxLimits& limits, const std::vector<std::string>& probe, std::string& note,
                       const std::string& hostProgram = {});

// Runs `command` (absolute program path first) in the sandbox; `workDir` is
// the one writable folder, also its working folder.
// A set `cancel` kills the child and ends the run (cancelled).
SandboxResult RunSandboxed(const Sandbox& sandbox, const std::vector<std::string>& command,
                           const std::string& workDir, const std::atomic<bool>* cancel = nullptr);

}  // namespace zo::scores
