#!/usr/bin/env bash
# Sets up, builds and runs every test: both display builds, warnings as errors.
# The fixed-scale build also builds the benchmarks and runs them in their
# short mode, which fails on a figure more than 4 times worse than its limit
# (bench/run.sh runs them in full).
# A third build, with Clang's address and undefined-behaviour sanitizers,
# runs the whole suite again and each fuzz target for a fixed count.
# In between, the Debian packages are built and tried (tests/package/run.sh
# for the game, tests/package/scores.sh for the score server).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/check_includes.sh
jobs=$(nproc)
for fixed in ON OFF; do
  dir=build-test-fixed-$fixed
  echo "== build with fixedScaleDisplay ${fixed}"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZO_WERROR=ON -DZO_FIXED_SCALE_DISPLAY="$fixed" \
    -DZO_BUILD_BENCH="$fixed" >/dev/null
  cmake --build "$dir" -j"$jobs"
  # The runner is the program without any device: it links no SDL.
  if ldd "$dir/zenthopulas-sim" | grep -i sdl; then echo "zenthopulas-sim links SDL" >&2; exit 1; fi
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
  if [ "$fixed" = ON ]; then
    echo "== the benchmarks, short: a figure more than 4 times worse than its limit fails"
    ZO_BENCH_SHORT=1 "$dir/bench/zo_bench"
  fi
  echo "== the real program in a real window, fixedScaleDisplay ${fixed}"
  timeout 600 bash tests/window/run.sh "$dir"
  if [ "$fixed" = ON ]; then timeout 300 bash tests/window/install.sh "$dir"; fi
done

# Windows: cross-built by mingw-w64 over libraries built from Debian's
# sources (cached in ~/.cache/zenthopulas-windows), tested under Wine.
echo "== the Windows build under Wine"
bash tools/windows.sh setup
BUILD=build-windows-fixed-ON bash tools/windows.sh game
timeout 900 bash tests/windows/unit_tests.sh build-windows-fixed-ON
timeout 600 bash tests/windows/sim_equal.sh build-test-fixed-ON build-windows-fixed-ON
timeout 600 bash tests/windows/window.sh build-windows-fixed-ON build-test-fixed-ON
bash tools/windows_package.sh build-windows-fixed-ON
timeout 300 bash tests/windows/installer.sh build-windows-fixed-ON
BUILD=build-windows-fixed-OFF ZO_WINDOWS_TESTS=OFF ZO_WINDOWS_TARGETS=zenthopulas-sim \
  bash tools/windows.sh game -DZO_FIXED_SCALE_DISPLAY=OFF
timeout 600 bash tests/windows/sim_equal.sh build-test-fixed-OFF build-windows-fixed-OFF

echo "== the browser build in a real Chromium"
bash tests/web/run.sh build-test-fixed-ON

# The Debian package: a Release build packed by cpack, checked by lintian,
# installed with apt-get, played by a new user, removed without a trace.
timeout 900 bash tests/package/run.sh build-package
# The score server's package: lintian, systemd-analyze verify, installed,
# started as its own user the way its unit does, sent a game, purged.
timeout 900 bash tests/package/scores.sh build-package-scores

dir=build-test-sanitize
echo "== sanitizer build: clang-14, address and undefined behaviour, with the fuzz targets"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZO_WERROR=ON \
  -DZO_SANITIZE=ON -DZO_FUZZ=ON >/dev/null
cmake --build "$dir" -j"$jobs"
# SDL_FRAMEBUFFER_ACCELERATION=0: SDL would otherwise draw the test windows
# of its off-screen driver through the GL driver, which it unloads before
# the leak check, leaving leaks no suppression can name.
suppressions="$PWD/tools/lsan-suppressions.txt"
(cd "$dir" && SDL_FRAMEBUFFER_ACCELERATION=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$suppressions" ctest --output-on-failure -j"$jobs")
