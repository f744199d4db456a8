#!/usr/bin/env bash
# The page's frame cost against the native one, on the same machine and the
# same core: builds the page (tools/web.sh) and the benchmarks (as
# bench/run.sh does), then runs the native play frame at scale 1 (wave 1,
# four bunkers, ten shots; logic and drawing) and the page's ?bench of the
# same frame in headless Chromium, both on the idlest core, and prints each
# figure and their ratio. ZO_WEB_DIR and ZO_BENCH_BUILD name other folders.
#
#   bash bench/page.sh
set -euo pipefail
cd "$(dirname "$0")/.."
web=${ZO_WEB_DIR:-build-web}
dir=${ZO_BENCH_BUILD:-build-bench}
ZO_WEB_DIR=$web bash tools/web.sh >/dev/null
bash tools/install-deps.sh
command -v chromium >/dev/null || bash tools/install-deps.sh only chromium nodejs npm
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZO_BUILD_BENCH=ON -DZO_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j"${ZO_JOBS:-4}" --target zo_bench >/dev/null
[ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
core=$(bash bench/idle_core.sh)
echo "== on core $core"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
taskset -c "$core" "$dir/bench/zo_bench" --benchmark_filter='^PlayFrame/wave1/scale1/' \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null
page=$(taskset -c "$core" node tests/web/bench.mjs "$web")
python3 - "$out" "$page" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
native = {r["aggregate_name"]: r["real_time"] for r in runs if r.get("run_type") == "aggregate"}
page = json.loads(sys.argv[2])
print(f"native play frame, scale 1:  median {native['median']:7.1f} us, least {native['min']:7.1f} us")
print(f"page play frame (?bench):    median {page['frameUs']:7.1f} us, least {page['frameMinUs']:7.1f} us")
print(f"page present to the canvas:  median {page['presentUs']:7.1f} us, least {page['presentMinUs']:7.1f} us")
print(f"page / native: median {page['frameUs'] / native['median']:.2f}x, least {page['frameMinUs'] / native['min']:.2f}x (goal: at most 2x)")
PY
