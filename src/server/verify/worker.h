#pragma once
// The verification workers: each claims a queued run, replays it and enters
// the verdict, for as long as the server runs. Only a replay that fails by
// itself rejects a run; a fault of the machine or the server puts the run
// back in the queue, to wait longer after each such try and, after
// `faultTries`, to be held for the operator.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "server/store/store_pool.h"
#include "server/verify/heartbeat.h"
#include "server/verify/verify.h"

namespace zo::scores {

struct WorkerSettings {
  long long leaseMs = 30000;       // a claim not renewed by then goes back to the queue
  int faultTries = 8;              // faults of the server on one run before it is held
  long long faultWaitMs = 10000;   // the wait after a first fault; it doubles with each
  long long faultWaitCapMs = 600000;
  int idlePollMs = 500;            // how often an idle worker looks at the queue
};

// Shared by the workers and the routes that wake them.
struct WorkSignal {
  std::atomic<bool> stop{false};    // claim no more runs
  std::atomic<bool> cancel{false};  // and end the replays under way, giving their runs back
  std::mutex mutex;
  std::condition_variable wake;
};

void WakeWorkers(WorkSignal& signal);

// The wait before the next try of a run after its `fault`th fault (1, 2, ...).
long long FaultWaitMs(const WorkerSettings& settings, int fault);

// A reason as players may see it: any word that looks like a path on the
// server is left out.
std::string WithoutPaths(const std::string& reason);

// A reason may quote the recording, whose bytes may be anything: it is kept
// to printable ASCII ('?' for any other byte), so that every database takes
// it and every answer and log line shows it as it is.
std::string Printable(std::string reason);

// Runs until `signal.stop`, finishing the replay under way unless
// `signal.cancel` comes first; a cancelled replay's run goes back to the
// queue, not counted as a try. `heartbeat` renews the claim while its replay runs.
void RunWorker(StorePool& pool, const Verifier& verifier, const WorkerSettings& settings, WorkSignal& signal,
               Heartbeat& heartbeat, int index);

}  // namespace zo::scores
