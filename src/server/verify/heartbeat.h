#pragma once
// Keeps the claims of the replays under way in this process: one thread
// renews each held claim every third of the lease, so a claim lapses only
// when its process is gone or cannot reach the database for a whole lease.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "server/store/store_pool.h"

namespace zo::scores {

class Heartbeat {
 public:
  Heartbeat(StorePool& pool, long long leaseMs);
  ~Heartbeat();
  Heartbeat(const Heartbeat&) = delete;
  Heartbeat& operator=(const Heartbeat&) = delete;

  void Hold(const Claim& claim);
  void Let(long long id);

 private:
  void Beat();

  StorePool& pool_;
  long long leaseMs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<long long, Claim> held_;  // by run id; the recording is not kept
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zo::scores
