#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html and the page's
# scripts, zenthopulas.js, zenthopulas.wasm, the icons, the manifest and the
# service worker sw.js), installing Emscripten first if needed.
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
# The page: sw.js and every file it keeps (it lists them).
files=$(sed -n 's/^  "\([^"]*\)": "[0-9a-f]*",\{0,1\}$/\1/p' "$dir/sw.js")
size=0 packed=0
files="$files sw.js"
for f in $files; do
  size=$((size + $(stat -c %s "$dir/$f")))
  packed=$((packed + $(gzip -9 -c "$dir/$f" | wc -c)))
done
echo "built $dir/index.html (the page's $(echo "$files" | wc -w) files: $size bytes, $packed gzipped)"
if [ "${1:-}" = serve ]; then
  echo "serving http://127.0.0.1:8080/ (Ctrl+C stops)"
  exec python3 -m http.server 8080 --bind 127.0.0.1 --directory "$dir"
fi
