// A game belongs to the run that sent it first: copies however rewritten,
// removed games sent again and copies finishing at once are refused, a new
// game that starts alike is not; boards come from the settings that change
// play, only reachable ones, listed from their summary.
#include <sys/stat.h>

#include <filesystem>
#include <latch>
#include <sstream>
#include <thread>

#include "server/store/migrations.h"
#include "server/store/store.h"
#include "support/recording_edits.h"
#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerGames = Backend;

// The runner's recording of its whole game with the header's files as given.
std::string WithFiles(const std::string& files) {
  return Replaced(RunnerRecording(), "zo.cfg missing\nzo.dat missing\n", files);
}

TEST_P(ServerGames, ACopyIsRefusedHoweverItsBytesWereChangedAndANewGameIsNot) {
  ServerProcess server = Start();
  const std::string original = RunnerRecording();
  const long long first = Submit(server, original, "ONE");
  ASSERT_EQ(server.WaitFinal(first)["state"], "verified") << ReadText(server.log);
  const std::string copyOfFirst = "copy of run " + std::to_string(first);

  std::vector<RecordingCopy> copies = CopiesOfTheWholeGame(original);
  if (std::string(ZO_OTHER_SIM_PATH) != "none") {
    copies.push_back({"the other display variant",
                        Replaced(original, "fixedScaleDisplay " + std::to_string(ZO_FIXED_SCALE_DISPLAY),
                                 "fixedScaleDisplay " + std::to_string(1 - ZO_FIXED_SCALE_DISPLAY))});
  }
  std::vector<long long> ids;
  for (const auto& copy : copies) {
    ids.push_back(Submit(server, copy.recording, "TWO"));
    ASSERT_GT(ids.back(), 0) << copy.name;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto run = server.WaitFinal(ids[i]);
    EXPECT_EQ(run["state"], "rejected") << copies[i].name;
    EXPECT_EQ(run["reason"], copyOfFirst) << copies[i].name << ": " << run.dump();
  }
  // A copy's bytes again: refused at once, as a copy of the first.
  const Reply again = server.Post("/api/runs?initials=SIX", copies[0].recording);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.json["reason"], copyOfFirst);

  // The same input for the first 21 seconds (checkpoints at 10 and 20 s
  // alike), then left and right swapped: another game.
  const std::string other = SwappedAfter(original, 1300);
  const auto otherRun = server.WaitFinal(Submit(server, other, "NEW"));
  EXPECT_EQ(otherRun["state"], "verified") << otherRun.dump();
  const Reply top = server.Get("/api/top");
  ASSERT_EQ(top.json.size(), 2u);
  EXPECT_GE(top.json[0]["score"].get<long long>(), top.json[1]["score"].get<long long>());
}

