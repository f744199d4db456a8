// The headless runner replaying ten minutes of scripted play, run from the
// outside as tests and tools run it and timed by its CPU time: with nothing
// to show, drawing every frame for a picture at the end, and writing the
// full trace.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "figures.h"

extern char** environ;

namespace zo::bench {

namespace {

// Games started one after another: fire every few frames while the base
// sweeps from side to side; a space on the title starts the next game.
std::string LongPlayScript() {
  std::string text = "# ten minutes of play: fire often, sweep left and right\n";
  constexpr long long kSweep = 120;
  for (long long present = 1; present < kRunnerFrames; ++present) {
    if (present % kSweep == 20) text += std::to_string(present) + ((present / kSweep) % 2 ? " down right\n" : " down left\n");
    if (present % kSweep == 100) text += std::to_string(present) + ((present / kSweep) % 2 ? " up right\n" : " up left\n");
    if (present % 6 == 1) text += std::to_string(present) + " tap space\n";
  }
  return text;
}

constexpr const char* kTraceName = "trace.jsonl";

struct Folder {
  Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "zo-bench-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~Folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// CPU seconds the runner took (user and system, from the kernel's account
// of the child: unlike the time on the clock, what other programs on a busy
// machine take does not count), or a negative value when it failed.
double RunOnce(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1.0;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Replay(benchmark::State& state, const std::vector<std::string>& extra) {
  Folder folder;
  if (folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string script = folder.path + "/play.txt";
  std::ofstream(script) << LongPlayScript();
  std::vector<std::string> args = {ZO_SIM_PATH, "--dir", folder.path, "--input", script, "--frames",
                                   std::to_string(kRunnerFrames)};
  for (const std::string& e : extra) args.push_back(e.starts_with("DIR") ? folder.path + e.substr(3) : e);
  for (auto _ : state) {
    // The last run's trace (some 140 MB) goes first: the system frees its
    // pages when the file is cut, in the time of whichever run opens it.
    std::error_code ec;
    std::filesystem::remove(folder.path + "/" + kTraceName, ec);
    const double seconds = RunOnce(args);
    if (seconds < 0.0) {
      state.SkipWithError("the runner failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void Quiet(benchmark::State& state) { Replay(state, {}); }
void Drawing(benchmark::State& state) {
  Replay(state, {"--png-at", std::to_string(kRunnerFrames), "--png-dir", "DIR"});
}
void Trace(benchmark::State& state) { Replay(state, {"--trace", std::string("DIR/") + kTraceName}); }

constexpr int kRepetitions = 5;

}  // namespace

BENCHMARK(Quiet)->Name(kRunnerQuiet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
    ->Repetitions(Repetitions(kRepetitions))->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);
BENCHMARK(Drawing)->Name(kRunnerDrawing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
    ->Repetitions(Repetitions(kRepetitions))->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);
BENCHMARK(Trace)->Name(kRunnerTrace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
    ->Repetitions(Repetitions(kRepetitions))->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);

}  // namespace zo::bench
