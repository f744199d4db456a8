#pragma once
// The verification workers: each claims the oldest queued run, replays it
// and enters the verdict, for as long as the server runs.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "server/heartbeat.h"
#include "server/store_pool.h"
#include "server/verify.h"

namespace zo::scores {

struct WorkerSettings {
  long long leaseMs = 30000;  // a claim not renewed by then goes back to the queue
  int maxAttempts = 3;         // claims of one run before it is rejected
  int idlePollMs = 500;        // how often an idle worker looks at the queue
};

// Shared by the workers and the routes that wake them.
struct WorkSignal {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
};

void WakeWorkers(WorkSignal& signal);

// Runs until `signal.stop`; a replay under way then is given back to the queue.
// `heartbeat` renews the claim while its replay runs.
void RunWorker(StorePool& pool, const Verifier& verifier, const WorkerSettings& settings, WorkSignal& signal,
               Heartbeat& heartbeat, int index);

}  // namespace zo::scores
