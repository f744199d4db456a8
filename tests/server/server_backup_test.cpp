// A copy of the table taken while the server runs and takes submissions
// (zenthopulas-scores backup for SQLite, pg_dump for PostgreSQL), restored
// and served, holds the same runs as the original.
#include <atomic>
#include <thread>

#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerBackup = Backend;

TEST_P(ServerBackup, ACopyTakenWhileServingRestoresTheSameTable) {
  // Short leases: the copy's claims of the moment lapse soon.
  ServerProcess server = Start({"--workers", "2", "--lease", "2"});
  for (int shift : {0, 3, 6}) {
    ASSERT_EQ(server.WaitFinal(Submit(server, DistinctGame(shift)))["state"], "verified");
  }
  std::atomic<bool> copied{false};
  std::thread load([&] {
    for (int i = 0; i < 30 && !copied; ++i) Submit(server, WholeGameRecording(10 + i));
  });
  std::string copyDb;
  if (GetParam() == "sqlite") {
    const std::string file = folder_ + "/copy.sqlite";
    std::string out;
    EXPECT_EQ(RunProgram({ZO_SCORES_PATH, "backup", "--db", db_, file}, &out), 0);
    copyDb = "sqlite:" + file;
  } else {
    const std::string dump = folder_ + "/copy.dump";
    EXPECT_EQ(RunProgram({"/usr/lib/postgresql/15/bin/pg_dump", "-Fc", "-f", dump, "-d", db_}), 0);
    copyDb = SharedPostgres().NewDatabase();
    EXPECT_EQ(RunProgram({"/usr/lib/postgresql/15/bin/pg_restore", "--no-owner", "-d", copyDb, dump}), 0);
  }
  copied = true;
  load.join();
  // The copy, served: its queued runs are verified, and every run it holds
  // ends as the original's.
  ServerProcess restored = StartServer({copyDb, {"--workers", "2"}, {}});
  const long long last = QueryNumber(copyDb, "SELECT max(id) FROM runs");
  ASSERT_GE(last, 3);
  for (long long id = 1; id <= last; ++id) {
    const auto copy = restored.WaitFinal(id);
    const auto original = server.WaitFinal(id);
    EXPECT_EQ(copy["state"], original["state"]) << id;
    EXPECT_EQ(copy["score"], original["score"]) << id;
    EXPECT_EQ(copy["initials"], original["initials"]) << id;
  }
  EXPECT_EQ(restored.Get("/api/boards").body, server.Get("/api/boards").body);
}

ZO_BACKENDS(ServerBackup);

}  // namespace
}  // namespace zo::test
