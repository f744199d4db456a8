#!/usr/bin/env bash
# Sets up, builds and runs every test: both display builds, warnings as errors.
# The fixed-scale build also builds the benchmarks (bench/run.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
for fixed in ON OFF; do
  dir=build-test-fixed-$fixed
  echo "== build with fixedScaleDisplay ${fixed}"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZO_WERROR=ON -DZO_FIXED_SCALE_DISPLAY="$fixed" \
    -DZO_BUILD_BENCH="$fixed" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
  echo "== the real program in a real window, fixedScaleDisplay ${fixed}"
  timeout 600 bash tests/window/run.sh "$dir"
  if [ "$fixed" = ON ]; then timeout 300 bash tests/window/install.sh "$dir"; fi
done
