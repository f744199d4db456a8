#pragma once
// The sandbox's child processes: made with hard limits and no sockets, run
// to their end with their output kept up to a cap. Used by the server for a
// replay or a sandbox host, and by the host for each replay.
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "server/sandbox.h"

namespace zo::scores {

// What a child sets up between fork and exec.
struct ChildPlan {
  std::vector<std::string> argv;  // absolute program path first
  std::string workDir;            // its working folder
  SandboxLimits limits;
  long long processes = 0;  // RLIMIT_NPROC
  int in = -1;              // its standard input; -1: /dev/null
  int out = -1, err = -1;   // its standard output and error; -1: /dev/null
  int ruleset = -1;         // a Landlock ruleset it enforces on itself, or -1
};

// Forks the child of `plan` in its own process group; its pid, or -1 (errno set).
pid_t ForkLimited(const ChildPlan& plan);

// Runs `plan` (its in, out and err ignored) to its end, its wall time or a set
// `cancel`, and kills its process group then.
SandboxResult RunLimited(ChildPlan plan, const std::atomic<bool>* cancel);

// The processes a sandbox's child may have: over this program's own threads,
// which stand in for its user's processes (the server runs under its own user).
long long SandboxProcesses(const SandboxLimits& limits);

// The bwrap command up to and including "--": the system's program folders
// and `readOnly` read-only, a private /tmp, a minimal /dev and /proc,
// `writable` writable and the working folder.
std::vector<std::string> BubblewrapArgs(const std::string& bwrap, const std::vector<std::string>& readOnly,
                                        const std::string& writable);

// The folders bwrap binds from the system, read-only; and its files.
const std::vector<std::string>& SystemFolders();

std::string FolderOf(const std::string& path);

}  // namespace zo::scores
