/*
 * Each worker thread loops: it claims the next run under a fresh token and a lease, has the
 * heartbeat renew that claim while it replays, then enters the verdict or gives the run back.
 * Database outages and replay errors only pause the loop, and the run returns to the queue when
 * its lease lapses.
 */
#include "server/worker.h"

#include <unistd.h>

#include <chrono>
#include <random>

#include "server/log.h"
#include "server/metrics.h"

namespace zo::scores {

namespace {

// A token made per claim from host name, process, worker index and a per-thread 64-bit random
// number, so tokens from different machines, processes and workers differ.
std::string NewToken(int index) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char host[64] = {};
  // The buffer is zeroed and one byte is held back, so the name stays terminated even if it is
  // cut.
  gethostname(host, sizeof host - 1);
  return std::string(host) + "/" + std::to_string(getpid()) + "/" + std::to_string(index) + "/" +
         std::to_string(random());
}

void Pause(WorkSignal& signal, int ms) {
  std::unique_lock lock(signal.mutex);
  // Returns when ms pass or, once stop is set, on a wake-up; a notification while stop is false
  // keeps it waiting.
  signal.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return signal.stop.load(); });
}

std::string Describe(const Claim& claim, const Verdict& verdict) {
  std::string line = "run " + std::to_string(claim.id) + ": ";
  if (!verdict.verified) return line + "rejected: " + verdict.reason;
  line += "verified: score " + std::to_string(verdict.score) + ", wave " + std::to_string(verdict.wave) + ", board " +
          verdict.board;
  // Example: a claim of 1200 replayed to 1150 gives "score 1150 ... (the player claimed 1200; the
  // replay's score stands)"; with no claimed score, or a match, nothing is added.
  if (claim.claimedScore && *claim.claimedScore != verdict.score) {
    line += " (the player claimed " + std::to_string(*claim.claimedScore) + "; the replay's score stands)";
  }
  return line;
}

// Enters the verdict, waiting out a database that is away while the claim lasts.
void Enter(StorePool& pool, const Claim& claim, const Verdict& verdict, const WorkerSettings& settings,
           WorkSignal& signal) {
  // One lease from here: past it the claim may have lapsed, so the loop gives up and leaves the
  // run to the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.leaseMs);
  while (true) {
    try {
      const FinishOutcome outcome = pool.With([&](Store& s) { return s.Finish(claim, verdict); });
      if (outcome.result == FinishResult::ClaimLost) {
        Log("run " + std::to_string(claim.id) + ": its claim lapsed before the verdict; another worker has it");
      } else if (outcome.result == FinishResult::DuplicateGame) {
        Log("run " + std::to_string(claim.id) + ": rejected: duplicate of run " + std::to_string(outcome.duplicateOf));
      } else {
        Log(Describe(claim, verdict));
      }
      return;
    } catch (const std::exception& e) {
      if (std::chrono::steady_clock::now() >= deadline || signal.stop) {
        Log("run " + std::to_string(claim.id) + ": verdict not entered (" + e.what() + "); the run goes back to the queue");
        return;
      }
      Pause(signal, 1000);
    }
  }
}

// Holds a claim in the heartbeat for as long as it is in scope.
struct HeldClaim {
  Heartbeat& heartbeat;
  long long id;
  // Runs on every way out of the loop body, continue included, so the heartbeat stops renewing a
  // claim the worker has left.
  ~HeldClaim() { heartbeat.Let(id); }
};

}  // namespace

void WakeWorkers(WorkSignal& signal) { signal.wake.notify_all(); }

void RunWorker(StorePool& pool, const Verifier& verifier, const WorkerSettings& settings, WorkSignal& signal,
               Heartbeat& heartbeat, int index) {
  // Set while claims fail, so an outage is logged once when it starts and once when it ends.
  bool away = false;
  while (!signal.stop) {
    std::optional<Claim> claim;
    try {
      claim = pool.With([&](Store& s) { return s.ClaimNext(NewToken(index), settings.leaseMs); });
      if (away) Log("worker " + std::to_string(index) + ": the database is back");
      away = false;
    } catch (const std::exception& e) {
      if (!away) Log("worker " + std::to_string(index) + ": cannot claim runs: " + e.what());
      away = true;
      Pause(signal, 1000);
      continue;
    }
    if (!claim) {
      Pause(signal, settings.idlePollMs);
      continue;
    }
    heartbeat.Hold(*claim);
    const HeldClaim held{heartbeat, claim->id};
    std::optional<Verdict> verdict;
    std::string detail;
    // With maxAttempts 3, a claim whose attempts is 4 is rejected with no replay.
    if (claim->attempts > settings.maxAttempts) {
      verdict = Verdict();
      verdict->reason = "too long: the replay did not finish in " + std::to_string(settings.maxAttempts) + " tries";
    } else {
      try {
        const auto started = std::chrono::steady_clock::now();
        verdict = VerifyRecording(verifier, claim->recording, detail, &signal.stop);
        if (verdict) {
          CountVerification(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
      } catch (const std::exception& e) {
        Log("run " + std::to_string(claim->id) + ": cannot replay now: " + e.what());
        Pause(signal, 1000);
        continue;  // the claim lapses and the run is tried again
      }
    }
    if (!detail.empty()) Log("run " + std::to_string(claim->id) + ": " + detail);
    // No verdict: the run is released at once; if that fails too, the lease running out returns
    // it.
    if (!verdict) {
      try {
        pool.With([&](Store& s) { s.Release(*claim); });
      } catch (const std::exception&) {
        // The claim lapses by itself.
      }
      continue;
    }
    Enter(pool, *claim, *verdict, settings, signal);
  }
}

}  // namespace zo::scores
