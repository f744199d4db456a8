/*
 * Sets up the verifying side of a process: the database URL and pool, the blocked stop signals,
 * and through Start a runner for each display variant, the sandbox, a pruning thread and one
 * thread per worker. All these threads share one WorkSignal: Stop sets its stop flag, waits up to
 * the grace for the working_ count to reach zero, sets cancel if it has not, and joins every
 * thread. The workers use verifier_, settings_ and heartbeat_ by reference, so heartbeat_ is reset
 * only after the join.
 */
#include "server/verify/verification.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "server/log.h"
#include "server/sandbox/sandbox_link.h"
#include "server/sandbox/temp_folders.h"
#include "server/store/data_folder.h"

namespace zo::scores {

namespace {

// Reads the Linux /proc link to this process's executable; an empty string when it cannot be read.
std::string OwnProgram() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// With no known own path, runners are looked for in the current folder ".".
std::string OwnFolder() {
  const std::string self = OwnProgram();
  return self.empty() ? std::string(".") : std::filesystem::path(self).parent_path().string();
}

// An empty path never counts; otherwise access with X_OK decides whether the file may be run.
bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The runner for a display variant: as given, or found next to this program.
std::string FindRunner(const std::string& given, int variant) {
  // A given path is not checked here but made absolute, so it names the same file whatever folder
  // the runner is later started in; the version probe in PrepareVerifier finds an unusable one.
  if (!given.empty()) return std::filesystem::absolute(given).string();
  const std::string folder = OwnFolder();
  const std::string named = folder + (variant == 1 ? "/zenthopulas-sim-fixed" : "/zenthopulas-sim-scaled");
  if (Executable(named)) return named;
  // Only the variant equal to ZO_FIXED_SCALE_DISPLAY falls back to the plain runner name.
  if (variant == ZO_FIXED_SCALE_DISPLAY && Executable(folder + "/zenthopulas-sim")) return folder + "/zenthopulas-sim";
  return {};
}

// Finds both runners, settles the sandbox on the first and asks each its version.
bool PrepareVerifier(const ServeOptions& o, Verifier& verifier) {
  SandboxLimits limits;
  // replaySeconds bounds both processor and wall time for these limits.
  limits.cpuSeconds = o.replaySeconds;
  limits.wallSeconds = o.replaySeconds;
#ifdef ZO_SANITIZED_RUNNER
  limits.addressSpaceBytes = 0;  // the sanitizers' shadow memory needs a vast address space
#endif
  // Indexed by fixedScaleDisplay, as Verifier::runners is: [0] scaled, [1] fixed.
  std::string paths[2] = {FindRunner(o.runnerScaled, 0), FindRunner(o.runnerFixed, 1)};
  // The sandbox is probed with the fixed runner when there is one, else the scaled; startup fails
  // here only when neither was found.
  const std::string& probe = paths[1].empty() ? paths[0] : paths[1];
  if (probe.empty()) {
    std::fprintf(stderr, "zenthopulas-scores: no runner found: build zenthopulas-sim or name it with --runner-fixed "
                         "or --runner-scaled\n");
    return false;
  }
  // Any value other than "rlimits" takes the PrepareSandbox path.
  if (o.sandbox == "rlimits") {
    verifier.sandbox = LimitsOnlySandbox(limits);
    Log("replays run under resource limits and the system-call filter alone, no bubblewrap (--sandbox rlimits)");
  } else {
    std::string note;
    verifier.sandbox = PrepareSandbox(limits, {probe, "--version"}, note, OwnProgram());
    Log(note);
  }
  // A variant without a usable runner is skipped, not fatal; its recordings are later rejected as
  // an unknown version.
  for (int variant = 0; variant < 2; ++variant) {
    if (paths[variant].empty()) {
      Log(std::string("no runner for fixedScaleDisplay ") + std::to_string(variant) +
          ": such recordings are rejected as of an unknown version");
      continue;
    }
    std::string dir;
    // Each probe gets its own temporary folder, removed right after it; failing to make one stops
    // the startup.
    try {
      dir = MakeTempFolder(verifier.tempRoot);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zenthopulas-scores: %s\n", e.what());
      return false;
    }
    // The operator's own runner, asked nothing a player sent: not in the
    // sandbox, which may not run yet.
    const SandboxResult asked = RunLimitedOnly(limits, {paths[variant], "--version"}, dir);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    // RunnerVersion keeps the last space-separated word of the first line, so a line with no space
    // gives an empty version, which counts as not running.
    const std::string version = RunnerVersion(asked.out);
    if (asked.exitStatus != 0 || version.empty()) {
      // Only the first line of the runner's standard error is logged, followed by any error the
      // launch reported.
      Log("the runner " + paths[variant] + " does not run: " + asked.err.substr(0, asked.err.find('\n')) + asked.error);
      continue;
    }
    verifier.runners[variant] = {paths[variant], version};
    Log("fixedScaleDisplay " + std::to_string(variant) + " recordings of version " + version + " replay with " +
        paths[variant]);
  }
  StopSandboxHosts();  // the workers start their own
  // True when at least one variant has a runner.
  return !verifier.runners[0].path.empty() || !verifier.runners[1].path.empty();
}

// Every hour (and at start), rejected runs' recordings older than `days`
// are removed, until the process stops.
void PruneRejectedRuns(StorePool& pool, int days, WorkSignal& signal) {
  // Cast before multiplying so the product is a long long: 7 days gives 7 * 24 * 3600 * 1000 =
  // 604800000 ms.
  const long long ageMs = static_cast<long long>(days) * 24 * 3600 * 1000;
  while (!signal.stop) {
    try {
      // A failing store is only logged; the next try comes an hour later.
      const long long pruned = pool.With([&](Store& s) { return s.PruneRejected(ageMs); });
      if (pruned > 0) {
        Log("removed the recordings of " + std::to_string(pruned) + " runs rejected more than " +
            std::to_string(days) + " days ago");
      }
    } catch (const std::exception& e) {
      Log(std::string("cannot prune rejected runs now: ") + e.what());
    }
    std::unique_lock lock(signal.mutex);
    // The predicate is checked before waiting too, so a stop set before this point ends the loop
    // at once instead of after an hour.
    signal.wake.wait_for(lock, std::chrono::hours(1), [&] { return signal.stop.load(); });
  }
}

}  // namespace

std::optional<std::string> DatabaseUrl(const ServeOptions& o) {
  if (!o.db.empty()) return o.db;
  std::string error;
  const auto folder = DataFolder(error);
  if (!folder) {
    std::fprintf(stderr, "zenthopulas-scores: %s\n", error.c_str());
    return std::nullopt;
  }
  return "sqlite:" + *folder + "/scores.sqlite";
}

int PoolLimit(const ServeOptions& o, int forRequests) {
  // For example, 4 workers and 8 for requests give 4 + 1 + 8 = 13 connections; a positive
  // --db-connections replaces the sum.
  return o.dbConnections > 0 ? o.dbConnections : o.workers + 1 + forRequests;
}

std::unique_ptr<StorePool> OpenPool(const std::string& url, int limit) {
  auto pool = std::make_unique<StorePool>(url, limit);
  try {
    // Migrations run once, through one pooled connection; on failure the pool is dropped and null
    // returned.
    pool->With([](Store& store) { store.Migrate(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zenthopulas-scores: cannot use the database: %s\n", e.what());
    return nullptr;
  }
  return pool;
}

sigset_t BlockStopSignals() {
  // A write to a closed pipe or socket then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file at its size limit is a write error, not the end
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Threads inherit the mask, so this must run before any other thread is made.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  return stopSignals;
}

bool Verification::Start(const ServeOptions& o, StorePool& pool, WorkSignal& work) {
  work_ = &work;
  verifier_.presentCap = o.presentCap;
  const char* tmp = std::getenv("TMPDIR");
  // --temp wins; TMPDIR is used only when it is an absolute path; "/tmp" is the last resort.
  verifier_.tempRoot = !o.temp.empty() ? o.temp : (tmp && tmp[0] == '/') ? tmp : "/tmp";
  graceSeconds_ = o.stopGraceSeconds;
  // Started before the return for zero workers, so every process prunes; the thread reads *work_,
  // so `work` must outlive this object.
  threads_.emplace_back([this, &pool, days = o.keepRejectedDays] { PruneRejectedRuns(pool, days, *work_); });
  if (o.workers == 0) return true;
  std::string error;
  if (!CheckTempRoot(verifier_.tempRoot, error)) {
    std::fprintf(stderr, "zenthopulas-scores: --temp: %s\n", error.c_str());
    return false;
  }
  if (const int cleared = ClearDeadTempFolders(verifier_.tempRoot)) {
    Log("cleared " + std::to_string(cleared) + " temporary folders of servers that stopped in " + verifier_.tempRoot);
  }
  if (!PrepareVerifier(o, verifier_)) return false;
  settings_.leaseMs = o.leaseSeconds * 1000;
  settings_.faultTries = o.faultTries;
  settings_.faultWaitMs = o.faultWaitSeconds * 1000;
  heartbeat_ = std::make_unique<Heartbeat>(pool, settings_.leaseMs);
  // Set before the workers start, so SandboxMode and SandboxProblem describe them even while they
  // start.
  started_ = true;
  for (int i = 0; i < o.workers; ++i) {
    // Counted before the thread exists, so Stop never sees zero while a worker is still starting.
    ++working_;
    threads_.emplace_back([this, &pool, i] {
      RunWorker(pool, verifier_, settings_, *work_, *heartbeat_, i);
      // Decremented under the mutex so Stop's predicated wait cannot miss the last worker's
      // notify.
      std::lock_guard lock(work_->mutex);
      --working_;
      work_->wake.notify_all();
    });
  }
  return true;
}

std::string Verification::SandboxMode() const {
  // "none" both when there are no workers and when Start failed before the workers.
  if (!started_) return "none";
  return verifier_.sandbox.bubblewrap ? "bwrap-host" : "rlimits";
}

std::string Verification::SandboxProblem() const {
  if (!started_) return {};
  if (verifier_.runners[0].path.empty() && verifier_.runners[1].path.empty()) return "no runner";
  std::string why;
  return SandboxReady(why) ? std::string() : why;
}

void Verification::Stop() {
  // Nothing to stop when Start never ran.
  if (!work_) return;
  {
    // No more claims; replays under way get the grace to finish, then are
    // cancelled and their runs given back.
    std::unique_lock lock(work_->mutex);
    work_->stop = true;
    work_->wake.notify_all();
    // After the grace, cancel makes a running VerifyRecording return empty, and its worker
    // releases the claim.
    if (!work_->wake.wait_for(lock, std::chrono::seconds(graceSeconds_), [&] { return working_.load() == 0; })) {
      work_->cancel = true;
    }
  }
  // Joins the pruner too, which the stop has woken.
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  heartbeat_.reset();
}

}  // namespace zo::scores
