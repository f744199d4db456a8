// The score server spread over processes: `work` verifies what a server
// without workers takes, a killed worker's run is verified once by another,
// the heartbeat keeps a claim while its replay runs, and the database pool
// keeps to its bound.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerScale = Backend;

// How many lines of `log` say "run ID: verified".
int VerifiedLines(const std::string& log, long long id) {
  // The search restarts one character past each match, so every copy of the phrase is counted.
  const std::string said = "run " + std::to_string(id) + ": verified";
  int count = 0;
  for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++count;
  return count;
}

// Polls `sql` until `done` holds for its value (bounded); the last value.
template <typename Done>
long long WaitForValue(const std::string& db, const std::string& sql, Done done) {
  // The wait ends after 60 s, checking every 50 ms. The last value is returned even if done never
  // held, so the caller's assertion shows it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  long long value = QueryNumber(db, sql);
  while (!done(value) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    value = QueryNumber(db, sql);
  }
  return value;
}

TEST_P(ServerScale, WorkVerifiesWhatAServerWithoutWorkersTakes) {
  // The web server takes runs with no workers, so only the separate work process can verify them.
  ServerProcess web = Start({"--workers", "0"});
  ServerProcess worker = StartWork({db_, {"--workers", "2"}, {}});
  std::vector<long long> ids;
  // The three shifts give three different games, so no run is a copy of another.
  for (int shift : {0, 4, 9}) ids.push_back(Submit(web, DistinctGame(shift)));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_GT(ids[i], 0);
    const auto run = web.WaitFinal(ids[i]);
    EXPECT_EQ(run["state"], "verified") << run.dump() << ReadText(worker.log);
    // Exactly one "verified" line per run shows that the two workers never verified the same run
    // twice.
    EXPECT_EQ(VerifiedLines(ReadText(worker.log), ids[i]), 1);
  }
  EXPECT_NE(ReadText(web.log).find(", 0 workers"), std::string::npos) << ReadText(web.log);
}

TEST_P(ServerScale, AWorkKilledMidReplayLosesNoRunAndItIsVerifiedOnce) {
  const std::vector<std::string> slow = SlowRunnerOptions(folder_);
  ServerProcess web = Start({"--workers", "0"});
  // A 2-second lease means a claim ends soon unless it is renewed.
  ServerProcess stuck = StartWork({db_, {slow[0], slow[1], "--workers", "1", "--lease", "2"}, {}});
  const long long id = Submit(web, WholeGameRecording());
  ASSERT_GT(id, 0);
  // Claimed, and the claim renewed while the replay runs.
  const std::string until = "SELECT claimed_until_ms FROM runs WHERE id = " + std::to_string(id);
  // A claimed_until_ms above zero shows the run has been claimed.
  const long long first = WaitForValue(db_, until, [](long long v) { return v > 0; });
  ASSERT_GT(first, 0) << ReadText(stuck.log);
  // A later, larger claimed_until_ms shows the heartbeat renewing the claim while the slow replay
  // runs.
  EXPECT_GT(WaitForValue(db_, until, [&](long long v) { return v > first; }), first) << "the heartbeat renews";
  // SIGKILL lets the stuck worker neither put the run back nor finish it. The run waits for its
  // lease to end and is then claimed by the new worker.
  stuck.Kill(SIGKILL);
  ServerProcess worker = StartWork({db_, {"--workers", "1", "--lease", "2"}, {}});
  const auto run = web.WaitFinal(id);
  EXPECT_EQ(run["state"], "verified") << run.dump() << ReadText(worker.log);
  // Between the two logs the run is verified exactly once.
  EXPECT_EQ(VerifiedLines(ReadText(stuck.log), id) + VerifiedLines(ReadText(worker.log), id), 1);
}

TEST_P(ServerScale, TheDatabasePoolKeepsToItsBound) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "PostgreSQL counts its connections";
  ServerProcess server = Start({"--workers", "2", "--db-connections", "3"});
  const std::string open =
      "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'zenthopulas-scores'"
      " AND datname = current_database()";
  std::atomic<int> answered{0}, refused{0}, other{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  // Twelve clients send 15 requests each, 180 in all. Every fifth request (i = 0, 5, 10) is a
  // submission.
  for (int c = 0; c < 12; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < 15; ++i) {
        // Recording numbers 1 + c*16 + i step by 16 per client, and i never exceeds 14, so no two
        // clients send the same game.
        const Reply r = i % 5 == 0 ? server.Post("/api/runs?initials=P", WholeGameRecording(1 + c * 16 + i))
                                   : server.Get("/api/top?limit=100");
        (r.status == 200 || r.status == 202 ? answered : r.status == 503 ? refused : other)++;
      }
    });
  }
  long long most = 0;
  // The watcher counts only connections named zenthopulas-scores and keeps the highest count seen.
  std::thread watch([&] {
    while (!done) most = std::max(most, QueryNumber(db_, open));
  });
  for (std::thread& t : clients) t.join();
  done = true;
  watch.join();
  EXPECT_LE(most, 3);
  EXPECT_GT(most, 0);
  EXPECT_EQ(other, 0);
  // More than 90 of the 180 requests must succeed. Refusals with 503 are allowed, and any other
  // status fails the test.
  EXPECT_GT(answered, 12 * 15 / 2) << refused << " answered 503";
}

TEST_P(ServerScale, HealthAndMetricsSayWhatTheServerSees) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the same with either database";
  // With queue-warn 1 and nobody verifying, the queued run soon counts as waiting too long.
  ServerProcess server = Start({"--workers", "0", "--queue-warn", "1"});
  EXPECT_EQ(server.Get("/healthz").body, "ok\n");
  ASSERT_GT(Submit(server, WholeGameRecording()), 0);
  const Reply metrics = server.Get("/metrics");
  EXPECT_EQ(metrics.status, 200);
  // The queue depth is 1 after one accepted submission, and that 202 reply is counted once.
  EXPECT_NE(metrics.body.find("zenthopulas_queue_depth 1\n"), std::string::npos) << metrics.body;
  EXPECT_NE(metrics.body.find("zenthopulas_http_requests_total{route=\"/api/runs\",status=\"202\"} 1"),
            std::string::npos) << metrics.body;
  // Nobody verifies here: the queue's wait is said in /healthz and in the log.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Reply health = server.Get("/healthz");
  while ((health.body.find("waited") == std::string::npos ||
          ReadText(server.log).find("oldest queued run has waited") == std::string::npos) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    health = server.Get("/healthz");
  }
  EXPECT_EQ(health.status, 200);
  EXPECT_NE(health.body.find("the oldest queued run has waited"), std::string::npos) << health.body;
  EXPECT_NE(ReadText(server.log).find("oldest queued run has waited"), std::string::npos);
  ServerProcess closed = Start({"--workers", "0", "--metrics-allow", "10.0.0.0/8"});
  EXPECT_EQ(closed.Get("/metrics").status, 403);
}

ZO_BACKENDS(ServerScale);

}  // namespace
}  // namespace zo::test
