#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html, page.js,
# zenthopulas.js, zenthopulas.wasm), installing Emscripten first if needed.
#   bash tools/web.sh          build
#   bash tools/web.sh serve    build, then serve it at http://127.0.0.1:8080/
# ZO_WEB_DIR chooses another build folder; ZO_FIXED_SCALE_DISPLAY=OFF builds
# the scaled display variant.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ZO_WEB_DIR:-build-web}
bash tools/install-deps.sh web
# Debian's emcc runs under the system's node, which may not look in
# /usr/share/nodejs for the modules it needs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZO_WERROR=ON \
  -DZO_FIXED_SCALE_DISPLAY="${ZO_FIXED_SCALE_DISPLAY:-ON}" >/dev/null
cmake --build "$dir" -j"${ZO_JOBS:-4}"
size=$(($(stat -c %s "$dir/zenthopulas.js") + $(stat -c %s "$dir/zenthopulas.wasm")))
echo "built $dir/index.html (zenthopulas.js + zenthopulas.wasm: $size bytes)"
if [ "${1:-}" = serve ]; then
  echo "serving http://127.0.0.1:8080/ (Ctrl+C stops)"
  exec python3 -m http.server 8080 --bind 127.0.0.1 --directory "$dir"
fi
