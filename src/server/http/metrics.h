#pragma once
// What one server process counts for GET /metrics (the Prometheus text
// format) and what GET /healthz answers: requests by route and status,
// verification times, database errors, and the queue as the database has it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "server/store/store_pool.h"

namespace zo::scores {

void CountRequest(std::string_view route, int status);
void CountVerification(double seconds);
void CountDatabaseError();

// The body of GET /metrics. `facts`: null when the database did not answer.
// `sandboxMode`: "bwrap-host", "rlimits", or "none" (no workers here).
std::string MetricsText(const QueueFacts* facts, const std::string& sandboxMode);

struct Health {
  bool ok = false;   // 200, else 503
  std::string line;  // "ok", or what is wrong, in one line
  // The error behind what is wrong, in one line: it may name the database's
  // host and user or the server's paths, so it is for --metrics-allow only.
  std::string detail;
};

// The database answers, the sandbox is ready (`sandboxProblem` empty), and
// how long the oldest queued run has waited against `queueWarnSeconds`
// (0: no warning): a long wait is said in the line but is no failure of
// this process.
Health CheckHealth(StorePool& pool, const std::string& sandboxProblem, long long queueWarnSeconds);

// The age of the oldest queued run past `warnSeconds`, said in the log at
// most once a minute, looked at every few seconds while it runs.
class QueueWatch {
 public:
  QueueWatch(StorePool& pool, long long warnSeconds);
  ~QueueWatch();
  QueueWatch(const QueueWatch&) = delete;
  QueueWatch& operator=(const QueueWatch&) = delete;

 private:
  void Watch();

  StorePool& pool_;
  long long warnSeconds_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zo::scores
