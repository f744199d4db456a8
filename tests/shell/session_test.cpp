// A session's endings and outputs: stop signals end it as the close box does,
// outputs that cannot be written or that name one file twice are refused,
// and every completed game's recording is kept and replays on its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <set>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/keys.h"
#include "recording/recorder.h"
#include "recording/recording.h"
#include "support/scripted_platform.h"
#include "recording/replay_files.h"
#include "shell/session.h"
#include "shell/watched_game.h"
#include "support/sim_run.h"

extern char** environ;

namespace zo {
namespace {

// Starts the runner with `args`; standard error goes to `errors`.
pid_t StartRunner(const std::vector<std::string>& args, const std::filesystem::path& errors) {
  std::vector<std::string> all = {ZO_SIM_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Waits (bounded: a minute) until the file holds at least `bytes` bytes.
bool WaitForBytes(const std::filesystem::path& path, std::uintmax_t bytes) {
  for (int i = 0; i < 6000; ++i) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) >= bytes && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Session, StopSignalsEndTheRunAsTheCloseBoxDoes) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const auto dir = test::FreshFolder("session-signal");
    // Recording a run that would go on for hours, stopped once it has
    // written its first frames.
    test::WriteFile(dir / "play.txt", "1 tap space\n5 down left\n");
    const pid_t pid = StartRunner({"--dir", dir.string(), "--input", (dir / "play.txt").string(), "--frames",
                                   "1000000000", "--trace", (dir / "trace.jsonl").string(), "--record",
                                   (dir / "rec.txt").string()},
                                  dir / "errors.txt");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForBytes(dir / "trace.jsonl", 100000));
    kill(pid, signal);
    EXPECT_EQ(WaitStatus(pid), 128 + signal);
    const std::string trace = test::ReadFile(dir / "trace.jsonl");
    EXPECT_NE(trace.find("{\"exit\":" + std::to_string(128 + signal) + "}\n"), std::string::npos)
        << trace.substr(trace.size() - 200);
    std::string error;
    const auto recording = ParseRecording(test::ReadFile(dir / "rec.txt"), error);
    ASSERT_TRUE(recording) << error;
    EXPECT_FALSE(recording->cutShort);
    EXPECT_EQ(recording->script.events.back().action, ScriptAction::Close);
    std::filesystem::remove_all(dir);
  }
}

TEST(Session, ARecordingCutByAKillReplaysUpToItsLastWholePresent) {
  const auto dir = test::FreshFolder("session-kill");
  std::string script = "1 tap space\n";
  for (int p = 10; p < 1000000; p += 10) script += std::to_string(p) + (p % 20 ? " down left\n" : " up left\n");
  test::WriteFile(dir / "play.txt", script);
  const pid_t pid = StartRunner({"--dir", dir.string(), "--input", (dir / "play.txt").string(), "--frames",
                                 "1000000000", "--record", (dir / "rec.txt").string()},
                                dir / "errors.txt");
  ASSERT_TRUE(WaitForBytes(dir / "rec.txt", 4000));
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitStatus(pid), 1000 + SIGKILL);
  std::string error;
  const auto cut = ParseRecording(test::ReadFile(dir / "rec.txt"), error);
  ASSERT_TRUE(cut) << error;
  ASSERT_TRUE(cut->cutShort);
  // Its replay: one warning line, and every present up to the last whole one
  // as the recorded run showed it.
  const std::string command = std::string(ZO_SIM_PATH) + " --replay " + (dir / "rec.txt").string() + " --trace " +
                              (dir / "replay.jsonl").string() + " 2>" + (dir / "warning.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string warning = test::ReadFile(dir / "warning.txt");
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  EXPECT_NE(warning.find("cut short"), std::string::npos) << warning;
  std::filesystem::remove(dir / "zo.cfg");
  std::filesystem::remove(dir / "zo.dat");
  const auto plain = test::RunSim(dir, script, "--frames " + std::to_string(cut->lastPresent));
  const std::string replayed = test::ReadFile(dir / "replay.jsonl");
  EXPECT_EQ(static_cast<long long>(std::count(replayed.begin(), replayed.end(), '\n')), cut->lastPresent);
  EXPECT_TRUE(test::ReadFile(dir / "trace.jsonl") == replayed) << "the replay differs from the run it recorded";
  std::filesystem::remove_all(dir);
}

