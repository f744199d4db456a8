// One play frame, logic and drawing, from the same starting state each time.
#include <benchmark/benchmark.h>

#include "figures.h"
#include "game/game_loop.h"
#include "play_scene.h"

namespace zo::bench {

namespace {

// Restore runs with timing paused, so each iteration times only PlayFrame, and always from the
// same state. Without it, each frame would start from the invaders, shots and bunkers that the
// previous frame left. DoNotOptimize keeps the frame's result from being optimised away.
void MeasureFrames(benchmark::State& state, PlayScene& scene) {
  for (auto _ : state) {
    state.PauseTiming();
    Restore(scene);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PlayFrame(scene.program));
  }
}

void WaveOneAtScale1(benchmark::State& state) {
  // The scene is built once per run, outside the timed loop, so its start-up is not measured.
  const auto scene = WaveOneScene(1.0f);
  MeasureFrames(state, *scene);
}

void WaveOneAtScale32(benchmark::State& state) {
  const auto scene = WaveOneScene(3.2f);
  MeasureFrames(state, *scene);
}

void LowFormation(benchmark::State& state) {
  const auto scene = LowFormationScene();
  MeasureFrames(state, *scene);
}

constexpr int kRepetitions = 15;
constexpr double kSecondsPerRepetition = 0.1;

}  // namespace

// The name must match the entry in kFigures for the reporter to find it. The "min" statistic
// computed by Least is the aggregate the reporter keeps; in short mode it is the least of 3
// repetitions of at least 0.02 s.
BENCHMARK(WaveOneAtScale1)
    ->Name(kPlayFrameScale1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(MinSeconds(kSecondsPerRepetition))
    ->Repetitions(Repetitions(kRepetitions))
    ->ComputeStatistics("min", Least)
    ->DisplayAggregatesOnly(true);
BENCHMARK(WaveOneAtScale32)
    ->Name(kPlayFrameScale32)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(MinSeconds(kSecondsPerRepetition))
    ->Repetitions(Repetitions(kRepetitions))
    ->ComputeStatistics("min", Least)
    ->DisplayAggregatesOnly(true);
BENCHMARK(LowFormation)
    ->Name(kPlayFrameLowFormation)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(MinSeconds(kSecondsPerRepetition))
    ->Repetitions(Repetitions(kRepetitions))
    ->ComputeStatistics("min", Least)
    ->DisplayAggregatesOnly(true);

}  // namespace zo::bench
