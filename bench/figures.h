#pragma once
// The figures the benchmarks must reach, each with its limit, and the
// reporter that prints them after the runs. With ZO_BENCH_SHORT set (CI),
// every benchmark runs fewer and shorter repetitions and a figure more than
// kShortMargin times worse than its limit fails the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zo::bench {

// Benchmark names, shared by the registrations and the figures table.
inline constexpr const char* kPlayFrameScale1 = "PlayFrame/wave1/scale1";
inline constexpr const char* kPlayFrameScale32 = "PlayFrame/wave1/scale3.2";
inline constexpr const char* kPlayFrameLowFormation = "PlayFrame/low_formation/scale1";
inline constexpr const char* kRunnerQuiet = "Runner/no_trace_no_pictures";
inline constexpr const char* kRunnerDrawing = "Runner/drawing_every_frame";
inline constexpr const char* kRunnerTrace = "Runner/full_trace";
inline constexpr const char* kRecordingFrame = "Recording/one_frame";
inline constexpr const char* kVerifyAgainstBare = "Verify/whole_game_against_bare_replay";

// Frames one replay of the runner covers (ten minutes at 60 a second).
inline constexpr long long kRunnerFrames = 36000;

// How much worse than its limit a figure may come out in the short mode:
// wide enough for a busy two-core machine, narrow enough for a real loss.
inline constexpr double kShortMargin = 4.0;

// True when ZO_BENCH_SHORT is set to anything but "" or "0".
bool ShortMode();
// Repetitions of a benchmark: `full`, or 3 in the short mode.
int Repetitions(int full);
// Seconds each repetition runs for at least: `full`, or a fifth of it in
// the short mode.
double MinSeconds(double full);
// The least of the repetitions, the statistic the figures use: in CPU time,
// what a run costs when nothing else on the machine gets in the way, which
// a busy machine only ever adds to.
double Least(const std::vector<double>& values);

// Collects the least of each benchmark's repetitions while printing the
// usual console report, then prints the figures table.
class FiguresReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  // False in the short mode when a figure is missing or more than
  // kShortMargin times worse than its limit.
  bool Passed() const { return passed_; }

 private:
  bool passed_ = true;
  std::map<std::string, double> leastSeconds_;
};

}  // namespace zo::bench