TEST(Session, AStoppedReplayRemovesItsFolder) {
  const auto dir = test::FreshFolder("session-signal-replay");
  const auto tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  test::WriteFile(dir / "long.txt", "1 tap space\n900000000 tap escape\n");
  setenv("TMPDIR", tmp.c_str(), 1);
  const pid_t pid = StartRunner({"--replay", (dir / "long.txt").string(), "--trace", (dir / "trace.jsonl").string()},
                                dir / "errors.txt");
  unsetenv("TMPDIR");
  ASSERT_TRUE(WaitForBytes(dir / "trace.jsonl", 100000));
  EXPECT_FALSE(std::filesystem::is_empty(tmp));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitStatus(pid), 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  std::filesystem::remove_all(dir);
}

TEST(Session, EscapeLeavesADesktopReplayAndOnlyThat) {
  std::string error;
  const auto recording = ParseRecording("1 tap space\n600 tap escape\n", error);
  ASSERT_TRUE(recording) << error;
  for (const bool escapeLeaves : {false, true}) {
    SCOPED_TRACE(escapeLeaves);
    HeadlessPlatform machine(test::FreshFolder("session-escape").string());
    SessionOptions options;
    options.replay = &*recording;
    options.escapeLeavesReplay = escapeLeaves;
    long long presents = 0;
    options.trace = [&presents](const std::string& line) { presents += line.rfind("{\"present\"", 0) == 0; };
    // The player's Escape, taken in after the tenth present.
    options.pngAt = {10};
    options.picture = [&machine](const Picture&, long long) { machine.QueueEvent({EventType::KeyDown, kKeyEscape}); };
    EXPECT_EQ(RunSession(machine, options), 0);
    EXPECT_EQ(presents, escapeLeaves ? 10 : 600);
  }
}

TEST(Session, OutputsThatCannotBeWrittenOrNameOneFileTwiceAreRefused) {
  const auto dir = test::FreshFolder("session-outputs");
  test::WriteFile(dir / "play.txt", "1 tap space\n");
  struct Case {
    const char* what;
    std::string args;
    int status;
    const char* error;
    bool playUntouched;
  };
  const std::string play = (dir / "play.txt").string();
  const Case cases[] = {
      {"a full disk under the trace", "--input " + play + " --frames 50 --trace /dev/full", 1, "cannot write the trace",
       true},
      {"the replay is the trace", "--replay " + play + " --trace " + play, 2, "the same file", true},
      {"the script is the recording", "--input " + play + " --record " + play, 2, "the same file", true},
      {"the recording is the trace", "--input " + play + " --record " + (dir / "x").string() + " --trace " +
                                          (dir / "." / "x").string(),
       2, "the same file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string command = std::string(ZO_SIM_PATH) + " --dir " + dir.string() + " " + c.args + " 2>" +
                                (dir / "errors.txt").string();
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    const std::string errors = test::ReadFile(dir / "errors.txt");
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(test::ReadFile(dir / "play.txt"), "1 tap space\n");
  }
  std::filesystem::remove_all(dir);
}

// The script's input as a script (a bad one fails the test).
InputScript Script(const std::string& text) {
  std::string error;
  auto parsed = ParseInputScript(text, error);
  EXPECT_TRUE(parsed) << error;
  return parsed ? std::move(*parsed) : InputScript{};
}

// A player's session over a scripted machine in `dir`, every game kept.
struct PlayerSession {
  PlayerSession(const std::filesystem::path& dir, const std::string& script) : machine(dir.string(), Script(script)) {
    options.recorder = &recorder;
    options.keepGames = true;
  }
  ScriptedPlatform machine;
  Recorder recorder;
  SessionOptions options;
};

// game-0007.txt: kept recordings sort in order in a listing.
std::string KeptName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "game-%04d.txt", number);
  return name;
}

