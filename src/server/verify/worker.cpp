/*
 * Each worker loops: claim the next run under a fresh token, keep the claim alive in the
 * heartbeat, replay it with VerifyRecording and enter the verdict. A fault puts the run back with
 * a doubling wait, or holds it for the operator once the tries run out; a replay cancelled by the
 * stop releases the run without counting a try. The shared WorkSignal's stop ends the loop after
 * the current run, and its cancel cuts a replay short and ends the retries of a verdict's entry.
 */
#include "server/verify/worker.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <random>
#include <sstream>

#include "server/http/metrics.h"
#include "server/log.h"

namespace zo::scores {

namespace {

// Host, process, worker index and a 64-bit random number, so tokens differ across machines,
// processes, threads and successive claims; the engine is per thread, so no two threads share it.
std::string NewToken(int index) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char host[64] = {};
  // The zeroed last byte stays a terminator even when the name is cut.
  gethostname(host, sizeof host - 1);
  return std::string(host) + "/" + std::to_string(getpid()) + "/" + std::to_string(index) + "/" +
         std::to_string(random());
}

void Pause(WorkSignal& signal, int ms) {
  std::unique_lock lock(signal.mutex);
  // Ends early only once stop is set, even if it was set before the wait.
  signal.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return signal.stop.load(); });
}

std::string RunName(const Claim& claim) { return "run " + std::to_string(claim.id) + ": "; }

std::string Describe(const Claim& claim, const Verdict& verdict) {
  std::string line = RunName(claim);
  if (!verdict.verified) return line + "rejected: " + verdict.reason;
  line += "verified: score " + std::to_string(verdict.score) + ", wave " + std::to_string(verdict.wave) + ", board " +
          verdict.board;
  // The claim is mentioned only when the player gave one and it differs.
  if (claim.claimedScore && *claim.claimedScore != verdict.score) {
    line += " (the player claimed " + std::to_string(*claim.claimedScore) + "; the replay's score stands)";
  }
  return line;
}

// Enters the verdict, waiting out a database that is away while the claim lasts.
void Enter(StorePool& pool, const Claim& claim, const Verdict& verdict, const WorkerSettings& settings,
           WorkSignal& signal) {
  // Retries stop at one lease length from here, after which the claim may have lapsed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.leaseMs);
  const std::string during = signal.stop ? " (finished before the stop)" : "";
  while (true) {
    try {
      const FinishOutcome outcome = pool.With([&](Store& s) { return s.Finish(claim, verdict); });
      if (outcome.result == FinishResult::ClaimLost) {
        Log(RunName(claim) + "its claim lapsed before the verdict; another worker has it");
      } else if (outcome.result == FinishResult::DuplicateGame) {
        Log(RunName(claim) + "rejected: " + CopyReason(outcome.duplicateOf) + during);
      } else {
        Log(Describe(claim, verdict) + during);
      }
      return;
    } catch (const std::exception& e) {
      // Retried once a second until then or until cancel; nothing is put back here.
      if (std::chrono::steady_clock::now() >= deadline || signal.cancel) {
        Log(RunName(claim) + "verdict not entered (" + e.what() + "); the run goes back to the queue");
        return;
      }
      Pause(signal, 1000);
    }
  }
}

// A fault of the machine or the server met this run: it waits and is tried
// again, or is held for the operator.
void PutBack(StorePool& pool, const Claim& claim, const WorkerSettings& settings, const std::string& why) {
  const int fault = claim.faults + 1;
  // faults counts earlier faults: with faultTries 3, a claim with 2 faults makes fault 3 and is
  // held.
  const bool hold = fault >= settings.faultTries;
  const long long waitMs = FaultWaitMs(settings, fault);
  try {
    pool.With([&](Store& s) { s.PutBack(claim, waitMs, hold); });
  } catch (const std::exception& e) {
    // When the store cannot take it back, the lease simply runs out.
    Log(RunName(claim) + "cannot put it back (" + e.what() + "); its claim lapses by itself");
    return;
  }
  const std::string count = " (fault " + std::to_string(fault) + " of " + std::to_string(settings.faultTries) + ")";
  if (hold) {
    Log(RunName(claim) + "held for the operator: " + why + count +
        "; zenthopulas-scores requeue puts it back in the queue");
  } else {
    Log(RunName(claim) + "not judged: " + why + count + "; tried again in " + std::to_string(waitMs / 1000) + " s");
  }
}

