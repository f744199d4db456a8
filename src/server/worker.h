#pragma once
// The verification workers: each claims the oldest queued run, replays it
// and enters the verdict, for as long as the server runs.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "server/store_pool.h"
#include "server/verify.h"

namespace zo::scores {

struct WorkerSettings {
  long long leaseMs = 300000;  // a claim not finished by then goes back to the queue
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
void RunWorker(StorePool& pool, const Verifier& verifier, const WorkerSettings& settings, WorkSignal& signal,
               int index);

}  // namespace zo::scores
