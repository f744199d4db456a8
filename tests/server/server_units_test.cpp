// The server's own readers of outside text: the runner's summary, the
// recording's header and end, and request values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <latch>
#include <thread>

#include "server/http/request_text.h"
#include "server/sandbox/sandbox.h"
#include "server/scores_options.h"
#include "server/store/store_pool.h"
#include "server/verify/recording_check.h"
#include "server/verify/summary.h"

namespace zo::scores {
namespace {

// KeptGame returns the one game whose line has kept true, here game 2 of the two lines. BoardOf
// names the board from bunkerCount and adds "-style-N" only when style is not 1: bunkerCount 3
// with style 1 gives "bunkers-3", and with style 3 gives "bunkers-3-style-3". An empty summary,
// one with no kept line, or one with two kept lines gives no game.
TEST(ServerUnits, TheSummaryGivesTheKeptGameAndRefusesAnythingElse) {
  // What the runner adds to each line: the style and the game's digests.
  const std::string marks = R"(,"style":1,"checkpoints":[[600,"00112233445566aa"],[1200,"ffeeddccbbaa9988"]],)"
                            R"("endDigest":"0123456789abcdef"})";
  // In each accepted line, presents equals end minus start: 900 = 920 − 20 here, and 5234 = 5354 −
  // 120 below. The bad line with presents 7 over start 0 and end 1 is refused.
  const std::string first = R"({"game":1,"score":120,"wave":1,"presents":900,"start":20,"end":920,"bunkerCount":4,"kept":false,)"
                          R"("style":1,"checkpoints":[[600,"00112233445566aa"]],"endDigest":"0123456789abcdef"})";
  const std::string kept = R"({"game":2,"score":1230,"wave":2,"presents":5234,"start":120,"end":5354,"bunkerCount":3,"kept":true)" + marks;
  // ParseSummary takes one JSON object per newline-ended line, in order.
  const auto game = KeptGame(ParseSummary(first + "\n" + kept + "\n"));
  ASSERT_TRUE(game);
  EXPECT_EQ(game->score, 1230);
  EXPECT_EQ(game->wave, 2);
  EXPECT_EQ(BoardOf(*game), "bunkers-3");
  ASSERT_EQ(game->checkpoints.size(), 2u);
  EXPECT_EQ(game->checkpoints[1].at, 1200);
  EXPECT_EQ(game->checkpoints[1].digest, "ffeeddccbbaa9988");
  EXPECT_EQ(game->endDigest, "0123456789abcdef");
  GameSummary styled = *game;
  styled.style = 3;
  EXPECT_EQ(BoardOf(styled), "bunkers-3-style-3");
  // Three refusals: no lines at all, lines with none kept, and two kept lines.
  EXPECT_FALSE(KeptGame(ParseSummary("")));
  EXPECT_FALSE(KeptGame(ParseSummary(first + "\n")));
  EXPECT_FALSE(KeptGame(ParseSummary(kept + "\n" + kept + "\n")));
  const std::string end = R"(,"style":1,"checkpoints":[],"endDigest":"0123456789abcdef"})";
  // Each line breaks one rule: a negative score, presents not matching end minus start, a quoted
  // score, a missing bunkerCount, a fractional score, no style, checkpoints or endDigest, a
  // checkpoint repeated at 600, a short digest, upper-case hex, a JSON array and text that is not
  // JSON.
  for (const std::string& bad : std::vector<std::string>{
           R"({"game":1,"score":-5,"wave":1,"presents":1,"start":0,"end":1,"bunkerCount":4,"kept":true)" + end,
           R"({"game":1,"score":5,"wave":1,"presents":7,"start":0,"end":1,"bunkerCount":4,"kept":true)" + end,
           R"({"game":1,"score":"5","wave":1,"presents":1,"start":0,"end":1,"bunkerCount":4,"kept":true)" + end,
           R"({"game":1,"score":5,"wave":1,"presents":1,"start":0,"end":1,"kept":true)" + end,
           R"({"game":1,"score":5.5,"wave":1,"presents":1,"start":0,"end":1,"bunkerCount":4,"kept":true)" + end,
           R"({"game":1,"score":5,"wave":1,"presents":1,"start":0,"end":1,"bunkerCount":4,"kept":true})",
           R"({"game":1,"score":5,"wave":1,"presents":900,"start":0,"end":900,"bunkerCount":4,"kept":true,"style":1,)"
           R"("checkpoints":[[600,"00112233445566aa"],[600,"00112233445566aa"]],"endDigest":"0123456789abcdef"})",
           R"({"game":1,"score":5,"wave":1,"presents":900,"start":0,"end":900,"bunkerCount":4,"kept":true,"style":1,)"
           R"("checkpoints":[[600,"0011"]],"endDigest":"0123456789abcdef"})",
           R"({"game":1,"score":5,"wave":1,"presents":1,"start":0,"end":1,"bunkerCount":4,"kept":true,"style":1,)"
           R"("checkpoints":[],"endDigest":"0123456789ABCDEF"})",
           R"([1,2,3])", "not json"}) {
    // The bad line comes after a good kept line, so one bad line must spoil the whole summary: a
    // problem is set and KeptGame gives nothing.
    const Summary summary = ParseSummary(kept + "\n" + bad + "\n");
    EXPECT_FALSE(summary.problem.empty()) << bad;
    EXPECT_FALSE(KeptGame(summary)) << bad;
  }
  // cutShort is an extra field that may be present. An empty checkpoints list is accepted.
  EXPECT_TRUE(ParseSummary(R"({"game":1,"score":5,"wave":1,"presents":1,"start":0,"end":1,"bunkerCount":4,)"
                           R"("kept":true,"cutShort":true)" + end)
                  .games[0]
                  .cutShort);
}

TEST(ServerUnits, TheHeaderAndEndLineAreCheckedBeforeAnyReplay) {
  const std::string header = "zenthopulas-recording 1\nversion 1.0.0\nfixedScaleDisplay 0\nzo.cfg missing\nzo.dat bytes 1\n";
  // The recording is loose on purpose: a leading "#" comment, a CRLF ending, a blank line and
  // extra spaces around "40   end". lastPresent comes from the end line, which gives 40.
  const RecordingFacts facts = ReadRecordingFacts("# note\n" + header + "3:1 down space\r\n\n  40   end \n");
  EXPECT_EQ(facts.problem, "");
  EXPECT_EQ(facts.version, "1.0.0");
  EXPECT_EQ(facts.fixedScaleDisplay, 0);
  EXPECT_EQ(facts.lastPresent, 40);
  // The canonical form drops the comment and the blank line, strips the CR and collapses runs of
  // spaces. Both spellings therefore reduce to the same text.
  EXPECT_EQ(CanonicalRecording("# note\n" + header + "3:1  down space\r\n\n  40   end \n"),
            CanonicalRecording(header + "3:1 down space\n40 end\n"));
  // With a limit of 8, the prefix keeps the header and the event at present 3. It drops the event
  // at 9 and the end line.
  EXPECT_EQ(CanonicalPrefix(header + "3 tap space\n9 tap left\n40 end\n", 8), header + "3 tap space\n");
}

// Each value as the game reads it, against what the options screen can give.
TEST(ServerUnits, RecordedSettingsAreOnesTheOptionsScreenCanGive) {
  // Each cfg is written as the escaped text of a "zo.cfg bytes" header field, with the backslashes
  // literal in the recording. problem is the expected start of the message, and empty means the
  // settings are accepted.
  const struct {
    const char* cfg;  // zo.cfg as a header field
    const char* problem;
  } cases[] = {
      {"16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n4\\r\\n", ""},
      {"0\\n3.20000005\\n3\\n0\\n0\\n0\\n", ""},
      {"16\\r\\n2.5\\r\\n2\\r\\n3\\r\\n1\\r\\n04\\r\\n", ""},
      {"0\\r\\n1.0\\r\\n2\\r\\n", ""},  // short: the rest read as 0
      {"16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n5\\r\\n", "zo.cfg line 6 (bunkers) is 5"},
      {"16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n1000\\r\\n", "zo.cfg line 6 (bunkers) is 1000"},
      {"16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n-1\\r\\n", "zo.cfg line 6 (bunkers) is -1"},
      {"16\\r\\n1.00000000\\r\\n4\\r\\n1\\r\\n1\\r\\n4\\r\\n", "zo.cfg line 3 (style) is 4"},
      {"16\\r\\n1.00000000\\r\\n$2\\r\\n4\\r\\n1\\r\\n4\\r\\n", "zo.cfg line 4 (backdrop) is 4"},
      {"16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n2\\r\\n4\\r\\n", "zo.cfg line 5 (colour) is 2"},
      {"32\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n4\\r\\n", "zo.cfg line 1 (screen depth) is 32"},
      {"16\\r\\n1.5\\r\\n1\\r\\n1\\r\\n1\\r\\n4\\r\\n", "zo.cfg line 2 (scale) is 1.5"},
      {"", "zo.cfg line 2 (scale) is 0"},
  };
  // fixedScaleDisplay 1 is used for every case; only the zo.cfg field changes.
  const std::string start = "zenthopulas-recording 1\nversion 1.0.0\nfixedScaleDisplay 1\n";
  for (const auto& c : cases) {
    const std::string problem = ReadRecordingFacts(start + "zo.cfg bytes " + c.cfg + "\nzo.dat missing\n9 end\n").problem;
    // An empty expected problem means ReadRecordingFacts must report none.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.cfg;
    } else {
      // rfind(..., 0) == 0 checks that the message starts with the text, so anything can follow
      // the named value.
      EXPECT_EQ(problem.rfind("settings out of range: " + std::string(c.problem), 0), 0u) << c.cfg << ": " << problem;
    }
  }
  // A missing zo.cfg is accepted as it is.
  EXPECT_EQ(ReadRecordingFacts(start + "zo.cfg missing\nzo.dat missing\n9 end\n").problem, "");
  // An unknown escape "\q" and a second value after "bytes 1" both make the header damaged, not
  // out of range.
  EXPECT_EQ(ReadRecordingFacts(start + "zo.cfg bytes 1\\q\nzo.dat missing\n9 end\n").problem.rfind("damaged recording", 0), 0u);
  EXPECT_EQ(ReadRecordingFacts(start + "zo.cfg missing\nzo.dat bytes 1 2\n9 end\n").problem.rfind("damaged recording", 0), 0u);
}

// Initials here have one to three characters from upper-case letters, digits and spaces. Lower
// case and markup characters are refused, and so is empty or four characters.
TEST(ServerUnits, RequestValuesAreReadStrictly) {
  EXPECT_EQ(ParseInitials("A Z"), "A Z");
  EXPECT_EQ(ParseInitials("9"), "9");
  for (const char* bad : {"", "ABCD", "ab", "<b", "A\"", "A&"}) EXPECT_FALSE(ParseInitials(bad)) << bad;
  // A listen address needs host:port with a port from 0 to 65535. An IPv6 host is written in
  // brackets and returned without them.
  EXPECT_EQ(ParseListen("127.0.0.1:8088")->port, 8088);
  EXPECT_EQ(ParseListen("[::1]:0")->host, "::1");
  for (const char* bad : {"127.0.0.1", ":80", "host:65536", "host:-1", "[::1", "a b:80"}) {
    EXPECT_FALSE(ParseListen(bad)) << bad;
  }
  // A server URL keeps the brackets in its host and drops the trailing slash of the base. It
  // defaults to port 80. It refuses https, other schemes, an empty host, port 0 and a query
  // string.
  const auto url = ParseServerUrl("http://[::1]:9000/scores/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "[::1]");
  EXPECT_EQ(url->port, 9000);
  EXPECT_EQ(url->base, "/scores");
  EXPECT_EQ(ParseServerUrl("http://example.test")->port, 80);
  for (const char* bad : {"https://x", "http://", "http://x:0", "ftp://x", "http://x/a?b"}) {
    EXPECT_FALSE(ParseServerUrl(bad)) << bad;
  }
  // A run id is a positive decimal integer. Zero, signs, exponents, empty text and a value too
  // large to hold are refused.
  EXPECT_EQ(ParseRunId("42"), 42);
  for (const char* bad : {"0", "-1", "1e3", "", "9999999999999999999"}) EXPECT_FALSE(ParseRunId(bad)) << bad;
  // The Bearer scheme is required, followed by a non-empty token.
  EXPECT_EQ(ParseBearer("Bearer abc"), "abc");
  EXPECT_FALSE(ParseBearer("Basic abc"));
  EXPECT_FALSE(ParseBearer("Bearer "));
  EXPECT_TRUE(SameSecret("abc", "abc"));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  // A secret that is only a prefix of the other does not match.
  EXPECT_FALSE(SameSecret("abc", "abcd"));
}

TEST(ServerUnits, TheCommandLinesAreTheDocumentedOnes) {
  std::string error;
  const auto serve = ParseScoresCommand({"serve"}, error);
  ASSERT_TRUE(serve);
  EXPECT_EQ(serve->serve.listen.host, "127.0.0.1");
  EXPECT_EQ(serve->serve.listen.port, 8088);
  const auto submit = ParseScoresCommand({"submit", "rec.txt", "--server", "http://127.0.0.1:8088", "--initials", "ab"}, error);
  ASSERT_TRUE(submit);
  // Unlike ParseInitials, the submit command upper-cases the initials, so "ab" becomes "AB".
  EXPECT_EQ(submit->submit.initials, "AB");
  const auto work = ParseScoresCommand({"work", "--db", "sqlite:x", "--workers", "3", "--db-connections", "4"}, error);
  ASSERT_TRUE(work);
  EXPECT_EQ(work->kind, ScoresCommand::Kind::Work);
  EXPECT_EQ(work->serve.workers, 3);
  EXPECT_EQ(work->serve.dbConnections, 4);
  // --help wins wherever it comes, even after a subcommand and its options.
  for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"submit", "--help"}, {"serve", "--workers", "2", "--help"}}) {
    const auto asked = ParseScoresCommand(help, error);
    ASSERT_TRUE(asked) << error;
    EXPECT_EQ(asked->kind, ScoresCommand::Kind::Help);
  }
  // Refusals include an option left without its value, an unusable listen address, submit without
  // --server or --initials, and --listen given to work. They also include backup without its
  // required argument, zero workers or connections, bad initials, an unknown or bare command, and
  // a memory body bound below the body bound.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"serve", "--workers"}, {"serve", "--listen", "nowhere"}, {"submit", "rec.txt"},
        {"work", "--listen", "127.0.0.1:0"}, {"backup", "copy.sqlite"}, {"backup", "--db", "sqlite:x"}, {"work", "--workers", "0"}, {"serve", "--db-connections", "0"},
        {"submit", "rec.txt", "--server", "http://x", "--initials", "<b>"}, {"remove", "1", "--server", "http://x"},
        {"serve", "--max-body", "8192", "--max-body-memory", "4096"}, {"play"}, {}}) {
    EXPECT_FALSE(ParseScoresCommand(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zo::scores

namespace zo::scores {
namespace {

// A folder of the test's own, removed with it.
struct TempFolder {
  // The process id in the name keeps concurrent test runs in separate folders.
  std::string path;
  explicit TempFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path().string() + "/zo-" + name + "-" + std::to_string(getpid())) {
    std::filesystem::create_directories(path);
  }
  // The destructor removes everything written under the folder.
  ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(ServerUnits, TheStorePoolKeepsToItsBoundAndAWaiterGivesUp) {
  const TempFolder temp("pool");
  const std::string& folder = temp.path;
  // The pool has two connections to one SQLite file, and a caller waits at most 100 ms for one.
  StorePool pool("sqlite:" + folder + "/t.sqlite", 2, std::chrono::milliseconds(100));
  // The schema is created before any other use of the store.
  pool.With([](Store& s) { s.Migrate(); });
  // Both connections held: a third caller waits its bound and gets StoreUnavailable.
  std::latch holding(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread> holders;
  for (int i = 0; i < 2; ++i) {
    holders.emplace_back([&] {
      pool.With([&](Store&) {
        holding.count_down();
        released.wait();
      });
    });
  }
  // From here both connections are held, so the third call must time out.
  holding.wait();
  EXPECT_THROW(pool.With([](Store& s) { return s.Boards(); }), StoreUnavailable);
  // Releasing and joining hands both connections back, so the next call gets one.
  release.set_value();
  for (std::thread& t : holders) t.join();
  EXPECT_NO_THROW(pool.With([](Store& s) { return s.Boards(); }));
  // Many callers at once share the two.
  StorePool busy("sqlite:" + folder + "/t.sqlite", 2, std::chrono::seconds(600));
  std::atomic<int> done{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      // No run was inserted, so Top is always empty and each call adds 1. done must reach 8 × 40 =
      // 320.
      for (int k = 0; k < 40; ++k) done += busy.With([](Store& s) { return s.Top("bunkers-4", 10).empty() ? 1 : 0; });
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(done, 8 * 40);
  // Peak is the most connections in use at once. The first pool had exactly two held together.
  EXPECT_EQ(pool.Peak(), 2);
  EXPECT_LE(busy.Peak(), 2);
}

TEST(ServerUnits, AClaimIsRenewedOnlyByItsHolder) {
  const TempFolder temp("renew");
  const std::string& folder = temp.path;
  // A single store is used here, without a pool.
  const auto store = OpenStore("sqlite:" + folder + "/t.sqlite");
  store->Migrate();
  NewRun run;
  run.initials = "ABC";
  run.recording = "x";
  run.recordingKey = "k";
  store->Insert(run);
  // Token "a" claims the one inserted run.
  const auto claim = store->ClaimNext("a", 1);  // lapses at once unless renewed
  ASSERT_TRUE(claim);
  // The renewal stretches the claim to 3,600,000, far past the test's run, so "b" finds nothing to
  // claim.
  EXPECT_TRUE(store->Renew(*claim, 3600 * 1000));
  EXPECT_FALSE(store->ClaimNext("b", 1000)) << "the renewed claim holds";
  // A copy of the claim with another token must not be able to renew it.
  Claim other = *claim;
  other.token = "b";
  EXPECT_FALSE(store->Renew(other, 3600 * 1000));
  // After the claim is released, even its own holder cannot renew it.
  store->Release(*claim);
  EXPECT_FALSE(store->Renew(*claim, 3600 * 1000)) << "given back";
}

}  // namespace
}  // namespace zo::scores
