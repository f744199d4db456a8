#include "figures.h"

#include <cstdio>

namespace zo::bench {

namespace {

enum class Kind { MicrosAtMost, FramesPerSecondAtLeast };

struct Figure {
  const char* benchmark;
  const char* text;
  Kind kind;
  double limit;
};

constexpr Figure kFigures[] = {
    {kPlayFrameScale1, "play frame, wave 1, 4 bunkers, 10 shots, 320 x 240", Kind::MicrosAtMost, 100.0},
    {kPlayFrameScale32, "the same frame at scale 3.2, 1024 x 768", Kind::MicrosAtMost, 1500.0},
    {kPlayFrameLowFormation, "50 low invaders eroding 4 whole bunkers, 320 x 240", Kind::MicrosAtMost, 100.0},
    {kRunnerQuiet, "runner, no trace, no pictures", Kind::FramesPerSecondAtLeast, 20000.0},
    {kRunnerDrawing, "runner, drawing every frame", Kind::FramesPerSecondAtLeast, 8000.0},
    {kRunnerTrace, "runner, full trace", Kind::FramesPerSecondAtLeast, 3000.0},
    {kRecordingFrame, "what --record adds to a frame", Kind::MicrosAtMost, 5.0},
};

}  // namespace

void FiguresReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
    medianSeconds_[run.run_name.function_name] =
        run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
}

void FiguresReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n%-54s %14s %14s  %s\n", "figure (median of the repetitions)", "measured", "limit", "");
  for (const Figure& figure : kFigures) {
    const auto found = medianSeconds_.find(figure.benchmark);
    if (found == medianSeconds_.end()) continue;
    const double seconds = found->second;
    double measured = 0.0;
    const char* unit = "";
    bool met = false;
    if (figure.kind == Kind::MicrosAtMost) {
      measured = seconds * 1e6;
      unit = "us";
      met = measured <= figure.limit;
      std::printf("%-54s %11.1f %s %8s%5.0f %s  %s\n", figure.text, measured, unit, "<= ", figure.limit, unit,
                  met ? "ok" : "OVER");
    } else {
      measured = seconds > 0.0 ? static_cast<double>(kRunnerFrames) / seconds : 0.0;
      unit = "f/s";
      met = measured >= figure.limit;
      std::printf("%-54s %10.0f %s %8s%5.0f %s  %s\n", figure.text, measured, unit, ">= ", figure.limit, unit,
                  met ? "ok" : "UNDER");
    }
  }
  std::fflush(stdout);
}

}  // namespace zo::bench
