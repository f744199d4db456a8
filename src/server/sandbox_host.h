#pragma once
// The sandbox host: one bubblewrap sandbox kept per server thread, which runs
// each command in a fresh child with the sandbox's hard limits, confined by
// Landlock to its own work folder, and kills whatever the child left behind
// before it answers. It saves starting bubblewrap (namespaces, mounts) for
// every replay.
#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "server/sandbox.h"

namespace zo::scores {

// The host's own main, `zenthopulas-scores sandbox-host` inside bubblewrap:
// one request a line on standard input, one answer each on standard output.
int RunSandboxHost();

// Runs `command` under `limits` in this thread's host for the sandbox
// (started or restarted as needed); nothing when no host could run it, and
// `why` says why. A host that does not answer in time is stopped, and the
// result is a fault.
std::optional<SandboxResult> RunInHost(const Sandbox& sandbox, const SandboxLimits& limits,
                                       const std::vector<std::string>& command, const std::string& workDir,
                                       const std::atomic<bool>* cancel, std::string& why);

// A Landlock ruleset for a child: it reads and runs the system's programs
// and `programFolder`'s, writes /dev's few files, and does anything at all
// in `workDir` only. -1 when the kernel cannot confine it so.
int MakeRuleset(const std::string& workDir, const std::string& programFolder);

// Stops this thread's hosts.
void StopSandboxHosts();

// The bubblewrap processes of this thread's hosts.
std::vector<pid_t> SandboxHostPids();

// The request and answer lines. A request: the limits, the work folder and
// the command, each field percent-escaped, separated by spaces. An answer: a
// line of the result's figures and the lengths of the output and error that
// follow it.
std::string EncodeRequest(const SandboxLimits& limits, const std::string& workDir,
                          const std::vector<std::string>& command);
bool DecodeRequest(const std::string& line, SandboxLimits& limits, std::string& workDir,
                   std::vector<std::string>& command);
std::string EncodeAnswer(const SandboxResult& result);
// Reads a whole answer from the front of `text`; false while it is not all there.
bool DecodeAnswer(const std::string& text, SandboxResult& result);

}  // namespace zo::scores
