// The verification queue: a fault of the server or the machine never
// rejects a run, a stop never counts as a try, one sender cannot fill the
// queue or the workers, and rejected runs' recordings do not stay forever.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "server/http/rate_limit.h"
#include "server/store/migrations.h"
#include "server/store/store.h"
#include "server/verify/worker.h"
#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerQueue = Backend;
using scores::Claim;
using scores::NewRun;
using scores::OpenStore;
using scores::Store;
using scores::SubmitLimits;

// Path of the scores program, run here as an operator would run it, for its requeue command.
std::string Scores() { return ZO_SCORES_PATH; }

// The recording key is key plus n, so SenderRun("a", 2) gets "a2" and every n gives a different
// recording. Client and clientKey are both the key, so all runs made with one key count as one
// sender.
NewRun SenderRun(const std::string& key, int n) {
  NewRun run;
  run.initials = "AB";
  run.recording = WholeGameRecording(n);
  run.recordingKey = key + std::to_string(n);
  run.client = run.clientKey = key;
  return run;
}

// With fault-tries 2 and fault-wait 1, a run that cannot start is tried again after 1 s, then held
// rather than rejected. After the folder returns, an operator's requeue lets it be verified.
TEST_P(ServerQueue, AFaultOfTheServerPutsTheRunBackAndThenHoldsItForTheOperator) {
  const std::string temp = folder_ + "/temp";
  std::filesystem::create_directory(temp);
  ServerProcess server = Start({"--temp", temp, "--workers", "1", "--fault-tries", "2", "--fault-wait", "1"});
  // The replays' folder goes away under the running server: no replay can start.
  std::filesystem::remove_all(temp);
  const long long id = Submit(server, WholeGameRecording());
  ASSERT_GT(id, 0);
  const auto held = server.WaitFinal(id, 60);
  EXPECT_EQ(held["state"], "held") << held.dump() << ReadText(server.log);
  // A reason with no '/' in it cannot name a path on the server.
  EXPECT_EQ(held["reason"].get<std::string>().find('/'), std::string::npos) << "no server path: " << held.dump();
  const std::string log = ReadText(server.log);
  EXPECT_NE(log.find("not judged: cannot make a temporary folder"), std::string::npos) << log;
  EXPECT_NE(log.find("tried again in 1 s"), std::string::npos) << log;
  EXPECT_NE(log.find("held for the operator"), std::string::npos) << log;

  std::filesystem::create_directory(temp);
  // The database address is put in single quotes so the shell passes it whole. The command must
  // exit 0 when a held run is put back.
  const std::string requeue = Scores() + " requeue --db '" + db_ + "' " + std::to_string(id) + " >/dev/null";
  ASSERT_EQ(std::system(requeue.c_str()), 0);
  const auto run = server.WaitFinal(id);
  EXPECT_EQ(run["state"], "verified") << run.dump() << ReadText(server.log);
  // Once the run is verified nothing is held, so a second requeue exits non-zero.
  EXPECT_NE(std::system(requeue.c_str()), 0) << "nothing held is left";
}

TEST_P(ServerQueue, ARecordingThatCannotBeWrittenWholeIsNotJudged) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "the server's own files stay small only when its table is elsewhere";
  // Every file the server writes stops at 4 KiB: the replay's copy of this recording is cut short.
  std::string big = WholeGameRecording();
  // "zo.dat missing\n" is 15 characters long, so the 8 KiB comment line goes just after it. That
  // makes the recording larger than the 4 KiB limit on each file (the third field). With
  // fault-tries 1, one cut-short copy is enough to hold the run.
  big.insert(big.find("zo.dat missing\n") + 15, "# " + std::string(8 * 1024, '#') + "\n");
  ServerProcess server = StartServer({db_, {"--workers", "1", "--fault-tries", "1"}, 4 * 1024});
  const auto run = server.WaitFinal(Submit(server, big));
  EXPECT_EQ(run["state"], "held") << run.dump();
}

