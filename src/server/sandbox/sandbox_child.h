#pragma once
// The sandbox's child processes: made with hard limits and, for a replay,
// the system-call allow-list (sandbox_filter.h), run to their end with their
// output kept up to a cap. Used by the server for a sandbox host or a
// replay, and by the host for each replay.
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "server/sandbox/sandbox.h"

namespace zo::scores {

// What a child sets up between fork and exec.
struct ChildPlan {
  std::vector<std::string> argv;  // absolute program path first
  std::string workDir;            // its working folder
  SandboxLimits limits;
  bool filtered = true;     // under the replay's system-call filter: one process, no sockets
  int in = -1;              // its standard input; -1: /dev/null
  int out = -1, err = -1;   // its standard output and error; -1: /dev/null
  int ruleset = -1;         // a Landlock ruleset it enforces on itself, or -1
};

// Forks the child of `plan` in its own process group; its pid, or -1 (errno set).
pid_t ForkLimited(const ChildPlan& plan);

// Runs `plan` (its in, out and err ignored) to its end, its wall time or a set
// `cancel`, and kills its process group then. A child killed by a SIGKILL not
// of its limits, or stopped so that its wall time ran out on less than half
// its processor time, is a fault of the machine (`fault`), not its own end.
SandboxResult RunLimited(ChildPlan plan, const std::atomic<bool>* cancel);

// The bwrap command up to and including "--": new user, process, network,
// IPC and host-name namespaces; the system's program folders and `readOnly`
// read-only, a private /tmp, a minimal /dev and /proc, `writable` writable
// and the working folder.
std::vector<std::string> BubblewrapArgs(const std::string& bwrap, const std::vector<std::string>& readOnly,
                                        const std::string& writable);

// The folders bwrap binds from the system, read-only; and its files.
const std::vector<std::string>& SystemFolders();

std::string FolderOf(const std::string& path);

}  // namespace zo::scores
