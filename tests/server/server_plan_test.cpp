// The table at scale: PostgreSQL filled with verified runs by the project's
// script plans the table's reads on their indexes and the boards' summary,
// never a scan of every run. The plan is checked, not a clock.
#include <libpq-fe.h>

#include <algorithm>

#include "server/store/store.h"
#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerPlan = Backend;

// The plan PostgreSQL makes for `query`, given its parameters, one line a row.
std::string Plan(const std::string& db, const std::string& query, const std::string& arguments) {
  PGconn* conn = PQconnectdb(db.c_str());
  PQclear(PQexec(conn, ("PREPARE q AS " + query).c_str()));
  PGresult* r = PQexec(conn, ("EXPLAIN EXECUTE q" + arguments).c_str());
  std::string plan;
  for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
    plan += std::string(PQgetvalue(r, i, 0)) + "\n";
  }
  PQclear(r);
  PQfinish(conn);
  return plan;
}

TEST_P(ServerPlan, TheTablesReadsUseTheirIndexesAmongManyRuns) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "PostgreSQL's planner";
  auto store = zo::scores::OpenStore(db_);
  store->Migrate();
  // 300,000 verified runs, as the script makes them: the planner chooses as
  // it does at a million (the top read walks the board's index for its first
  // 100 rows, the boards come from their summary whatever the runs), in a
  // fraction of the time a million take (17 to 25 s on a shared machine).
  std::string fill = ReadText(std::string(ZO_SOURCE_DIR) + "/tools/scores_fill.sql");
  fill.replace(fill.find(":runs"), 5, "300000");
  ASSERT_TRUE(ExecSql(db_, fill));
  const std::string top = Plan(db_, zo::scores::PostgresTopQuery(), "('bunkers-4', 100)");
  EXPECT_NE(top.find("Index Scan using runs_table on runs"), std::string::npos) << top;
  EXPECT_EQ(top.find("Seq Scan"), std::string::npos) << top;
  const std::string boards = Plan(db_, zo::scores::PostgresBoardsQuery(), "");
  EXPECT_NE(boards.find(" on boards"), std::string::npos) << boards;
  EXPECT_EQ(boards.find(" on runs"), std::string::npos) << boards;
  EXPECT_EQ(store->Top("bunkers-4", 100).size(), 100u);
  const auto listed = store->Boards();
  EXPECT_GT(listed.size(), 1u);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "bunkers-4"), listed.end());
}

ZO_BACKENDS(ServerPlan);

}  // namespace
}  // namespace zo::test