TEST_P(ServerQueue, RestartsWhileARunReplaysDoNotCountAsTries) {
  // A replay with this runner double stays under way until the server stops it.
  const std::string slow = RunnerDouble(folder_ + "/slow", kSpin);
  long long id = 0;
  for (int restart = 0; restart < 4; ++restart) {
    // A stop grace of 0 interrupts the replay at once, four times over. The run still ends
    // verified, so none of these stops used up its tries.
    ServerProcess server = Start({RunnerOption(), slow, "--workers", "1", "--stop-grace", "0"});
    // Only the first server submits. Later servers find the same id in the database.
    if (restart == 0) id = Submit(server, WholeGameRecording());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitForChild(server.pid)) << "the replay started";
    server.Stop();
    EXPECT_NE(ReadText(server.log).find("put back in the queue by the stop"), std::string::npos)
        << ReadText(server.log);
  }
  ServerProcess server = Start({"--workers", "1"});
  const auto run = server.WaitFinal(id);
  EXPECT_EQ(run["state"], "verified") << run.dump() << ReadText(server.log);
}

TEST_P(ServerQueue, AReplayUnderWayAtTheStopFinishesWithinTheGrace) {
  // The replay waits for the test's word, which comes after the stop.
  const std::string gated = RunnerDouble(folder_ + "/gated", "while [ ! -e \"$here/go\" ]; do :; done");
  // A 600 s grace gives the gated replay time to finish after the stop.
  ServerProcess server = Start({RunnerOption(), gated, "--workers", "1", "--stop-grace", "600"});
  const long long id = Submit(server, WholeGameRecording());
  ASSERT_TRUE(WaitForChild(server.pid)) << "the replay started";
  // SIGTERM is sent directly, not through Stop, so the go file can be written after the signal and
  // before the wait.
  kill(server.pid, SIGTERM);
  WriteText(folder_ + "/gated/go", "");
  server.Wait();
  EXPECT_NE(ReadText(server.log).find("(finished before the stop)"), std::string::npos) << ReadText(server.log);
  // With zero workers this server only reads back the state the stopped server stored.
  ServerProcess after = Start({"--workers", "0"});
  EXPECT_EQ(after.Get("/api/runs/" + std::to_string(id)).json["state"], "verified");
}

TEST_P(ServerQueue, RejectionReasonsShowNoServerPaths) {
  // A runner that names a path of the server in its refusal.
  const std::string folder = folder_ + "/talking";
  const std::string talking =
      RunnerDouble(folder, "echo \"zenthopulas-sim: cannot read $here/secret/recording.txt: bad line\" >&2; exit 2");
  ServerProcess server = Start({RunnerOption(), talking});
  const auto run = server.WaitFinal(Submit(server, WholeGameRecording()));
  ASSERT_EQ(run["state"], "rejected") << run.dump();
  const std::string reason = run["reason"];
  EXPECT_EQ(reason.find(folder), std::string::npos) << reason;
  EXPECT_EQ(reason.find('/'), std::string::npos) << reason;
  // The reason keeps the runner's words and loses only the path.
  EXPECT_NE(reason.find("damaged recording: zenthopulas-sim: cannot read"), std::string::npos) << reason;
}

TEST_P(ServerQueue, ARejectionQuotingTheRecordingsOwnBytesIsStoredAndShown) {
  // Bytes that are not UTF-8 and a terminal's escape, in a line the reason quotes.
  ServerProcess server = Start({});
  const auto run = server.WaitFinal(Submit(server, RecordingHeader("9\xff\xfe\x1b[2J") + "1 end\n"));
  ASSERT_EQ(run["state"], "rejected") << run.dump();
  // rfind with position 0 checks only that the reason begins with this text.
  EXPECT_EQ(run["reason"].get<std::string>().rfind("unknown version: recorded by version 9???[2J ", 0), 0u)
      << run.dump();
}

