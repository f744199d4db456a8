/*
 * Keeps claims alive while their replays run. Hold and Let add and remove claims in a map guarded
 * by one mutex. A thread started by the constructor renews each held claim through the pool every
 * third of the lease, until the destructor stops it and joins it.
 */
#include "server/verify/heartbeat.h"

#include <chrono>
#include <vector>

#include "server/log.h"

namespace zo::scores {

// thread_ is declared last, so every other member is initialised before Beat starts.
Heartbeat::Heartbeat(StorePool& pool, long long leaseMs) : pool_(pool), leaseMs_(leaseMs), thread_([this] { Beat(); }) {}

Heartbeat::~Heartbeat() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Heartbeat::Hold(const Claim& claim) {
  Claim kept = claim;
  kept.recording.clear();
  std::lock_guard lock(mutex_);
  held_[claim.id] = std::move(kept);
}

void Heartbeat::Let(long long id) {
  std::lock_guard lock(mutex_);
  held_.erase(id);
}

void Heartbeat::Beat() {
  // A lease of 30000 ms renews every 10000 ms; a lease under 3 ms still waits 1 ms.
  const auto every = std::chrono::milliseconds(leaseMs_ / 3 > 0 ? leaseMs_ / 3 : 1);
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, every, [&] { return stop_; })) {
    std::vector<Claim> claims;
    for (const auto& [id, claim] : held_) claims.push_back(claim);
    // Renewals run unlocked on a copy, so Hold and Let never wait on the database.
    lock.unlock();
    std::vector<Claim> lost;
    for (const Claim& claim : claims) {
      try {
        // A false renewal drops the claim below. A thrown one is only logged, so that claim is
        // tried again on the next beat.
        if (!pool_.With([&](Store& s) { return s.Renew(claim, leaseMs_); })) lost.push_back(claim);
      } catch (const std::exception& e) {
        Log("run " + std::to_string(claim.id) + ": cannot renew its claim: " + e.what());
      }
    }
    lock.lock();
    for (const Claim& claim : lost) {
      const auto at = held_.find(claim.id);
      if (at == held_.end() || at->second.token != claim.token) continue;  // let go meanwhile
      Log("run " + std::to_string(claim.id) + ": its claim lapsed during the replay; another worker has it");
      held_.erase(at);
    }
  }
}

}  // namespace zo::scores
