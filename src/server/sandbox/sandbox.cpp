/*
 * Runs replay commands either through a sandbox host in bubblewrap or under resource limits with a
 * Landlock ruleset, and records whether the sandbox last worked. With bubblewrap chosen, each run
 * goes through the host; when the host cannot run, the run ends as a fault result instead of
 * falling back to something weaker. Readiness is one mutex-guarded object for the process.
 * SetReadiness writes it from PrepareSandbox, LimitsOnlySandbox and each bubblewrap run, and
 * SandboxReady reads it. PrepareSandbox always returns a bubblewrap sandbox and stores why it
 * failed, if it did.
 */
#include "server/sandbox/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "server/sandbox/sandbox_child.h"
#include "server/sandbox/sandbox_filter.h"
#include "server/sandbox/sandbox_host.h"
#include "server/sandbox/sandbox_link.h"

namespace zo::scores {

namespace {

// Whether the sandbox ran the last time it was tried, for SandboxReady.
struct Readiness {
  std::mutex mutex;
  // Stays false until the first SetReadiness, which is how SandboxReady tells "never tried" from
  // "ready".
  bool prepared = false;
  std::string why;  // empty: ready
};

// A function-local static is built once, on first use, even when threads race to it.
Readiness& State() {
  static Readiness state;
  return state;
}

void SetReadiness(const std::string& why) {
  Readiness& state = State();
  std::lock_guard lock(state.mutex);
  state.prepared = true;
  state.why = why;
}

// Why a probe failed: the first line of its error output, or the sandbox's word.
std::string Why(const SandboxResult& tried) {
  std::string why = tried.err.substr(0, tried.err.find('\n'));
  if (why.empty()) why = tried.error;
  if (why.empty()) why = "status " + std::to_string(tried.exitStatus) + ", signal " + std::to_string(tried.signal);
  return why;
}

// Tries `probe` through a sandbox host in a folder of its own under `dir`;
// empty when it works, else why not.
std::string TryHost(const Sandbox& sandbox, const std::vector<std::string>& probe, const std::string& dir) {
  const std::string work = dir + "/work";
  if (mkdir(work.c_str(), 0700) != 0) return std::string("mkdir: ") + std::strerror(errno);
  std::string why;
  // When no result comes back, RunInHost leaves its reason in `why`.
  const auto tried = RunInHost(sandbox, sandbox.limits, probe, work, nullptr, why);
  StopSandboxHosts();  // this one's folder goes now
  rmdir(work.c_str());
  if (!tried) return why;
  // A fault is reported before the exit status, since a faulted run's status tells nothing.
  if (!tried->fault.empty()) return tried->fault;
  return tried->started && tried->exitStatus == 0 ? std::string() : Why(*tried);
}

// Why bubblewrap itself does not run `probe`, as its own words say; empty
// when it does.
std::string TryBubblewrap(const Sandbox& sandbox, const std::vector<std::string>& probe, const std::string& dir) {
  ChildPlan plan;
  // Plain bwrap without the host, so a failure here blames bubblewrap itself and not the host
  // program.
  plan.argv = BubblewrapArgs(sandbox.bwrapPath, {FolderOf(probe[0])}, dir);
  plan.argv.insert(plan.argv.end(), probe.begin(), probe.end());
  plan.workDir = dir;
  plan.limits = sandbox.limits;
  plan.filtered = false;  // bwrap makes namespaces; the probe is the server's own
  const SandboxResult tried = RunLimited(plan, nullptr);
  return tried.started && tried.exitStatus == 0 ? std::string() : Why(tried);
}

}  // namespace

bool SandboxReady(std::string& why) {
  Readiness& state = State();
  std::lock_guard lock(state.mutex);
  // Before any preparation, callers get a fixed reason and false.
  why = !state.prepared ? "the sandbox has not been tried yet" : state.why;
  return state.prepared && state.why.empty();
}

SandboxResult RunLimitedOnly(const SandboxLimits& limits, const std::vector<std::string>& command,
                             const std::string& workDir) {
  // No cancel flag and no Landlock ruleset here, unlike the limits-only path of RunSandboxed.
  ChildPlan plan;
  plan.argv = command;
  plan.workDir = workDir;
  plan.limits = limits;
  return RunLimited(plan, nullptr);
}

SandboxResult RunSandboxed(const Sandbox& sandbox, const SandboxLimits& limits,
                           const std::vector<std::string>& command, const std::string& workDir,
                           const std::atomic<bool>* cancel) {
  if (!sandbox.bubblewrap) {
    ChildPlan plan;
    plan.argv = command;
    plan.workDir = workDir;
    plan.limits = limits;
    // Landlock where the kernel has it: no bubblewrap is not all files.
    plan.ruleset = MakeRuleset(workDir, FolderOf(command[0]));
    SandboxResult result = RunLimited(plan, cancel);
    if (plan.ruleset >= 0) close(plan.ruleset);
    return result;
  }
  std::string why;
  auto result = RunInHost(sandbox, limits, command, workDir, cancel, why);
  // Every bubblewrap run rewrites readiness: no result stores why, a started run clears it, and a
  // run that did not start stores its fault. A later success therefore clears an earlier failure.
  SetReadiness(!result ? why : result->started ? std::string() : result->fault);
  if (result) return *result;
  // The returned result has started false, with both error and fault set, so callers treat it as a
  // fault to retry.
  SandboxResult fault;
  fault.error = why;
  fault.fault = "the sandbox cannot run: " + why;
  return fault;
}

Sandbox LimitsOnlySandbox(const SandboxLimits& limits) {
  Sandbox sandbox;
  sandbox.limits = limits;
  const std::string& error = ReplayFilter().error;
  // Limits-only is ready unless the system-call filter failed to build.
  SetReadiness(error.empty() ? std::string() : "the system-call filter: " + error);
  return sandbox;
}

Sandbox PrepareSandbox(const SandboxLimits& limits, const std::vector<std::string>& probe, std::string& note,
                       const std::string& hostProgram) {
  Sandbox sandbox;
  sandbox.limits = limits;
  // bubblewrap is set even if every check below fails, so runs never fall back to weaker limits;
  // they end in a fault until the sandbox works.
  sandbox.bubblewrap = true;
  sandbox.hostProgram = hostProgram;
  for (const char* path : {"/usr/bin/bwrap", "/bin/bwrap"}) {
    if (access(path, X_OK) == 0) {
      sandbox.bwrapPath = path;
      break;
    }
  }
  std::string why;
  // Checks run in order (filter, bwrap found, host program, temporary folder, bubblewrap probe,
  // host probe), and the first failure becomes `why`.
  if (!ReplayFilter().error.empty()) {
    why = "the system-call filter: " + ReplayFilter().error;
  } else if (sandbox.bwrapPath.empty()) {
    why = "bubblewrap (bwrap) is not installed";
  } else if (hostProgram.empty()) {
    why = "the server's own program is not found for the sandbox host";
  } else {
    char dir[] = "/tmp/zenthopulas-scores-probe-XXXXXX";
    if (!mkdtemp(dir)) {
      why = std::string("cannot make a temporary folder to try the sandbox: ") + std::strerror(errno);
    } else {
      why = TryBubblewrap(sandbox, probe, dir);
      if (why.empty()) {
        // The host is tried only once plain bubblewrap has run the probe.
        why = TryHost(sandbox, probe, dir);
      } else {
        why = "bubblewrap cannot run here (" + why + ")";
      }
      // TryHost has already removed its "work" subfolder, so the folder is empty again here.
      rmdir(dir);
    }
  }
  SetReadiness(why);
  note = why.empty() ? "replays run in a sandbox host per worker, in bubblewrap (" + sandbox.bwrapPath +
                           "), under resource limits and a system-call filter"
                     : "the sandbox cannot run: " + why +
                           "; no replay runs until it can (--sandbox rlimits runs them under resource limits and "
                           "the system-call filter alone)";
  return sandbox;
}

}  // namespace zo::scores
