#pragma once
// The verifying side of a process, shared by `serve` and `work`: the
// runners found and the sandbox settled, the worker threads, and the
// heartbeat that keeps their claims while replays run.
#include <signal.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/scores_options.h"
#include "server/store/store_pool.h"
#include "server/verify/heartbeat.h"
#include "server/verify/verify.h"
#include "server/verify/worker.h"

namespace zo::scores {

// The database the options name: --db, or the data folder's SQLite file.
// Empty optional (said on standard error) when there is no data folder.
std::optional<std::string> DatabaseUrl(const ServeOptions& options);

// Connections one process may open: --db-connections, or one a worker,
// one for the heartbeat and `forRequests` for the HTTP side.
int PoolLimit(const ServeOptions& options, int forRequests);

// Opens the pool and applies the migrations; empty (said on standard error) when it cannot.
std::unique_ptr<StorePool> OpenPool(const std::string& url, int limit);

// Signals that end the process, blocked in this thread and every thread made after.
sigset_t BlockStopSignals();

class Verification {
 public:
  Verification() = default;
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;
  ~Verification() { Stop(); }

  // Finds the runners and starts `options.workers` workers (none when 0);
  // false, said on standard error, when no runner can be used.
  bool Start(const ServeOptions& options, StorePool& pool, WorkSignal& work);
  // Wakes the workers, lets each finish its replay within the stop's grace
  // or give its run back, and joins them.
  void Stop();
  // How replays run here: "bwrap-host", "rlimits", or "none" without workers.
  std::string SandboxMode() const;
  // Empty when the workers can replay; else why not, in a few words.
  std::string SandboxProblem() const;

 private:
  WorkSignal* work_ = nullptr;
  int graceSeconds_ = 0;
  std::atomic<int> working_{0};  // workers not yet ended
  bool started_ = false;
  Verifier verifier_;
  WorkerSettings settings_;
  std::unique_ptr<Heartbeat> heartbeat_;
  std::vector<std::thread> threads_;
};

}  // namespace zo::scores
