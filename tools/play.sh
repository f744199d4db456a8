#!/usr/bin/env bash
# Sets up, builds the game and its headless runner, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZO_BUILD_TESTS=OFF -DZO_BUILD_SERVER=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zenthopulas zenthopulas-sim
exec ./build/zenthopulas
