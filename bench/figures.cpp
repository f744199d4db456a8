/*
 * Turns the benchmark library's reports into a table of figures, each checked against a fixed
 * limit. The library calls ReportRuns as each benchmark's runs end, and it keeps the "min"
 * aggregate in seconds under the benchmark's name. Finalize runs once after all runs. It converts
 * each kept time to microseconds or frames a second, compares it with its limit in kFigures and
 * prints a console row, then prints either a README table or the short-mode verdict. The
 * short-mode helpers shorten the registrations made elsewhere, and a miss in short mode clears the
 * flag that main returns.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace zo::bench {

namespace {

// A MicrosAtMost figure passes when it is at or below its limit; a FramesPerSecondAtLeast figure
// passes when it is at or above it.
enum class Kind { MicrosAtMost, FramesPerSecondAtLeast };

struct Figure {
  const char* benchmark;
  const char* text;    // in the console table
  const char* readme;  // in the README's table
  Kind kind;
  double limit;
};

// Each benchmark name must match a registered name exactly, since Finalize looks it up in
// leastSeconds_; an entry that never reports counts as missing.
constexpr Figure kFigures[] = {
    {kPlayFrameScale1, "play frame, wave 1, 4 bunkers, 10 shots, 320 x 240", "play frame, scale 1",
     Kind::MicrosAtMost, 100.0},
    {kPlayFrameScale32, "the same frame at scale 3.2, 1024 x 768", "play frame, scale 3.2", Kind::MicrosAtMost,
     1500.0},
    {kPlayFrameLowFormation, "50 low invaders eroding 4 whole bunkers, 320 x 240",
     "play frame, fifty low invaders eroding four whole bunkers, scale 1", Kind::MicrosAtMost, 100.0},
    {kRunnerQuiet, "runner, no trace, no pictures", "runner, no trace, no pictures", Kind::FramesPerSecondAtLeast,
     400000.0},
    {kRunnerDrawing, "runner, drawing every frame", "runner, drawing every frame (`--png-at` its last present)",
     Kind::FramesPerSecondAtLeast, 8000.0},
    {kRunnerTrace, "runner, full trace", "runner, full trace", Kind::FramesPerSecondAtLeast, 48000.0},
    {kRecordingFrame, "what --record adds to a frame", "what `--record` adds to a frame (12 intakes, 8 joystick reads)",
     Kind::MicrosAtMost, 5.0},
};

// The figure in its unit: microseconds, or frames a second.
double Measured(const Figure& figure, double seconds) {
  if (figure.kind == Kind::MicrosAtMost) return seconds * 1e6;
  // A runner figure turns one replay's seconds into a rate: 0.09 s for kRunnerFrames 36000 gives
  // 400,000 frames a second. Zero seconds gives 0 instead of a division by zero.
  return seconds > 0.0 ? static_cast<double>(kRunnerFrames) / seconds : 0.0;
}

// How many times worse than its limit the figure is (below 1: within it).
double TimesWorse(const Figure& figure, double measured) {
  if (figure.kind == Kind::MicrosAtMost) return measured / figure.limit;
  // For rates the ratio is inverted so that above 1 still means worse: 200,000 against a 400,000
  // limit gives 2. A zero rate counts as infinitely worse.
  return measured > 0.0 ? figure.limit / measured : INFINITY;
}

// 460000 -> "460,000": three significant digits, thousands apart.
std::string Thousands(double value) {
  // Keeps three significant digits: 461234 has a log10 of about 5.66, which floors to 5, so step
  // is 1000 and the value becomes 461000. Below 1000 the step is 1, so the value is only rounded.
  const double step = value >= 1000.0 ? std::pow(10.0, std::floor(std::log10(value)) - 2.0) : 1.0;
  const std::string digits = std::to_string(static_cast<long long>(std::round(value / step) * step));
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it, so "461000"
    // becomes "461,000".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string Micros(double micros) {
  char text[32];
  if (micros >= 1000.0) {
    std::snprintf(text, sizeof text, "%g ms", micros / 1000.0);
  } else {
    // Fractional values under 10 keep one decimal (2.5 us); whole values, and any value of 10 or
    // more, keep none.
    std::snprintf(text, sizeof text, micros < 10.0 && micros != std::trunc(micros) ? "%.1f us" : "%.0f us", micros);
  }
  return text;
}

}  // namespace

bool ShortMode() {
  const char* value = std::getenv("ZO_BENCH_SHORT");
  // Unset, empty and "0" count as off; any other value counts as on.
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

int Repetitions(int full) { return ShortMode() ? 3 : full; }

double MinSeconds(double full) { return ShortMode() ? full / 5.0 : full; }

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void FiguresReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Keeps only the "min" aggregate that the registrations compute with Least, and skips single
    // repetitions, other aggregates and failed runs.
    if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") continue;
    // CPU time, steadier than the clock's on a busy machine: the process's
    // own, or for the runner the child's, which it reports as manual time.
    const double time = run.run_name.time_type == "manual_time" ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    // Dividing by the unit's multiplier puts every benchmark in seconds: 50 reported in
    // microseconds (multiplier 1e6) becomes 5e-5 s.
    leastSeconds_[run.run_name.function_name] = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
}

void FiguresReporter::Finalize() {
  ConsoleReporter::Finalize();
  const bool shortMode = ShortMode();
  std::printf("\n%-54s %14s %14s  %s\n", "figure (CPU time, least of the repetitions)", "measured", "limit", "");
  std::string rows;
  for (const Figure& figure : kFigures) {
    const auto found = leastSeconds_.find(figure.benchmark);
    if (found == leastSeconds_.end()) {
      // Left out by a filter, or failed: the short mode runs them all.
      if (shortMode) {
        std::printf("%-54s %14s\n", figure.text, "no figure");
        passed_ = false;
      }
      continue;
    }
    const double measured = Measured(figure, found->second);
    const double worse = TimesWorse(figure, measured);
    // The verdict compares with the limit itself, but short mode only fails beyond kShortMargin.
    // So a row marked OVER at 3 times its limit still passes.
    const char* verdict = worse <= 1.0 ? "ok" : figure.kind == Kind::MicrosAtMost ? "OVER" : "UNDER";
    std::string note;
    if (worse > kShortMargin) {
      char text[64];
      std::snprintf(text, sizeof text, " (%.1f times worse than the limit)", worse);
      note = text;
      if (shortMode) passed_ = false;
    }
    if (figure.kind == Kind::MicrosAtMost) {
      std::printf("%-54s %11.1f us %8s%5.0f us  %s%s\n", figure.text, measured, "<= ", figure.limit, verdict,
                  note.c_str());
      // README rows are gathered only for figures that reported, and they are printed only in full
      // mode.
      rows += std::string("| ") + figure.readme + " | " + Micros(measured) + " | at most " + Micros(figure.limit) +
              " |\n";
    } else {
      std::printf("%-54s %10.0f f/s %8s%6.0f f/s  %s%s\n", figure.text, measured, ">= ", figure.limit, verdict,
                  note.c_str());
      rows += std::string("| ") + figure.readme + " | " + Thousands(measured) + " frames/s | at least " +
              Thousands(figure.limit) + " |\n";
    }
  }
  if (shortMode) {
    std::printf("\nshort mode: %s (a figure more than %.0f times worse than its limit fails)\n",
                passed_ ? "passed" : "FAILED", kShortMargin);
  } else {
    // The README's table, pasted from here.
    char date[16];
    const std::time_t now = std::time(nullptr);
    // The date is in UTC, so it does not depend on the machine's time zone.
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::printf("\nMeasured on %s by `bash bench/run.sh`:\n\n| figure | measured | limit |\n|---|---|---|\n%s", date,
                rows.c_str());
  }
  std::fflush(stdout);
}

}  // namespace zo::bench
