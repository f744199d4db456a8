// The score server under faults and hostile input: nothing accepted is lost
// when a worker or the server is killed, the database goes away or its disk
// fills, and hostile recordings are refused within the limits.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerFaults = Backend;

// A server using the slow runner is killed with SIGKILL once its replay child has started. A
// second server with the same 2 s lease must pick the run up after the lease lapses and verify it
// with the replay's score.
TEST_P(ServerFaults, AWorkerKilledMidReplayLeavesTheRunForAnother) {
  const std::vector<std::string> slow = SlowRunnerOptions(folder_);
  ServerProcess first = Start({slow[0], slow[1], "--lease", "2", "--workers", "1"});
  const long long id = Submit(first, WholeGameRecording());
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitForChild(first.pid)) << "the replay started";
  first.Kill(SIGKILL);
  // The second server gets no slow-runner options, so it replays normally.
  ServerProcess second = Start({"--lease", "2", "--workers", "1"});
  const auto run = second.WaitFinal(id);
  EXPECT_EQ(run["state"], "verified") << run.dump() << ReadText(second.log);
  EXPECT_EQ(run["score"], RunnerKeptGame(WholeGameRecording())["score"]);
}

TEST_P(ServerFaults, TheServerKilledWhileRunsArriveLosesNoAcceptedRun) {
  // Short leases: the killed server's claims lapse soon after it dies.
  auto server = std::make_unique<ServerProcess>(Start({"--workers", "1", "--lease", "2"}));
  std::vector<long long> accepted;  // read once the sender is done
  std::atomic<std::size_t> count{0};
  std::atomic<bool> killed{false};
  std::thread sender([&] {
    // The sender stops after 40 submissions or once killed is set. Refused submissions return 0
    // and are not kept.
    for (int i = 0; i < 40 && !killed; ++i) {
      const long long id = Submit(*server, WholeGameRecording(i * 3));
      if (id > 0) accepted.push_back(id);
      // count is the atomic copy the main thread polls; accepted itself is read only after join.
      count = accepted.size();
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits for six accepted runs, for at most 60 s, then kills the server while submissions are
  // still arriving.
  while (count < 6 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(server->pid, SIGKILL);
  killed = true;
  sender.join();
  server->Kill(SIGKILL);
  ASSERT_GE(accepted.size(), 6u);
  server = std::make_unique<ServerProcess>(Start({"--workers", "2", "--lease", "2"}));
  for (const long long id : accepted) {
    const auto run = server->WaitFinal(id);
    EXPECT_TRUE(run["state"] == "verified" || run["state"] == "rejected") << id << ": " << run.dump();
  }
  EXPECT_EQ(server->Get("/api/runs/" + std::to_string(accepted.back() + 2)).status, 404);
}

TEST_P(ServerFaults, HostileRecordingsAreRefusedWithinTheLimits) {
  // With --replay-seconds 30, every hostile recording must end rejected with a non-empty reason.
  // The table must still answer, and the server's peak resident memory must stay under 256 MiB.
  ServerProcess server = Start({"--replay-seconds", "30"});
  std::vector<std::string> hostile;
  std::string noise;
  unsigned state = 12345;
  // A fixed-seed linear congruential generator gives the same 200000 bytes on every run. Each byte
  // is bits 16 to 23 of the state.
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>(state >> 16);
  }
  hostile.push_back(noise);
  hostile.push_back(RecordingHeader() + "1 tap space\n432001 end\n");  // more than two hours
  hostile.push_back(RecordingHeader() + "432000 end\n");               // two hours on the title screen
  hostile.push_back(RecordingHeader() + "1 tap space\n2000 end\n");    // a game that does not end in it
  std::string flood = RecordingHeader();
  // Events alternate down and up on every present from 1 to 59999, and the recording ends at
  // 60000.
  for (int p = 1; p < 60000; ++p) flood += std::to_string(p) + (p % 2 ? " down left\n" : " up left\n");
  hostile.push_back(flood + "60000 end\n");                        // an event every present
  // A line of 100000 spaces, and on the next line a settings file of 3000 bytes.
  hostile.push_back(RecordingHeader() + std::string(100000, ' ') + "\n9 end\n");
  hostile.push_back(RecordingHeader() + "zo.cfg bytes " + std::string(3000, 'x') + "\n9 end\n");
  std::vector<long long> ids;
  for (const std::string& recording : hostile) {
    ids.push_back(Submit(server, recording));
    ASSERT_GT(ids.back(), 0);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto run = server.WaitFinal(ids[i]);
    EXPECT_EQ(run["state"], "rejected") << i << ": " << run.dump();
    EXPECT_FALSE(run["reason"].get<std::string>().empty());
  }
  EXPECT_EQ(server.Get("/api/top").status, 200);
  const long long rss = server.PeakRssKiB();
  std::printf("peak RSS of the server after hostile recordings: %lld KiB\n", rss);
  // 256 * 1024 KiB is 256 MiB.
  EXPECT_LT(rss, 256 * 1024);
}

// PostgreSQL is stopped for 10 s under steady load. Requests get 503, and the health check says
// only that the database does not answer. After the restart, every run accepted with 202 ends
// verified or rejected.
TEST_P(ServerFaults, TheDatabaseAwayMeans503AndNothingAcceptedIsLost) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "only PostgreSQL runs apart from the server";
  // A claim whose answer was lost with the database lapses in 5 s.
  // The test's own address is outside --metrics-allow, as a visitor's is.
  ServerProcess server = Start({"--workers", "2", "--lease", "5", "--metrics-allow", "10.0.0.0/8"});
  std::vector<long long> accepted;
  std::atomic<bool> done{false};
  std::atomic<int> unavailable{0};
  std::thread load([&] {
    for (int i = 0; i < 400 && !done; ++i) {
      const Reply r = server.Post("/api/runs?initials=PG", WholeGameRecording(i * 5));
      // Only 202 replies count as accepted, and their ids are read after the thread is joined.
      if (r.status == 202) accepted.push_back(r.json["id"].get<long long>());
      if (r.status == 503) ++unavailable;
      if (server.Get("/api/top").status == 503) ++unavailable;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  // Two seconds of normal load before the outage, ten during it, and three after the restart
  // before the load stops.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  SharedPostgres().Stop();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  // Read before the restart, so only the 503s from the outage are counted.
  const int duringOutage = unavailable;
  const Reply health = server.Get("/healthz");
  EXPECT_EQ(health.status, 503);
  EXPECT_EQ(health.body, "the database does not answer\n") << "the database's own error names its host and user";
  SharedPostgres().Start();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  done = true;
  load.join();
  EXPECT_GT(duringOutage, 0) << "503 while the database is away";
  EXPECT_EQ(server.Get("/api/top").status, 200);
  ASSERT_FALSE(accepted.empty());
  for (const long long id : accepted) {
    const auto run = server.WaitFinal(id);
    EXPECT_TRUE(run["state"] == "verified" || run["state"] == "rejected") << id << ": " << run.dump();
  }
}

// A SQLite server whose written files are capped at 128 KiB must answer 503 to a run that needs
// more and keep serving its one earlier run. Restarted without the cap, it must accept the same
// run.
TEST_P(ServerFaults, ADiskFullSqliteRefusesTheRunAndKeepsTheTable) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the SQLite file's own limit";
  {
    ServerProcess server = Start();
    ASSERT_EQ(server.WaitFinal(Submit(server, WholeGameRecording()))["state"], "verified");
    server.Stop();
  }
  // Every file the server writes stops growing at 128 KiB: the table's file
  // is smaller, a new run of 200 KiB does not fit.
  const auto size = std::filesystem::file_size(folder_ + "/scores.sqlite");
  ASSERT_LT(size, 128u * 1024);
  // The third field, empty in Start, is here the 128 KiB cap on written files.
  ServerProcess full = StartServer({db_, {}, 128 * 1024});
  std::string big = DistinctGame(7);
  // "zo.dat missing\n" is 15 characters long, so the 200 KiB of '#' start on a line of their own
  // right after it.
  big.insert(big.find("zo.dat missing\n") + 15, std::string(200 * 1024, '#') + "\n");
  const Reply refused = full.Post("/api/runs?initials=FUL", big);
  EXPECT_EQ(refused.status, 503) << refused.body;
  const Reply top = full.Get("/api/top");
  EXPECT_EQ(top.status, 200);
  EXPECT_EQ(top.json.size(), 1u);
  full.Stop();
  ServerProcess after = Start();
  EXPECT_EQ(after.Get("/api/top").json.size(), 1u);
  EXPECT_EQ(after.WaitFinal(Submit(after, big))["state"], "verified") << "the disk has room again";
}

ZO_BACKENDS(ServerFaults);

}  // namespace
}  // namespace zo::test
