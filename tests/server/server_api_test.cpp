// The score server through its HTTP interface: real games verified with the
// replay's score, every rejection, duplicates, the limits and the operator's
// removal.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "server_fixture.h"

namespace zo::test {
namespace {

using ServerApi = Backend;

// Both the scripted runner's recording and the window's recording are submitted. Each run must end
// verified with the score, wave, start and board that replaying the same recording gives, and the
// server must serve its stored recording back byte for byte.
TEST_P(ServerApi, RealGamesAreVerifiedWithTheReplaysScoreAndShownOnTheTable) {
  ServerProcess server = Start();
  const std::string scripted = RunnerRecording();
  const std::string window = WindowRecording();
  // Checks that the scripted recording carries its format marker, so a later failure cannot come
  // from feeding the server something else.
  ASSERT_NE(scripted.find("zenthopulas-recording"), std::string::npos);
  const long long a = Submit(server, scripted, "ABC");
  // Initials travel in the query string, so the space in "Z 1" is sent percent-encoded; the table
  // later shows it decoded.
  const long long b = Submit(server, window, "Z%201");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  for (const auto& [id, recording] : {std::pair{a, scripted}, std::pair{b, window}}) {
    const auto run = server.WaitFinal(id);
    const auto replayed = RunnerKeptGame(recording);
    ASSERT_TRUE(replayed.is_object());
    EXPECT_EQ(run["state"], "verified") << run.dump() << ReadText(server.log);
    EXPECT_EQ(run["score"], replayed["score"]);
    EXPECT_EQ(run["wave"], replayed["wave"]);
    // Where the game starts in its recording, for a watcher.
    EXPECT_EQ(run["start"], replayed["start"]);
    const int style = replayed["style"].get<int>();
    // The board name is built from the replay's bunker count, with a style suffix only when the
    // style is not 1. For example, 4 bunkers in style 2 give "bunkers-4-style-2", and 4 bunkers in
    // style 1 give just "bunkers-4".
    EXPECT_EQ(run["board"], "bunkers-" + std::to_string(replayed["bunkerCount"].get<int>()) +
                                (style == 1 ? "" : "-style-" + std::to_string(style)));
    EXPECT_TRUE(run["reason"].is_null());
    const std::string path = "/api/runs/" + std::to_string(id) + "/recording";
    EXPECT_EQ(server.Get(path).body, recording);
    // Whole, or one range: never one part per range asked for.
    const Reply several = server.Send("GET", path, {{"Range", "bytes=0-,0-,0-"}});
    EXPECT_EQ(several.status, 200);
    EXPECT_EQ(several.body, recording);
    // A single range 0-9 is inclusive at both ends, so the 206 body is the first ten characters.
    const Reply part = server.Send("GET", path, {{"Range", "bytes=0-9"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, recording.substr(0, 10));
  }
  // The window's game was played in the second style: a board of its own.
  const Reply top = server.Get("/api/top");
  ASSERT_EQ(top.status, 200);
  // Without a board query one entry comes back, ABC, whose start matches the scripted replay; the
  // window's game is not on the default table.
  ASSERT_EQ(top.json.size(), 1u);
  EXPECT_EQ(top.json[0]["initials"], "ABC");
  EXPECT_EQ(top.json[0]["start"], RunnerKeptGame(scripted)["start"]);
  const Reply styled = server.Get("/api/top?board=bunkers-4-style-2&limit=1");
  ASSERT_EQ(styled.json.size(), 1u);
  EXPECT_EQ(styled.json[0]["initials"], "Z 1");
  // A well-formed board name with no runs gives an empty list, not an error.
  EXPECT_EQ(server.Get("/api/top?board=bunkers-2").json.size(), 0u);
  // Each board appears once, the plain one before the styled one.
  EXPECT_EQ(server.Get("/api/boards").json["boards"], nlohmann::json({"bunkers-4", "bunkers-4-style-2"}));

  const Reply page = server.Get("/table");
  EXPECT_EQ(page.status, 200);
  // The table page's policy loads scripts only from the server itself. Its script is checked to
  // use textContent, which sets text without parsing markup.
  EXPECT_NE(page.header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  EXPECT_NE(server.Get("/table-page.js").body.find("textContent"), std::string::npos);
}

// A recording edited to drop one event must not inherit the original's verdict. It is either
// rejected or verified with the score its own replay gives.
TEST_P(ServerApi, AChangedEventGetsItsOwnReplayedScore) {
  ServerProcess server = Start();
  const std::string original = WholeGameRecording();
  // The same recording without its first move to the left.
  std::string changed = original;
  const auto move = changed.find("\n40 down left\n");
  ASSERT_NE(move, std::string::npos);
  // Erasing from move + 1 keeps the newline that ends the previous event, so the neighbouring
  // lines stay intact.
  changed.erase(move + 1, std::string("40 down left\n").size());
  const auto mine = RunnerKeptGame(changed);
  // Without a score difference the test could not tell a replayed score from a copied one.
  ASSERT_NE(mine["score"], RunnerKeptGame(original)["score"]) << "the change must matter to the game";
  const auto first = server.WaitFinal(Submit(server, original));
  const auto second = server.WaitFinal(Submit(server, changed));
  EXPECT_EQ(first["state"], "verified");
  if (second["state"] == "verified") {
    EXPECT_EQ(second["score"], mine["score"]);
  } else {
    EXPECT_EQ(second["state"], "rejected");
  }
}

// Each malformed recording is still accepted for queuing. Its worker then rejects it with a reason
// that starts with the expected text, and its recording is not served.
TEST_P(ServerApi, EveryRejectionHasItsReason) {
  // The "too long" case ends at 100001, one past this cap. The 99000 case stays under it and is
  // judged on its game instead.
  ServerProcess server = Start({"--present-cap", "100000"});
  const std::string header = RecordingHeader();
  const std::string game = WholeGameRecording();
  struct Case {
    std::string recording;
    std::string reason;
  };
  std::string randomBytes;
  // Deterministic bytes, so a failure repeats on every run.
  for (int i = 0; i < 5000; ++i) randomBytes += static_cast<char>((i * 7919 + 13) % 256);
  const Case cases[] = {
      {randomBytes, "damaged recording"},
      {"just some text\n", "damaged recording"},
      {header + "1:1 jump space\n9 end\n", "damaged recording"},
      {header + "4:2 down space\n4:1 up space\n9 end\n", "damaged recording"},
      {header + "4:1 down space\n3:1 up space\n9 end\n", "damaged recording"},
      {header + "9 end\n1:1 down space\n", "cut short"},
      {header + "1:1 down space\n", "cut short"},
      {header + "1:1 down space\n2:", "cut short"},
      {game.substr(0, game.size() / 2), "cut short"},
      {"zenthopulas-recording 2\nversion 9.0.0\n", "unknown version"},
      {RecordingHeader("0.9.0") + "9 end\n", "unknown version"},
      {header + "1 tap space\n100001 end\n", "too long"},
      {header + "99000 end\n", "no completed game"},
      {header + "1 tap space\n3000 end\n", "no completed game"},
  };
  std::vector<long long> ids;
  for (const Case& c : cases) {
    // Submission only queues the run and the rejection comes from the replay, so every case must
    // still get an id here.
    ids.push_back(Submit(server, c.recording));
    ASSERT_GT(ids.back(), 0) << c.recording.substr(0, 80);
  }
  // Cases and ids share positions because the ids were pushed in case order.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto run = server.WaitFinal(ids[i]);
    EXPECT_EQ(run["state"], "rejected") << cases[i].recording.substr(0, 200);
    // rfind from position 0 checks that the reason starts with the expected text, allowing detail
    // after it.
    EXPECT_EQ(run["reason"].get<std::string>().rfind(cases[i].reason, 0), 0u)
        << run.dump() << "\n" << cases[i].recording.substr(0, 200);
    EXPECT_EQ(server.Get("/api/runs/" + std::to_string(ids[i]) + "/recording").status, 404);
  }
  // The same bytes, and the same header and input however spaced, at once.
  const long long first = Submit(server, game);
  ASSERT_GT(first, 0);
  std::string respaced = "# a comment\n" + game;
  // Inserting two spaces moves the found " tap" to at + 2, so searching on from at + 3 skips it
  // and pads each occurrence exactly once.
  for (std::size_t at = respaced.find(" tap"); at != std::string::npos; at = respaced.find(" tap", at + 3)) {
    respaced.insert(at, "  ");
  }
  for (const std::string& again : {game, respaced}) {
    const Reply r = server.Post("/api/runs?initials=XYZ", again);
    // The duplicate is caught at submission, before any replay: 409 with the first run's id in the
    // reason.
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.json["reason"], "copy of run " + std::to_string(first));
  }
  // The same game with other input after its game over: found by the replay.
  EXPECT_EQ(server.WaitFinal(first)["state"], "verified");
  // Keeps everything up to the "3000 end" line, then adds a tap at 2950 and the same end. The
  // changed bytes pass the submission check, and only the worker's replay finds the copy.
  std::string extended = game.substr(0, game.rfind("3000 end"));
  extended += "2950 tap left\n3000 end\n";
  const auto later = server.WaitFinal(Submit(server, extended));
  EXPECT_EQ(later["reason"], "copy of run " + std::to_string(first));
  // Only the first run reaches the table.
  EXPECT_EQ(server.Get("/api/top").json.size(), 1u);
}

// A 4096-byte body limit, 12 submissions and 30 reads make each limit reachable within a short
// loop.
TEST_P(ServerApi, BadInputsAndLimitsGetTheirStatus) {
  ServerProcess server = Start({"--max-body", "4096", "--submit-rate", "12", "--read-rate", "30", "--workers", "0"});
  EXPECT_EQ(server.Delete("/api/runs/1", "anything").status, 403) << "no token file: removal is off";
  // Each of these gives 400 with an error field: empty, four letters, lower case, markup, a quote,
  // a NUL byte and non-ASCII bytes.
  for (const char* initials : {"", "ABCD", "abc", "%3Cb%3E", "A%22", "A%00", "%C3%84"}) {
    const Reply r = server.Post(std::string("/api/runs?initials=") + initials, "x");
    EXPECT_EQ(r.status, 400) << initials;
    EXPECT_TRUE(r.json.contains("error"));
  }
  // Missing initials altogether also give 400.
  EXPECT_EQ(server.Post("/api/runs", "x").status, 400);
  // 5000 bytes exceed --max-body 4096, so the reply is 413.
  EXPECT_EQ(server.Post("/api/runs?initials=ABC", std::string(5000, 'x')).status, 413);
  int refused = 0;
  // The loop stops at the first 429, so refused is 1 if the limit was reached within 20 tries and
  // 0 otherwise.
  for (int i = 0; i < 20 && refused == 0; ++i) {
    refused += server.Post("/api/runs?initials=ABC", "1 tap space\n" + std::to_string(i) + " end\n").status == 429;
  }
  EXPECT_EQ(refused, 1) << "submissions are limited";
  EXPECT_EQ(server.Get("/api/runs/99").status, 404);
  // A non-numeric id gives 404, like an unknown one.
  EXPECT_EQ(server.Get("/api/runs/abc").status, 404);
  // limit must lie in 1..100: 0 and 101 are both refused.
  EXPECT_EQ(server.Get("/api/top?limit=0").status, 400);
  EXPECT_EQ(server.Get("/api/top?limit=101").status, 400);
  // A malformed board name gives 400 rather than an empty list, whether it holds markup or an SQL
  // fragment.
  EXPECT_EQ(server.Get("/api/top?board=%3Cscript%3E").status, 400);
  EXPECT_EQ(server.Get("/api/top?board=x%27%20OR%201%3D1").status, 400);
  int limited = 0;
  // Same pattern as above: stop at the first refused read within 40 tries.
  for (int i = 0; i < 40 && limited == 0; ++i) limited += server.Get("/api/top").status == 429;
  EXPECT_EQ(limited, 1) << "reads are limited too";
  // The earlier delete got 403, and this one gets 429, so the rate limit is checked before the
  // missing token file.
  EXPECT_EQ(server.Delete("/api/runs/1", "anything").status, 429) << "a removal is a write, limited as submissions are";
}

// A token file enables removal. An empty token, or one missing its last character, gets 401. The
// scores command's remove, reading the same file, deletes the run from the runs and the table.
TEST_P(ServerApi, TheOperatorRemovesARunWithTheTokenFromTheFile) {
  const std::string token = folder_ + "/token";
  WriteText(token, "a-long-operator-secret-0123456789\n");
  chmod(token.c_str(), 0600);
  ServerProcess server = Start({"--admin-token-file", token});
  const long long id = Submit(server, WholeGameRecording(), "OPS");
  ASSERT_EQ(server.WaitFinal(id)["state"], "verified");
  EXPECT_EQ(server.Delete("/api/runs/" + std::to_string(id), "").status, 401);
  EXPECT_EQ(server.Delete("/api/runs/" + std::to_string(id), "a-long-operator-secret-012345678").status, 401);
  const std::string removal = std::string(ZO_SCORES_PATH) + " remove " + std::to_string(id) + " --server " +
                              server.url + " --admin-token-file " + token + " >/dev/null";
  // The command-line remove reads the token from the same file and must exit 0.
  EXPECT_EQ(std::system(removal.c_str()), 0);
  EXPECT_EQ(server.Get("/api/runs/" + std::to_string(id)).status, 404);
  EXPECT_EQ(server.Get("/api/top").json.size(), 0u);
  // The right token now gets 404, not 401: the token passed and the run is gone, so the file's
  // trailing newline is not part of the token.
  EXPECT_EQ(server.Delete("/api/runs/" + std::to_string(id), "a-long-operator-secret-0123456789").status, 404);
}

// The submit command prints the verdict and exits 0 on a verified run, 1 on a rejection or a copy,
// and 2 on bad or missing initials.
TEST_P(ServerApi, TheSubmitCommandWaitsForTheVerdict) {
  ServerProcess server = Start();
  const std::string good = folder_ + "/good.txt";
  const std::string bad = folder_ + "/bad.txt";
  WriteText(good, WholeGameRecording());
  WriteText(bad, RecordingHeader() + "3000 end\n");
  const auto submit = [&](const std::string& file, const std::string& out) {
    const std::string command = std::string(ZO_SCORES_PATH) + " submit " + file + " --server " + server.url +
                                " --initials abc >" + out + " 2>&1";
    // WEXITSTATUS extracts the command's exit code from the status std::system returns.
    return WEXITSTATUS(std::system(command.c_str()));
  };
  EXPECT_EQ(submit(good, folder_ + "/good.out"), 0);
  const auto replayed = RunnerKeptGame(WholeGameRecording());
  EXPECT_NE(ReadText(folder_ + "/good.out").find("verified: score " + replayed["score"].dump()), std::string::npos)
      << ReadText(folder_ + "/good.out");
  EXPECT_EQ(submit(bad, folder_ + "/bad.out"), 1);
  EXPECT_NE(ReadText(folder_ + "/bad.out").find("rejected: no completed game"), std::string::npos);
  // Sending the good file a second time is a copy, so the command exits 1.
  EXPECT_EQ(submit(good, folder_ + "/again.out"), 1);
  EXPECT_NE(ReadText(folder_ + "/again.out").find("copy of run"), std::string::npos);
  EXPECT_EQ(server.Get("/api/top").json[0]["initials"], "ABC");
  // Bad or missing initials: the problem in one line and where the usage is, not the usage itself.
  for (const char* initials : {" --initials '<b>'", ""}) {
    const std::string out = folder_ + "/initials.out";
    const std::string command = std::string(ZO_SCORES_PATH) + " submit " + good + " --server " + server.url +
                                initials + " >" + out + " 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2) << initials;
    const std::string said = ReadText(out);
    // Exactly two lines: the problem, then the pointer to --help.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("initials"), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("zenthopulas-scores --help shows the usage\n")) << said;
  }
}

// With --web, files from the folder are served at / beside the server's own /table and
// /table-page.js. A path that climbs out of the folder gets 404.
TEST_P(ServerApi, TheBrowserBuildIsServedBesideTheTable) {
  const std::string web = folder_ + "/web";
  std::filesystem::create_directory(web);
  WriteText(web + "/index.html", "<!doctype html><title>game</title>");
  WriteText(web + "/table.js", "// the game page's own");
  ServerProcess server = Start({"--web", web, "--workers", "0"});
  for (const char* path : {"/", "/index.html"}) {
    const Reply page = server.Get(path);
    EXPECT_EQ(page.status, 200) << path;
    EXPECT_EQ(page.body, "<!doctype html><title>game</title>");
    // The game page's policy must allow WebAssembly compilation through 'wasm-unsafe-eval'.
    EXPECT_NE(page.header("Content-Security-Policy").find("'wasm-unsafe-eval'"), std::string::npos);
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    // The game's page offers to send a game only where this says a table answers.
    EXPECT_EQ(page.header("Score-Table"), "/table");
  }
  EXPECT_EQ(server.Get("/table").status, 200);
  EXPECT_NE(server.Get("/table-page.js").body.find("textContent"), std::string::npos);
  // table.js is not one of the server's own paths, so the folder's file of that name is served as
  // given.
  EXPECT_EQ(server.Get("/table.js").body, "// the game page's own");
  EXPECT_EQ(server.Get("/../etc/passwd").status, 404);
}

// For each of the server's own top-level names, a --web folder holding a directory of that name
// makes serve exit 1 with a message naming the hidden path.
TEST_P(ServerApi, ABrowserBuildThatWouldHideTheServersOwnPathsIsRefused) {
  for (const char* own : {"api", "table", "table-page.js"}) {
    const std::string web = folder_ + "/web-" + own;
    std::filesystem::create_directories(web + "/" + own);
    // The database path is quoted for the shell, and port 0 lets the system choose a port in case
    // the check does not stop the server first.
    const std::string command = std::string(ZO_SCORES_PATH) + " serve --listen 127.0.0.1:0 --db '" + db_ + "' --web " +
                                web + " >" + web + ".out 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << own;
    EXPECT_NE(ReadText(web + ".out").find("which would hide the server's own /" + std::string(own)), std::string::npos)
        << ReadText(web + ".out");
  }
}

// Runs every test of the suite once with SQLite and once with PostgreSQL.
ZO_BACKENDS(ServerApi);

}  // namespace
}  // namespace zo::test