TEST(Session, EveryCompletedGameIsKeptAndReplaysOnItsOwn) {
  const auto dir = test::FreshFolder("session-kept");
  test::WriteFile(dir / "zo.dat", "10\r\n");
  // Random play: sweeps and shots until each game's lives are gone.
  std::string script;
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (long long present = 1; present < 8000; present += 1 + next(25)) {
    const char* key = next(4) == 0 ? "left" : next(3) == 0 ? "right" : "space";
    script += std::to_string(present) + (next(3) == 0 ? " down " : next(2) == 0 ? " up " : " tap ") + key + "\n";
  }
  PlayerSession session(dir, script);
  session.options.keptHistory = 2;
  session.options.frames = 8000;
  std::vector<GameResult> games;
  session.options.gameKept = [&games](const GameResult& game) { games.push_back(game); };
  EXPECT_EQ(RunSession(session.machine, session.options), 0);
  ASSERT_GE(games.size(), 3u);
  const std::size_t count = games.size();
  const auto kept = dir / "recordings";
  // The last two, numbered on; the older ones went as new ones came.
  EXPECT_FALSE(std::filesystem::exists(kept / KeptName(static_cast<int>(count) - 2)));
  // Each replays on its own to its own game, marked as the one kept.
  for (int n : {static_cast<int>(count) - 1, static_cast<int>(count)}) {
    const GameResult& game = games[static_cast<std::size_t>(n - 1)];
    const std::string command = std::string(ZO_SIM_PATH) + " --replay " + (kept / KeptName(n)).string() +
                                " --summary > " + (dir / "summary.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string summary = test::ReadFile(dir / "summary.txt");
    const std::string last = summary.substr(summary.rfind('{', summary.size() - 2));
    EXPECT_EQ(test::Field(last, "score"), std::to_string(game.score)) << summary;
    EXPECT_EQ(test::Field(last, "end"), std::to_string(game.end)) << summary;
    EXPECT_EQ(test::Field(last, "kept"), "true") << summary;
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), n) << summary;
  }
  // The best is the last game that beat every score before it, 10 the first.
  std::int32_t bar = 10;
  const GameResult* best = nullptr;
  for (const GameResult& game : games) {
    EXPECT_EQ(game.best, game.score > bar);
    if (game.score > bar) best = &game, bar = game.score;
  }
  ASSERT_NE(best, nullptr);
  EXPECT_NE(test::ReadFile(kept / "best.txt").find("\n" + std::to_string(best->end) + " end\n"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A session of two games with a visit to the options between them: the
// first ended at once, the second played a little, then the title.
std::string TwoGames(const std::string& settings) {
  return RecordingHeader(settings, std::nullopt) +
         "1 tap space\n60 tap escape\n650 tap down\n660 tap space\n760 tap escape\n800 tap up\n810 tap space\n"
         "850 down left\n900 up left\n910 tap space\n960 tap space\n1010 tap space\n1100 tap escape\n1800 end\n";
}

// What a replay shows and hands out, run in a folder of its own.
struct Shown {
  std::vector<std::string> trace;  // without "ms"
  std::map<long long, std::vector<std::uint32_t>> pictures;
  long long shows = 0;     // pictures the machine was given
  std::uint64_t ms = 0;    // the time it waited
  bool missed = false;     // checked: no game starts at showFrom
};

// `checked`: showFrom is a claim that a game starts there.
Shown ShowReplay(const Recording& recording, long long showFrom, const std::set<long long>& pngAt,
                 bool checked = false) {
  TemporaryFolder folder;
  std::string error;
  EXPECT_TRUE(MakeReplayFolder(recording, folder, error)) << error;
  HeadlessPlatform machine(folder.path);
  Shown shown;
  SessionOptions options;
  options.replay = &recording;
  options.showFrom = showFrom;
  options.trace = [&shown](const std::string& line) {
    std::string plain = line;
    if (const auto at = plain.find("\"ms\":"); at != std::string::npos) plain.erase(at, plain.find(',', at) + 1 - at);
    shown.trace.push_back(plain);
  };
  options.pngAt = pngAt;
  options.picture = [&shown](const Picture& picture, long long present) { shown.pictures[present] = picture.pixels; };
  if (checked) options.showFromMissed = [&shown] { shown.missed = true; };
  EXPECT_EQ(RunSession(machine, options), 0);
  shown.shows = machine.Presents();
  shown.ms = machine.Ticks();
  return shown;
}

TEST(Session, AWatchedGameIsShownFromItsFirstPresentAsTheWholeReplayShowsIt) {
  std::string error;
  const auto recording = ParseRecording(TwoGames("0\r\n1.00000000\r\n2\r\n2\r\n0\r\n2\r\n"), error);
  ASSERT_TRUE(recording) << error;
  const auto last = FindWatchedGame(*recording, 0, error);
  const auto first = FindWatchedGame(*recording, 1, error);
  ASSERT_TRUE(last && first) << error;
  EXPECT_EQ(last->number, 2);
  EXPECT_GT(last->start, first->end);
  EXPECT_FALSE(FindWatchedGame(*recording, 3, error));
  EXPECT_EQ(error, "the recording holds 2 games; there is no game 3");

  const long long from = last->start;
  const std::set<long long> pngAt = {from, from + 1, from + 200, 1800};
  const Shown whole = ShowReplay(*recording, 0, pngAt);
  const Shown watched = ShowReplay(*recording, from, pngAt);
  ASSERT_EQ(whole.trace.size(), 1800u);
  const std::vector<std::string> tail(whole.trace.begin() + from - 1, whole.trace.end());
  EXPECT_EQ(watched.trace, tail);
  EXPECT_NE(watched.trace.front().find("\"screen\":\"game\""), std::string::npos) << watched.trace.front();
  EXPECT_EQ(watched.pictures, whole.pictures);
  // Only the game's presents were shown and paced (about 16.7 ms each).
  EXPECT_EQ(watched.shows, whole.shows - (from - 1));
  EXPECT_LE(watched.ms, static_cast<std::uint64_t>(17 * watched.shows));

  // Shown from a claimed start: the same where a game starts there; nothing
  // at all, and said so, anywhere else (inside or between games, past the end).
  const Shown claimed = ShowReplay(*recording, from, pngAt, true);
  EXPECT_FALSE(claimed.missed);
  EXPECT_EQ(claimed.trace, tail);
  EXPECT_EQ(claimed.pictures, whole.pictures);
  for (const long long wrong : {first->start + 1, from - 1, from + 1, 1801LL, 5000LL}) {
    const Shown refused = ShowReplay(*recording, wrong, pngAt, true);
    EXPECT_TRUE(refused.missed) << wrong;
    EXPECT_TRUE(refused.trace.empty() && refused.pictures.empty()) << wrong;
  }
}

TEST(Session, AGameClosedBeforeItsEndSavesABetterBestAndIsKeptUnfinished) {
  const auto dir = test::FreshFolder("session-closed");
  test::WriteFile(dir / "zo.dat", "10\r\n");
  // A first game ended at once; the second scores 50, then the window is closed.
  std::string script = "1 tap space\n60 tap escape\n600 tap space\n610 down right\n640 up right\n";
  for (int present = 650; present <= 1200; present += 30) script += std::to_string(present) + " tap space\n";
  script += "1250 close\n";
  PlayerSession session(dir, script);
  std::string trace;
  session.options.trace = [&trace](const std::string& line) { trace += line + "\n"; };
  EXPECT_EQ(RunSession(session.machine, session.options), 0);
  EXPECT_EQ(test::ReadFile(dir / "zo.dat"), "50\r\n");
  const auto kept = dir / "recordings";
  EXPECT_TRUE(std::filesystem::exists(kept / KeptName(1)));
  EXPECT_FALSE(std::filesystem::exists(kept / "best.txt"));
  const auto unfinished = kept / "game-0002-unfinished.txt";
  ASSERT_TRUE(std::filesystem::exists(unfinished));
  // It replays to the same close, and none of its games is the one it was
  // kept for: a score table finds no completed game in it.
  const std::string command = std::string(ZO_SIM_PATH) + " --replay " + unfinished.string() + " --summary --trace " +
                              (dir / "replay.jsonl").string() + " > " + (dir / "summary.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::ReadFile(dir / "replay.jsonl"), trace);
  const std::string summary = test::ReadFile(dir / "summary.txt");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << summary;
  EXPECT_EQ(summary.find("\"kept\":true"), std::string::npos) << summary;
  // Watching it shows the game it was closed in.
  std::string error;
  const auto recording = LoadRecording(unfinished.string(), error);
  ASSERT_TRUE(recording) << error;
  const auto watched = FindWatchedGame(*recording, 0, error);
  ASSERT_TRUE(watched) << error;
  EXPECT_EQ(watched->number, 2);
  EXPECT_EQ(watched->score, 50);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zo
