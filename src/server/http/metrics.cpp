/*
 * Keeps one process-wide set of counters and renders them, with the database's queue facts, in the
 * Prometheus text format. Request and verification counts share one mutex, while database errors
 * use an atomic that is bumped without it. CheckHealth asks the database before the sandbox.
 * QueueWatch polls the same queue facts on a thread of its own and logs a long wait.
 */
#include "server/http/metrics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

#include "server/log.h"

namespace zo::scores {

namespace {

// Upper bounds of the verification time histogram, in seconds.
constexpr std::array<double, 10> kBuckets = {0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10, 60};

// Every field but databaseErrors is touched only with `mutex` held. databaseErrors is atomic, so
// counting an error never waits on a scrape.
struct Counts {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, long long> requests;  // by route and status
  std::array<long long, kBuckets.size()> buckets{};           // each bucket's own, summed on output
  long long verifications = 0;
  double verificationSeconds = 0;
  std::atomic<long long> databaseErrors{0};
};

// A function-local static, built on first use and shared by every caller.
Counts& ProcessCounts() {
  static Counts counts;
  return counts;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void CountRequest(std::string_view route, int status) {
  Counts& c = ProcessCounts();
  std::lock_guard lock(c.mutex);
  ++c.requests[{std::string(route), status}];
}

// Picks the first bucket whose bound is at or above `seconds`, so 0.07 s lands in the 0.1 bucket.
// Above 60 s no bucket is counted, only the total, which MetricsText prints as the +Inf bucket.
void CountVerification(double seconds) {
  Counts& c = ProcessCounts();
  std::lock_guard lock(c.mutex);
  std::size_t i = 0;
  while (i < kBuckets.size() && seconds > kBuckets[i]) ++i;
  if (i < kBuckets.size()) ++c.buckets[i];
  ++c.verifications;
  c.verificationSeconds += seconds;
}

void CountDatabaseError() { ++ProcessCounts().databaseErrors; }

std::string MetricsText(const QueueFacts* facts, const std::string& sandboxMode) {
  Counts& c = ProcessCounts();
  std::string out;
  if (facts) {
    Family(out, "zenthopulas_runs_total", "counter", "Runs on the table by their state, over every process.");
    out += "zenthopulas_runs_total{state=\"verified\"} " + std::to_string(facts->verified) + "\n";
    out += "zenthopulas_runs_total{state=\"rejected\"} " + std::to_string(facts->rejected) + "\n";
    Family(out, "zenthopulas_runs_held", "gauge", "Runs the server could not replay, held for the operator.");
    out += "zenthopulas_runs_held " + std::to_string(facts->held) + "\n";
    Family(out, "zenthopulas_queue_depth", "gauge", "Runs waiting for their verdict.");
    out += "zenthopulas_queue_depth " + std::to_string(facts->queued) + "\n";
    Family(out, "zenthopulas_queue_oldest_age_seconds", "gauge", "How long the oldest queued run has waited.");
    out += "zenthopulas_queue_oldest_age_seconds " + Number(static_cast<double>(facts->oldestQueuedAgeMs) / 1000) +
           "\n";
  }
  // 1 exactly when facts were given, so a missing queue family reads as no answer rather than an
  // empty queue.
  Family(out, "zenthopulas_database_up", "gauge", "Whether the database answered this scrape.");
  out += std::string("zenthopulas_database_up ") + (facts ? "1" : "0") + "\n";
  Family(out, "zenthopulas_sandbox_mode", "gauge", "How this process replays recordings.");
  out += "zenthopulas_sandbox_mode{mode=\"" + sandboxMode + "\"} 1\n";
  Family(out, "zenthopulas_database_errors_total", "counter", "Database calls of this process that failed.");
  out += "zenthopulas_database_errors_total " + std::to_string(c.databaseErrors.load()) + "\n";
  // Taken only here, because the lines above read just the arguments and the atomic.
  std::lock_guard lock(c.mutex);
  Family(out, "zenthopulas_verification_seconds", "histogram", "Wall time of one verification in this process.");
  long long cumulative = 0;
  // Bands are stored apart and summed here into the cumulative counts the format wants: with one
  // verification in each band, le="0.01" prints 1 and le="60" prints 10.
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    cumulative += c.buckets[i];
    out += "zenthopulas_verification_seconds_bucket{le=\"" + Number(kBuckets[i]) + "\"} " +
           std::to_string(cumulative) + "\n";
  }
  out += "zenthopulas_verification_seconds_bucket{le=\"+Inf\"} " + std::to_string(c.verifications) + "\n";
  out += "zenthopulas_verification_seconds_sum " + Number(c.verificationSeconds) + "\n";
  out += "zenthopulas_verification_seconds_count " + std::to_string(c.verifications) + "\n";
  Family(out, "zenthopulas_http_requests_total", "counter", "Requests this process answered, by route and status.");
  for (const auto& [key, count] : c.requests) {
    out += "zenthopulas_http_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) +
           "\"} " + std::to_string(count) + "\n";
  }
  return out;
}

// The first problem found ends the check, the database before the sandbox. A long queue wait only
// lengthens the line and never makes the process unhealthy.
Health CheckHealth(StorePool& pool, const std::string& sandboxProblem, long long queueWarnSeconds) {
  Health health;
  QueueFacts facts;
  try {
    facts = pool.With([](Store& s) { return s.Facts(); });
  } catch (const std::exception& e) {
    health.line = "the database does not answer";
    health.detail = e.what();
    // Flattened so that `detail` stays on one line.
    std::replace(health.detail.begin(), health.detail.end(), '\n', ' ');
    return health;
  }
  if (!sandboxProblem.empty()) {
    health.line = "the sandbox is not ready";
    health.detail = sandboxProblem;
    return health;
  }
  health.ok = true;
  health.line = "ok";
  // Truncated to whole seconds, so 90,500 ms is 90 s.
  const long long waited = facts.oldestQueuedAgeMs / 1000;
  if (queueWarnSeconds > 0 && waited > queueWarnSeconds) {
    health.line += "; the oldest queued run has waited " + std::to_string(waited) + " s, more than " +
                   std::to_string(queueWarnSeconds) + " s";
  }
  return health;
}

// thread_ is the last member, so every other field is set before Watch starts on the new thread.
QueueWatch::QueueWatch(StorePool& pool, long long warnSeconds)
    : pool_(pool), warnSeconds_(warnSeconds), thread_([this] { Watch(); }) {}

// stop_ is set under the mutex, so the waiting thread cannot miss it between checking the
// predicate and going to sleep.
QueueWatch::~QueueWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void QueueWatch::Watch() {
  if (warnSeconds_ <= 0) return;
  // The poll interval is half the threshold, held between 1 and 10 s: a 30 s threshold polls every
  // 10 s, and a 4 s threshold every 2 s.
  const auto every = std::chrono::seconds(std::clamp(warnSeconds_ / 2, 1LL, 10LL));
  std::chrono::steady_clock::time_point said{};
  bool saidOnce = false;
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, every, [&] { return stop_; })) {
    // Released for the database call so that the destructor can set stop_ meanwhile.
    lock.unlock();
    try {
      const QueueFacts facts = pool_.With([](Store& s) { return s.Facts(); });
      const auto now = std::chrono::steady_clock::now();
      // Logs only when the wait is over the threshold and either nothing has been logged yet or
      // the last line is at least a minute old.
      if (facts.oldestQueuedAgeMs / 1000 > warnSeconds_ && (!saidOnce || now - said >= std::chrono::minutes(1))) {
        Log("the oldest queued run has waited " + std::to_string(facts.oldestQueuedAgeMs / 1000) + " s, more than " +
            std::to_string(warnSeconds_) + " s: " + std::to_string(facts.queued) +
            " runs queued; add workers or look at them");
        said = now;
        saidOnce = true;
      }
    } catch (const std::exception&) {
      // The database away is said by whoever needed it.
    }
    lock.lock();
  }
}

}  // namespace zo::scores