TEST_P(ServerQueue, TheTempFolderIsCheckedAndDeadServersFoldersCleared) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the same with either database";
  // A temp folder that does not exist stops the server at start.
  EXPECT_THROW(Start({"--temp", folder_ + "/none"}), std::runtime_error);
  const std::string temp = folder_ + "/temp";
  std::filesystem::create_directory(temp);
  const auto replayFolders = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
      const std::string name = entry.path().filename().string();
      // Only folders with this prefix are counted as replay folders.
      if (name.rfind("zenthopulas-replay-", 0) == 0) names.push_back(name);
    }
    return names;
  };
  {
    // A server killed mid-replay leaves its replay's folder behind.
    const std::vector<std::string> slow = SlowRunnerOptions(folder_);
    ServerProcess killed = Start({slow[0], slow[1], "--temp", temp, "--workers", "1"});
    ASSERT_GT(Submit(killed, WholeGameRecording()), 0);
    ASSERT_TRUE(WaitForChild(killed.pid)) << "the replay started";
    // SIGKILL gives the server no chance to remove its replay's folder.
    killed.Kill(SIGKILL);
  }
  const std::vector<std::string> left = replayFolders();
  ASSERT_EQ(left.size(), 1u);
  ServerProcess live = Start({"--temp", temp, "--workers", "1"});
  // These stay: one named for the live server's process, one with no process number, and one
  // without the prefix.
  const std::vector<std::string> kept = {"zenthopulas-replay-" + std::to_string(live.pid) + "-a1b2c3",
                                         "zenthopulas-replay-XYZ123", "other-folder"};
  // A process number past any the kernel gives, and this test's own (another program).
  const std::vector<std::string> dead = {left[0], "zenthopulas-replay-999999999-a1b2c3",
                                         "zenthopulas-replay-" + std::to_string(getpid()) + "-a1b2c3"};
  // Every folder gets a run subfolder and a file, so clearing must remove folders that are not
  // empty.
  for (const auto& names : {kept, dead}) {
    for (const std::string& name : names) {
      std::filesystem::create_directories(temp + "/" + name + "/run");
      WriteText(temp + "/" + name + "/recording.txt", "x");
    }
  }
  // Only "live" is running here, so its folder is kept. The killed server's folder, the
  // out-of-range number and the test's own number are all cleared: "cleared 3".
  ServerProcess second = Start({"--temp", temp, "--workers", "1"});
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(temp + "/" + name)) << name;
  for (const std::string& name : dead) EXPECT_FALSE(std::filesystem::exists(temp + "/" + name)) << name;
  EXPECT_NE(ReadText(second.log).find("cleared 3 temporary folders"), std::string::npos) << ReadText(second.log);
}

TEST_P(ServerQueue, SubmissionLimitsAreCountedInTheDatabaseForEveryServer) {
  // Two servers on one database, each allowing two a minute: together still two.
  ServerProcess a = Start({"--workers", "0", "--submit-rate", "2"});
  ServerProcess b = Start({"--workers", "0", "--submit-rate", "2"});
  EXPECT_GT(Submit(a, WholeGameRecording(1)), 0);
  EXPECT_GT(Submit(b, WholeGameRecording(2)), 0);
  // The third run is refused even though it goes to a, which has taken only one.
  const Reply third = a.Post("/api/runs?initials=ABC", WholeGameRecording(3));
  EXPECT_EQ(third.status, 429) << third.body;
  EXPECT_NE(third.body.find("too many runs from your address"), std::string::npos) << third.body;

  // The queued cap holds however slowly they come.
  ServerProcess capped = Start({"--workers", "0", "--max-queued", "2"});
  // Runs 1 and 2 are still queued with no workers, and they come from this same address. That
  // makes two waiting, so a third is refused at the cap.
  const Reply queued = capped.Post("/api/runs?initials=ABC", WholeGameRecording(4));
  EXPECT_EQ(queued.status, 429) << queued.body;
  EXPECT_NE(queued.body.find("too many of your runs are waiting"), std::string::npos) << queued.body;
  // A copy of run 1 gets 409, not 429: the copy is reported even while the cap is reached.
  EXPECT_EQ(capped.Post("/api/runs?initials=ABC", WholeGameRecording(1)).status, 409) << "a copy is still a copy";
}

