#!/usr/bin/env bash
# The browser tests: builds the page (tools/web.sh), installs Chromium and
# the test's npm packages if needed, and runs run.mjs against the runner
# from the given native build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${1:-build}
need=()
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
((${#need[@]} == 0)) || bash tools/install-deps.sh only "${need[@]}"
ZO_WEB_DIR=build-web-test bash tools/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# Every wait inside is bounded (see run.mjs); this bounds the whole run.
timeout 1200 node tests/web/run.mjs build-web-test "$native/zenthopulas-sim"