TEST_P(ServerGames, BoardsComeFromThePlaySettingsAndARemovedGameStaysRefused) {
  const std::string token = folder_ + "/token";
  WriteText(token, "a-long-operator-secret-0123456789\n");
  chmod(token.c_str(), 0600);
  ServerProcess server = Start({"--admin-token-file", token});
  // Settings the options screen cannot give: refused before any replay.
  for (const char* cfg : {"16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n5\\r\\n", "16\\r\\n1.00000000\\r\\n9\\r\\n1\\r\\n1\\r\\n4\\r\\n"}) {
    const auto run = server.WaitFinal(Submit(server, WithFiles(std::string("zo.cfg bytes ") + cfg + "\nzo.dat missing\n")));
    EXPECT_EQ(run["reason"].get<std::string>().rfind("settings out of range", 0), 0u) << run.dump();
  }
  // The third style is a board of its own.
  const std::string styledGame = WithFiles("zo.cfg bytes 16\\r\\n1.00000000\\r\\n3\\r\\n1\\r\\n1\\r\\n4\\r\\n\nzo.dat missing\n");
  const long long plain = Submit(server, RunnerRecording());
  const long long styled = Submit(server, styledGame);
  ASSERT_EQ(server.WaitFinal(plain)["board"], "bunkers-4");
  ASSERT_EQ(server.WaitFinal(styled)["board"], "bunkers-4-style-3");
  EXPECT_EQ(server.Get("/api/boards").json["boards"], nlohmann::json({"bunkers-4", "bunkers-4-style-3"}));

  // Removed: off the boards, and its game stays refused, bytes and all.
  ASSERT_EQ(server.Delete("/api/runs/" + std::to_string(styled), "a-long-operator-secret-0123456789").status, 204);
  EXPECT_EQ(server.Get("/api/boards").json["boards"], nlohmann::json({"bunkers-4"}));
  const Reply again = server.Post("/api/runs?initials=BAK", styledGame);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.json["reason"], "copy of run " + std::to_string(styled));
  const auto shifted = server.WaitFinal(Submit(server, Replaced(styledGame, "\n20:1 down space", "\n5:1 up left\n20:1 down space")));
  EXPECT_EQ(shifted["reason"], "copy of run " + std::to_string(styled)) << shifted.dump();
  EXPECT_EQ(server.Get("/api/boards").json["boards"], nlohmann::json({"bunkers-4"}));
}

// The runner's recording of its whole game played twice in one session:
// the first game is in it, before the one it was kept for.
std::string TwoGamesRecording() {
  const std::string folder = FreshTempFolder("two-games");
  std::istringstream lines(ReadText(std::string(ZO_SOURCE_DIR) + "/tests/web/scripts/whole-game.txt"));
  std::string first, second, line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#' || line.find("escape") != std::string::npos) continue;
    first += line + "\n";
    second += std::to_string(std::stoll(line) + 3000) + line.substr(line.find(' ')) + "\n";
  }
  WriteText(folder + "/two.txt", first + second);
  RunProgram({ZO_SIM_PATH, "--input", folder + "/two.txt", "--record", folder + "/rec.txt", "--frames", "9000",
              "--dir", folder});
  const std::string recording = ReadText(folder + "/rec.txt");
  std::filesystem::remove_all(folder);
  return recording;
}

// A verified run's recording is served: the games it holds before its own
// are anyone's to replay, and enter, if nothing stopped it.
TEST_P(ServerGames, AGameShownInAnotherRunsRecordingIsEnteredOnlyUnderThatRunsInitials) {
  ServerProcess server = Start();
  const long long shown = Submit(server, TwoGamesRecording(), "ONE");
  const auto shownRun = server.WaitFinal(shown);
  ASSERT_EQ(shownRun["state"], "verified") << ReadText(server.log);
  const std::string firstGame = RunnerRecording();
  ASSERT_NE(RunnerKeptGame(firstGame)["score"], shownRun["score"]);

  const auto taken = server.WaitFinal(Submit(server, firstGame, "TWO"));
  EXPECT_EQ(taken["reason"], "copy of run " + std::to_string(shown)) << taken.dump();
  // Its player enters it, sent with other bytes than the refused ones.
  const long long own = Submit(server, CopiesOfTheWholeGame(firstGame)[0].recording, "ONE");
  EXPECT_EQ(server.WaitFinal(own)["state"], "verified") << ReadText(server.log);
}

zo::scores::NewRun NewRun(const std::string& key) {
  zo::scores::NewRun run;
  run.initials = "ABC";
  run.recording = "bytes of " + key;
  run.recordingKey = key;
  return run;
}

