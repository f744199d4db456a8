// Runs every benchmark, then prints each figure beside its limit. Figures
// are reported, never enforced: the exit status only says whether it ran.
#include <benchmark/benchmark.h>

#include "figures.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zo::bench::FiguresReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
