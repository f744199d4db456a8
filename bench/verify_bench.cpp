// What the score server's verification of a recording costs against a bare
// `zenthopulas-sim --replay FILE --summary` of the same recording: each
// iteration runs the bare replay and then the server's whole verification
// (temporary folder, sandbox, runner, verdict), each timed on the clock,
// since a worker is busy for that long. The sandbox is the server's: one
// sandbox host kept for all the replays, started before the first. The recording is the runner's
// record of the scripted whole game (48 seconds of play, about 2,900
// presents); the sandbox costs about the same for any length, so longer
// games come nearer to the bare cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "figures.h"
#include "server/verify/verify.h"

extern char** environ;

namespace zo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Runs `args` with its output dropped; false when it did not exit with 0.
bool RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void VerifyAgainstBare(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("zo-bench-verify-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "run");
  const std::string file = (folder / "whole-game.txt").string();
  if (!RunQuietly({ZO_SIM_PATH, "--dir", (folder / "run").string(), "--input", ZO_WHOLE_GAME_SCRIPT, "--record", file})) {
    state.SkipWithError("the runner could not record the game");
    return;
  }
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  const std::string recording = text.str();

  scores::Verifier verifier;
  std::string note;
  verifier.sandbox = scores::PrepareSandbox(scores::SandboxLimits{}, {ZO_SIM_PATH, "--version"}, note, ZO_SCORES_PATH);
  verifier.runners[ZO_FIXED_SCALE_DISPLAY] = {ZO_SIM_PATH, ZO_VERSION};
  verifier.tempRoot = folder.string();
  double bare = 0.0;
  double verified = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RunQuietly({ZO_SIM_PATH, "--replay", file, "--summary"})) {
      state.SkipWithError("the bare replay failed");
      break;
    }
    const double bareSeconds = SecondsSince(start);
    const auto verifyStart = Clock::now();
    std::string detail;
    const auto verdict = scores::VerifyRecording(verifier, recording, detail);
    const double verifySeconds = SecondsSince(verifyStart);
    if (!verdict || !verdict->verified) {
      state.SkipWithError(("not verified: " + (verdict ? verdict->reason : std::string("cancelled"))).c_str());
      break;
    }
    state.SetIterationTime(verifySeconds);
    bare += bareSeconds;
    verified += verifySeconds;
  }
  const auto n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["verify_ms"] = verified / n * 1e3;
    state.counters["ratio"] = verified / bare;
  }
  state.SetLabel(!verifier.sandbox.bubblewrap         ? "limits alone"
                 : verifier.sandbox.hostProgram.empty() ? "bubblewrap for each replay and limits"
                                                        : "sandbox host and limits");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(VerifyAgainstBare)
    ->Name(kVerifyAgainstBare)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(ShortMode() ? 5 : 40)
    ->Repetitions(Repetitions(5))
    ->ComputeStatistics("min", Least)
    ->DisplayAggregatesOnly(true);

}  // namespace zo::bench
