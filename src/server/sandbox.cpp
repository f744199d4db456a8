/*
 * Runs a command in a child process, using a lasting sandbox host when one was found working,
 * otherwise a new bubblewrap for each command, otherwise resource limits alone. PrepareSandbox
 * makes that choice once at start by running a probe, first through plain bubblewrap and then
 * through the host, and reports the choice in `note`. RunSandboxed then follows the Sandbox it was
 * given.
 */
#include "server/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/sandbox_child.h"
#include "server/sandbox_host.h"

namespace zo::scores {

SandboxResult RunSandboxed(const Sandbox& sandbox, const std::vector<std::string>& command,
                           const std::string& workDir, const std::atomic<bool>* cancel) {
  if (sandbox.bubblewrap && !sandbox.hostProgram.empty()) {
    // When the host gives no result, the same command falls back to a bubblewrap of its own.
    if (auto result = RunInHost(sandbox, command, workDir, cancel)) return *result;
  }
  ChildPlan plan;
  plan.argv = command;
  if (sandbox.bubblewrap) {
    // The runner's folder, read-only: a runner may be a wrapper of another beside it.
    plan.argv = BubblewrapArgs(sandbox.bwrapPath, {FolderOf(command[0])}, workDir);
    plan.argv.insert(plan.argv.end(), command.begin(), command.end());
  }
  plan.workDir = workDir;
  plan.limits = sandbox.limits;
  plan.processes = SandboxProcesses(sandbox.limits);
  return RunLimited(plan, cancel);
}

namespace {

// Why a probe failed: the first line of its error output, or the sandbox's word.
std::string Why(const SandboxResult& tried) {
  // The first line of the child's error output wins, then the sandbox's own error, then the exit
  // status and signal.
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
  const auto tried = RunInHost(sandbox, probe, work, nullptr);
  // The hosts are stopped before rmdir, so the host no longer holds the folder when it is removed.
  StopSandboxHosts();  // this one's folder goes now
  rmdir(work.c_str());
  if (!tried) return "the sandbox host does not start";
  return tried->started && tried->exitStatus == 0 ? std::string() : Why(*tried);
}

}  // namespace

Sandbox PrepareSandbox(const SandboxLimits& limits, const std::vector<std::string>& probe, std::string& note,
                       const std::string& hostProgram) {
  Sandbox sandbox;
  sandbox.limits = limits;
  // Only these two fixed paths are searched, and the first executable one is used.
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
  // mkdtemp replaces the XXXXXX in place, so `dir` then holds the real folder name.
  if (!mkdtemp(dir)) {
    note = std::string("cannot make a temporary folder to try bubblewrap: ") + std::strerror(errno);
    return sandbox;
  }
  // Set before the probe so that RunSandboxed uses bwrap. hostProgram is still empty, so this
  // probe tests plain bubblewrap and not the host.
  sandbox.bubblewrap = true;
  const SandboxResult tried = RunSandboxed(sandbox, probe, dir);
  if (tried.started && tried.exitStatus == 0) {
    note = "replays run in bubblewrap (" + sandbox.bwrapPath + ") under resource limits";
    if (!hostProgram.empty()) {
      sandbox.hostProgram = hostProgram;
      const std::string why = TryHost(sandbox, probe, dir);
      if (why.empty()) {
        note += ", one sandbox host per worker";
      } else {
        // Clearing it makes later runs use a bubblewrap for each replay.
        sandbox.hostProgram.clear();
        note += ", a bubblewrap for each replay (the sandbox host does not run: " + why + ")";
      }
    }
    rmdir(dir);
    return sandbox;
  }
  rmdir(dir);
  // Probe failed: later runs use resource limits alone.
  sandbox.bubblewrap = false;
  note = "bubblewrap cannot run here (" + Why(tried) + "): replays run under resource limits alone";
  return sandbox;
}

}  // namespace zo::scores
