#pragma once
// The server's side of the sandbox hosts (sandbox_host.h): each server
// thread keeps its own, started on first use and replaced when they die,
// stall or are cancelled.
#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "server/sandbox/sandbox.h"

namespace zo::scores {

// Runs `command` under `limits` in this thread's host for the sandbox
// (started or restarted as needed); nothing when no host could run it, and
// `why` says why. A host that does not answer in time is stopped, and the
// result is a fault.
std::optional<SandboxResult> RunInHost(const Sandbox& sandbox, const SandboxLimits& limits,
                                       const std::vector<std::string>& command, const std::string& workDir,
                                       const std::atomic<bool>* cancel, std::string& why);

// Stops this thread's hosts.
void StopSandboxHosts();

// The bubblewrap processes of this thread's hosts.
std::vector<pid_t> SandboxHostPids();

}  // namespace zo::scores