// Straight on the store: two workers entering the same game at once.
TEST_P(ServerGames, TwoCopiesFinishingAtOnceLeaveOneVerified) {
  auto first = zo::scores::OpenStore(db_);
  auto second = zo::scores::OpenStore(db_);
  first->Migrate();
  for (int round = 0; round < 12; ++round) {
    zo::scores::Verdict verdict;
    verdict.verified = true;
    verdict.score = 100;
    verdict.board = "bunkers-4";
    verdict.marks = {{"state", "00000000000000" + std::to_string(10 + round), 1800}, {"end", "e" + std::to_string(round), 0}};
    zo::scores::Claim claims[2];
    for (int i = 0; i < 2; ++i) {
      const std::string key = std::to_string(round) + "/" + std::to_string(i);
      ASSERT_GT(first->Insert(NewRun(key)).id, 0);
      claims[i] = *first->ClaimNext("token " + key, 60000);
    }
    zo::scores::FinishOutcome outcomes[2];
    std::latch start(2);
    std::thread other([&] {
      auto v = verdict;
      v.gameKey = "input a" + std::to_string(round);
      start.arrive_and_wait();
      outcomes[0] = first->Finish(claims[0], v);
    });
    auto v = verdict;
    v.gameKey = "input b" + std::to_string(round);
    start.arrive_and_wait();
    outcomes[1] = second->Finish(claims[1], v);
    other.join();
    const int copies = (outcomes[0].result == zo::scores::FinishResult::DuplicateGame) +
                       (outcomes[1].result == zo::scores::FinishResult::DuplicateGame);
    ASSERT_EQ(copies, 1) << "round " << round;
    const int copy = outcomes[0].result == zo::scores::FinishResult::DuplicateGame ? 0 : 1;
    EXPECT_EQ(outcomes[copy].duplicateOf, claims[1 - copy].id);
    EXPECT_EQ(first->Get(claims[copy].id)->reason, "copy of run " + std::to_string(claims[1 - copy].id));
  }
  EXPECT_EQ(first->Top("bunkers-4", 100).size(), 12u);
}

// A table of the first schema: its boards and games are kept by the next.
TEST_P(ServerGames, TheMigrationKeepsTheBoardsAndGamesOfEarlierRuns) {
  const bool sqlite = GetParam() == "sqlite";
  const auto firstSchema = sqlite ? zo::scores::SqliteMigrations()[0].sql : zo::scores::PostgresMigrations()[0].sql;
  ASSERT_TRUE(ExecSql(db_,
          "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL);"
          "INSERT INTO schema_migrations VALUES (1, 0);" +
              firstSchema +
              "INSERT INTO runs (initials, state, submitted_ms, score, wave, board, presents, recording_key, game_key)"
              " VALUES ('OLD', 'verified', 0, 500, 2, 'bunkers-3', 3000, 'r1', 'g1'),"
              " ('OLD', 'verified', 0, 400, 2, 'bunkers-3', 3000, 'r2', 'g2'),"
              " ('BAD', 'rejected', 0, NULL, NULL, NULL, NULL, 'r3', NULL);"));
  auto store = zo::scores::OpenStore(db_);
  store->Migrate();
  EXPECT_EQ(store->Boards(), std::vector<std::string>{"bunkers-3"});
  ASSERT_EQ(store->Top("bunkers-3", 10).size(), 2u);
  // Where their games start was not kept: their watchers search for it.
  EXPECT_FALSE(store->Top("bunkers-3", 10)[0].start);
  ASSERT_TRUE(store->Remove(1));
  EXPECT_EQ(store->Boards(), std::vector<std::string>{"bunkers-3"});
  ASSERT_TRUE(store->Remove(2));
  EXPECT_TRUE(store->Boards().empty());
  // The removed run's input is still known.
  const long long id = store->Insert(NewRun("r4")).id;
  const auto claim = store->ClaimNext("token", 60000);
  ASSERT_TRUE(claim && claim->id == id);
  zo::scores::Verdict verdict;
  verdict.verified = true;
  verdict.board = "bunkers-3";
  verdict.gameKey = "g2";
  verdict.marks = {{"input", "g2", 0}};
  EXPECT_EQ(store->Finish(*claim, verdict).duplicateOf, 2);
}

ZO_BACKENDS(ServerGames);

}  // namespace
}  // namespace zo::test