// Holds a claim in the heartbeat for as long as it is in scope.
struct HeldClaim {
  Heartbeat& heartbeat;
  long long id;
  ~HeldClaim() { heartbeat.Let(id); }
};

}  // namespace

void WakeWorkers(WorkSignal& signal) { signal.wake.notify_all(); }

long long FaultWaitMs(const WorkerSettings& settings, int fault) {
  long long wait = settings.faultWaitMs;
  // For example, with faultWaitMs 30000 and a cap of 600000, fault 3 doubles twice: 30000, 60000,
  // 120000; fault 1 waits the base, and a result past the cap is cut to it.
  for (int i = 1; i < fault && wait < settings.faultWaitCapMs; ++i) wait *= 2;
  return wait < settings.faultWaitCapMs ? wait : settings.faultWaitCapMs;
}

std::string WithoutPaths(const std::string& reason) {
  std::istringstream words(reason);
  std::string out, word;
  while (words >> word) {
    const auto slash = word.find('/');
    // A slash at a word's start or after a non-alphanumeric character marks a path: "/tmp/x" and
    // "(/srv" do, "and/or" does not. Whitespace comes out as single spaces, and a path's trailing
    // colon is kept.
    const bool path = slash != std::string::npos && (slash == 0 || !std::isalnum(static_cast<unsigned char>(word[slash - 1])));
    if (!out.empty()) out += ' ';
    out += path ? std::string("(a server path)") + (word.back() == ':' ? ":" : "") : word;
  }
  return out;
}

std::string Printable(std::string reason) {
  for (char& c : reason) {
    // Bytes of 0x80 and up fall outside the range whether char is signed or not, so they become
    // '?' too.
    if (c < ' ' || c > '~') c = '?';
  }
  return reason;
}

void RunWorker(StorePool& pool, const Verifier& verifier, const WorkerSettings& settings, WorkSignal& signal,
               Heartbeat& heartbeat, int index) {
  // Logs once when the database goes away and once when it returns.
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
    // Held from the start, so the lease is kept even while the run is put back.
    heartbeat.Hold(*claim);
    const HeldClaim held{heartbeat, claim->id};
    if (claim->lapsed) {
      Log(RunName(*claim) + "its last claim lapsed: the server replaying it stopped (fault " +
          std::to_string(claim->faults) + " of " + std::to_string(settings.faultTries) + ")");
    }
    // With fault = faults + 1 reaching faultTries, PutBack holds the run without a replay.
    if (claim->faults >= settings.faultTries) {
      PutBack(pool, *claim, settings, "its replays kept being cut off");
      continue;
    }
    std::optional<Verdict> verdict;
    std::string detail;
    try {
      const auto started = std::chrono::steady_clock::now();
      verdict = VerifyRecording(verifier, claim->recording, detail, &signal.cancel);
      if (verdict) {
        // Only replays that gave a verdict, rejections included, are counted; cancelled ones are
        // not.
        CountVerification(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      }
    } catch (const std::exception& e) {
      // Any exception, not only ReplayFault, is treated as a fault and puts the run back.
      PutBack(pool, *claim, settings, e.what());
      continue;
    }
    if (!detail.empty()) Log(RunName(*claim) + detail);
    // An empty verdict means the stop cancelled the replay.
    if (!verdict) {
      try {
        pool.With([&](Store& s) { s.Release(*claim); });
        Log(RunName(*claim) + "put back in the queue by the stop, not counted as a try");
      } catch (const std::exception& e) {
        Log(RunName(*claim) + "left for its claim to lapse by the stop (" + e.what() + ")");
      }
      continue;
    }
    // Paths go first, then unprintable bytes, before the reason is stored.
    verdict->reason = Printable(WithoutPaths(verdict->reason));
    Enter(pool, *claim, *verdict, settings, signal);
  }
}

}  // namespace zo::scores
