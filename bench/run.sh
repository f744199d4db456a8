#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them on one core: the play
# frame at scale 1 and 3.2, the formation's worst case, and the runner
# replaying ten minutes of play three ways. Prints each figure beside its
# limit. Extra arguments go to the benchmark program (--benchmark_filter=...);
# ZO_BENCH_BUILD names another build folder.
#
#   bash bench/run.sh            # figures
#   python3 bench/measure_window.py build-bench   # the game in a real window
#   bash bench/page.sh           # the page's frame against the native one
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
dir=${ZO_BENCH_BUILD:-build-bench}  # the build folder
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZO_BUILD_BENCH=ON -DZO_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target zo_bench zenthopulas zo_floor zo_present_probe
# One core, the one that was idlest over the last half second.
core=$(bash bench/idle_core.sh)
echo "== benchmarks on core $core"
exec taskset -c "$core" "$dir/bench/zo_bench" "$@"
