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
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/keys.h"
#include "recording/recorder.h"
#include "recording/recording.h"
#include "scripted_platform.h"
#include "shell/session.h"
#include "sim_run.h"

// environ is passed to posix_spawn, so the runner sees the test's environment, including a TMPDIR
// set just before the spawn.
extern char** environ;

namespace zo {
namespace {

// Starts the runner with `args`; standard error goes to `errors`.
pid_t StartRunner(const std::vector<std::string>& args, const std::filesystem::path& errors) {
  // posix_spawn, unlike posix_spawnp, takes argv[0] as the path itself, with no PATH search.
  std::vector<std::string> all = {ZO_SIM_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into `all`, which must outlive the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The runner's descriptor 2 opens the errors file, truncated or created.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // pid stays -1 unless posix_spawn sets it, which callers check with pid > 0.
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its status, and a death by signal gives 1000 plus the signal. This keeps a
  // kill apart from a handled signal that exits with 128 + signal: SIGTERM gives 143 when handled
  // and 1015 when it kills.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Waits (bounded: a minute) until the file holds at least `bytes` bytes.
bool WaitForBytes(const std::filesystem::path& path, std::uintmax_t bytes) {
  // 6000 tries of 10 ms make the one-minute bound.
  for (int i = 0; i < 6000; ++i) {
    std::error_code ec;
    // On error, file_size returns the largest uintmax_t, which passes the size test. The !ec check
    // keeps a missing file from counting.
    if (std::filesystem::file_size(path, ec) >= bytes && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Each of SIGINT, SIGTERM and SIGHUP must end the run with status 128 + signal. The trace must end
// with an exit line, and the recording must be complete and end with a Close event.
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
    // Waiting for 100000 trace bytes makes sure the handlers are in place and that the last 200
    // bytes taken below exist.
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

// The script alternates down and up left every 10 presents up to 999,990: p = 10 gives down and p
// = 20 gives up. SIGKILL cannot be handled, so the recording is left cut short.
TEST(Session, ARecordingCutByAKillReplaysUpToItsLastWholePresent) {
  const auto dir = test::FreshFolder("session-kill");
  std::string script = "1 tap space\n";
  for (int p = 10; p < 1000000; p += 10) script += std::to_string(p) + (p % 20 ? " down left\n" : " up left\n");
  test::WriteFile(dir / "play.txt", script);
  const pid_t pid = StartRunner({"--dir", dir.string(), "--input", (dir / "play.txt").string(), "--frames",
                                 "1000000000", "--record", (dir / "rec.txt").string()},
                                dir / "errors.txt");
  // 4000 bytes ensures some whole presents were written before the kill.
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
  // A cut-short replay still exits 0, with exactly one warning line on standard error.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string warning = test::ReadFile(dir / "warning.txt");
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  EXPECT_NE(warning.find("cut short"), std::string::npos) << warning;
  // These are removed so the plain run below does not start from files the earlier runs left in
  // the folder.
  std::filesystem::remove(dir / "zo.cfg");
  std::filesystem::remove(dir / "zo.dat");
  // The plain run plays the same script for exactly lastPresent presents, writing trace.jsonl. Its
  // trace must equal the replay's, line for line.
  const auto plain = test::RunSim(dir, script, "--frames " + std::to_string(cut->lastPresent));
  const std::string replayed = test::ReadFile(dir / "replay.jsonl");
  // One trace line per present, so the replay must stop at lastPresent.
  EXPECT_EQ(static_cast<long long>(std::count(replayed.begin(), replayed.end(), '\n')), cut->lastPresent);
  EXPECT_TRUE(test::ReadFile(dir / "trace.jsonl") == replayed) << "the replay differs from the run it recorded";
  std::filesystem::remove_all(dir);
}

TEST(Session, AStoppedReplayRemovesItsFolder) {
  const auto dir = test::FreshFolder("session-signal-replay");
  const auto tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  // An escape at present 900000000 keeps the replay going until the signal.
  test::WriteFile(dir / "long.txt", "1 tap space\n900000000 tap escape\n");
  // TMPDIR is set only across the spawn, so only the runner's temporary folder goes under tmp.
  setenv("TMPDIR", tmp.c_str(), 1);
  const pid_t pid = StartRunner({"--replay", (dir / "long.txt").string(), "--trace", (dir / "trace.jsonl").string()},
                                dir / "errors.txt");
  unsetenv("TMPDIR");
  ASSERT_TRUE(WaitForBytes(dir / "trace.jsonl", 100000));
  // The replay has made its temporary folder while running. After SIGTERM, tmp must be empty
  // again.
  EXPECT_FALSE(std::filesystem::is_empty(tmp));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitStatus(pid), 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  std::filesystem::remove_all(dir);
}

// The same queued Escape either ends the replay at present 10 or is ignored, in which case the
// replay runs its 600 presents.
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
    // Trace lines starting with {"present" count presents.
    options.trace = [&presents](const std::string& line) { presents += line.rfind("{\"present\"", 0) == 0; };
    // The player's Escape, taken in after the tenth present.
    options.pngAt = {10};
    // The picture callback runs at the pngAt presents and serves only as a hook for queuing the
    // key.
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

TEST(Session, EveryCompletedGameIsKeptAndReplaysOnItsOwn) {
  const auto dir = test::FreshFolder("session-kept");
  // zo.dat holds 10, the score that counts as the best before any game.
  test::WriteFile(dir / "zo.dat", "10\r\n");
  // Random play: sweeps and shots until each game's lives are gone.
  std::string script;
  std::uint32_t seed = 7;
  // A fixed seed and linear congruential step make the play the same on every run. next(n) takes
  // bits above the lowest 16, modulo n.
  auto next = [&seed](std::uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  // Presents advance by 1 to 25. The key is left with chance 1/4, then right 1/3 of the rest,
  // otherwise space.
  for (long long present = 1; present < 8000; present += 1 + next(25)) {
    const char* key = next(4) == 0 ? "left" : next(3) == 0 ? "right" : "space";
    script += std::to_string(present) + (next(3) == 0 ? " down " : next(2) == 0 ? " up " : " tap ") + key + "\n";
  }
  std::string error;
  auto parsed = ParseInputScript(script, error);
  ASSERT_TRUE(parsed) << error;
  ScriptedPlatform machine(dir.string(), std::move(*parsed));
  Recorder recorder;
  SessionOptions options;
  options.recorder = &recorder;
  options.keepGames = true;
  // keptHistory 2 keeps the two newest game recordings. Files are numbered by game count, so
  // game-(count-2) is gone.
  options.keptHistory = 2;
  options.frames = 8000;
  std::vector<GameResult> games;
  options.gameKept = [&games](const GameResult& game) { games.push_back(game); };
  EXPECT_EQ(RunSession(machine, options), 0);
  ASSERT_GE(games.size(), 3u);
  const std::size_t count = games.size();
  const auto kept = dir / "recordings";
  // The last two, numbered on; the older ones went as new ones came.
  EXPECT_FALSE(std::filesystem::exists(kept / ("game-" + std::to_string(count - 2) + ".txt")));
  // Each replays on its own to its own game, marked as the one kept.
  for (int n : {static_cast<int>(count) - 1, static_cast<int>(count)}) {
    const GameResult& game = games[static_cast<std::size_t>(n - 1)];
    // The replay of game n prints n summary lines, one per game up to it, and only the last is
    // marked kept.
    const std::string command = std::string(ZO_SIM_PATH) + " --replay " + (kept / ("game-" + std::to_string(n) + ".txt")).string() +
                                " --summary > " + (dir / "summary.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string summary = test::ReadFile(dir / "summary.txt");
    // The search starts before the final newline, so rfind finds the opening brace of the last
    // line.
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
    // best is true exactly when a game beats every earlier score and the starting 10. best.txt
    // must be the recording whose end line matches that game's end.
    EXPECT_EQ(game.best, game.score > bar);
    if (game.score > bar) best = &game, bar = game.score;
  }
  ASSERT_NE(best, nullptr);
  EXPECT_NE(test::ReadFile(kept / "best.txt").find("\n" + std::to_string(best->end) + " end\n"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zo
