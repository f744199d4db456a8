#pragma once
// The figures the benchmarks must reach, each with its limit, and the
// reporter that prints them after the runs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace zo::bench {

// Benchmark names, shared by the registrations and the figures table.
inline constexpr const char* kPlayFrameScale1 = "PlayFrame/wave1/scale1";
inline constexpr const char* kPlayFrameScale32 = "PlayFrame/wave1/scale3.2";
inline constexpr const char* kPlayFrameLowFormation = "PlayFrame/low_formation/scale1";
inline constexpr const char* kRunnerQuiet = "Runner/no_trace_no_pictures";
inline constexpr const char* kRunnerDrawing = "Runner/drawing_every_frame";
inline constexpr const char* kRunnerTrace = "Runner/full_trace";
inline constexpr const char* kRecordingFrame = "Recording/one_frame";

// Frames one replay of the runner covers (ten minutes at 60 a second).
inline constexpr long long kRunnerFrames = 36000;

// Collects the median of each benchmark's repetitions while printing the
// usual console report, then prints the figures table.
class FiguresReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::map<std::string, double> medianSeconds_;
};

}  // namespace zo::bench