TEST_P(ServerQueue, OneSenderHoldsAtMostHalfOfTheClaimsWhileOthersWait) {
  auto store = OpenStore(db_);
  store->Migrate();
  std::map<long long, std::string> sender;
  // a sends three runs (1–3) and b sends two (4–5). Each id is mapped to its sender so the claim
  // order can be read as letters.
  for (const auto& [key, n] : std::vector<std::pair<std::string, int>>{{"a", 1}, {"a", 2}, {"a", 3}, {"b", 4}, {"b", 5}}) {
    sender[store->Insert(SenderRun(key, n), {}).id] = key;
  }
  std::string order;
  for (int i = 0; i < 5; ++i) {
    // Each claim goes to a different worker name with a 60 000 ms lease, so no claim ends during
    // the test.
    const auto claim = store->ClaimNext("worker" + std::to_string(i), 60000);
    ASSERT_TRUE(claim);
    order += sender[claim->id];
  }
  // b's waiting runs go first once a holds half; with none left, a's.
  EXPECT_EQ(order, "ababa");
  // All five runs are now claimed, so a sixth claim gets nothing.
  EXPECT_FALSE(store->ClaimNext("worker9", 60000));
}

TEST_P(ServerQueue, RejectedRunsLoseTheirRecordingsAfterTheirDays) {
  {
    // Migrating in its own scope closes this store before the server opens the database.
    auto store = OpenStore(db_);
    store->Migrate();
  }
  ServerProcess server = Start();
  // A recording with an end and no game gets the reason "no completed game".
  const long long rejected = Submit(server, RecordingHeader() + "3000 end\n");
  const long long verified = Submit(server, WholeGameRecording());
  ASSERT_EQ(server.WaitFinal(rejected)["state"], "rejected");
  ASSERT_EQ(server.WaitFinal(verified)["state"], "verified");
  server.Stop();
  auto store = OpenStore(db_);
  // The run has just been rejected, so keeping rejected recordings for a day removes none.
  EXPECT_EQ(store->PruneRejected(24LL * 3600 * 1000), 0) << "not yet a day old";
  // With zero days kept, the server removes the rejected recording without waiting. The log is
  // polled for up to 60 s.
  ServerProcess pruning = Start({"--keep-rejected-days", "0"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadText(pruning.log).find("removed the recordings of 1 runs") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(ReadText(pruning.log).find("removed the recordings of 1 runs"), std::string::npos)
      << ReadText(pruning.log);
  const auto run = pruning.Get("/api/runs/" + std::to_string(rejected)).json;
  EXPECT_EQ(run["state"], "rejected");
  EXPECT_EQ(run["reason"], "no completed game");
  // Only the recording goes away. The rejected run and its reason stay, and the verified run keeps
  // its recording.
  EXPECT_FALSE(store->Recording(rejected));
  EXPECT_TRUE(store->Recording(verified));
}

// The first schema with one run in it, as a server of that version left it.
void MakeFirstSchema(const std::string& db) {
  // This builds the first migration, with the migrations table saying version 1 is applied. It
  // adds runs 7 and 9 and a recording for run 7 only.
  const std::string sql =
      (db.rfind("sqlite:", 0) == 0 ? scores::SqliteMigrations() : scores::PostgresMigrations())[0].sql +
      "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL);"
      "INSERT INTO schema_migrations VALUES (1, 0);"
      "INSERT INTO runs (id, initials, state, submitted_ms, recording_key) VALUES (7, 'OLD', 'queued', 0, 'k7');"
      "INSERT INTO runs (id, initials, state, submitted_ms, recording_key) VALUES (9, 'GON', 'queued', 0, 'k9');"
      "INSERT INTO recordings VALUES (7, 'the bytes');";
  // Run 9 is then deleted, so 9 was the last id given out but no row 9 is left.
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* handle = nullptr;
    // substr(7) removes the "sqlite:" prefix to leave the file path.
    sqlite3_open(db.substr(7).c_str(), &handle);
    ASSERT_EQ(sqlite3_exec(handle, (sql + "DELETE FROM runs WHERE id = 9;").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);
  } else {
    PGconn* conn = PQconnectdb(db.c_str());
    // setval makes 9 the sequence's last value. The final statement is a SELECT, so the batch's
    // result is PGRES_TUPLES_OK.
    PGresult* r = PQexec(conn, (sql + "DELETE FROM runs WHERE id = 9; SELECT setval('runs_id_seq', 9);").c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
  }
}

TEST_P(ServerQueue, TheNewSchemaKeepsWhatTheFirstHeld) {
  MakeFirstSchema(db_);
  auto store = OpenStore(db_);
  store->Migrate();
  EXPECT_EQ(store->Get(7)->initials, "OLD");
  EXPECT_EQ(store->Recording(7), "the bytes");
  // The new run gets 10 because 9 was already given out, even though its row is gone.
  EXPECT_EQ(store->Insert(SenderRun("a", 1), {}).id, 10) << "a removed run's id is not given again";
  const auto claim = store->ClaimNext("w", 60000);
  ASSERT_TRUE(claim);
  // Run 7 is the only run queued before the insert, and the new run is queued too, yet the claim
  // takes 7.
  EXPECT_EQ(claim->id, 7);
  // Putting the claim back with these arguments leaves the run held. Requeue with nullopt then
  // puts back every held run, here one.
  store->PutBack(*claim, 0, true);
  EXPECT_EQ(store->Get(7)->state, "held");
  EXPECT_EQ(store->Requeue(std::nullopt), 1);
  EXPECT_EQ(store->Get(7)->state, "queued");
  store->Migrate();  // a second start changes nothing
  EXPECT_EQ(store->Get(7)->initials, "OLD");
}

TEST_P(ServerQueue, TheOperatorTokenFileMayBeChangedByItsOwnerAlone) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "the same with either database";
  const std::string token = folder_ + "/token";
  WriteText(token, "a-long-operator-secret-0123456789\n");
  for (const auto& [mode, starts] : std::vector<std::pair<mode_t, bool>>{
           {0600, true}, {0640, true}, {0604, false}, {0602, false}, {0620, false}}) {
    chmod(token.c_str(), mode);
    if (starts) {
      EXPECT_NO_THROW(Start({"--admin-token-file", token, "--workers", "0"})) << std::oct << mode;
    } else {
      EXPECT_THROW(Start({"--admin-token-file", token, "--workers", "0"}), std::runtime_error) << std::oct << mode;
    }
  }
}

ZO_BACKENDS(ServerQueue);

TEST(ServerUnits, AddressesAreCountedPerSenderAndIPv6PerSlash64) {
  // IPv4 addresses are kept as they are, and an IPv4-mapped IPv6 address counts as its IPv4
  // address. Other IPv6 addresses are cut to their first 64 bits, so two addresses in one /64
  // share a count.
  EXPECT_EQ(scores::AddressKey("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(scores::AddressKey("::ffff:192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(scores::AddressKey("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
  EXPECT_EQ(scores::AddressKey("2001:db8:1:2:ffff::1"), "2001:db8:1:2::/64");
  EXPECT_NE(scores::AddressKey("2001:db8:1:3::1"), scores::AddressKey("2001:db8:1:2::1"));
}

TEST(ServerUnits, ServerFaultsWaitLongerEachTimeAndReasonsLosePaths) {
  scores::WorkerSettings settings;
  settings.faultWaitMs = 10000;
  settings.faultWaitCapMs = 60000;
  std::vector<long long> waits;
  for (int fault = 1; fault <= 5; ++fault) waits.push_back(scores::FaultWaitMs(settings, fault));
  // The wait doubles with each fault, starting from faultWaitMs, and stops at the cap. The fourth
  // fault would be 80 000 ms, so it gets 60 000.
  EXPECT_EQ(waits, (std::vector<long long>{10000, 20000, 40000, 60000, 60000}));
  EXPECT_EQ(scores::WithoutPaths("damaged recording: bwrap: Can't mkdir /tmp/zenthopulas-replay-1-x/run: No space"),
            "damaged recording: bwrap: Can't mkdir (a server path): No space");
  // A path in quotes, or after "=", is replaced as well.
  EXPECT_EQ(scores::WithoutPaths("cannot read '/srv/x' or --dir=/var/y"), "cannot read (a server path) or (a server path)");
  // Slashes between words or numbers, as in "4/5" or "and/or", are not paths and are left alone.
  EXPECT_EQ(scores::WithoutPaths("too long: 3 of 4/5 and/or fixedScaleDisplay 1"),
            "too long: 3 of 4/5 and/or fixedScaleDisplay 1");
}

}  // namespace
}  // namespace zo::test
