// Runs every benchmark, then prints each figure beside its limit. A full
// run reports the figures; a short one (ZO_BENCH_SHORT=1, as CI runs it)
// exits with 1 when a figure is missing or far beyond its limit.
#include <benchmark/benchmark.h>

#include "figures.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zo::bench::FiguresReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Passed() ? 0 : 1;
}
