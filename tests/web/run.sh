#!/usr/bin/env bash
# The browser tests: builds the page (tools/web.sh), installs Chromium and
# the test's npm packages if needed, and runs run.mjs against the runner
# from the given native build folder (default: build).
#
#   bash tests/web/run.sh [BUILD] [--only NAME]
#
# --only NAME runs the one scenario of that name (run.mjs lists them; a name
# that is no scenario stops the run with the list). It sets ZO_WEB_ONLY,
# which run.mjs also takes from the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."
native=build
while (($#)); do
  case $1 in
    --only) export ZO_WEB_ONLY=${2:?--only needs a scenario name}; shift 2 ;;
    --only=*) export ZO_WEB_ONLY=${1#--only=}; [ -n "$ZO_WEB_ONLY" ] || { echo "--only needs a scenario name" >&2; exit 2; }; shift ;;
    -*) echo "usage: bash tests/web/run.sh [BUILD] [--only NAME]" >&2; exit 2 ;;
    *) native=$1; shift ;;
  esac
done
need=()
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
((${#need[@]} == 0)) || bash tools/install-deps.sh only "${need[@]}"
ZO_WEB_DIR=build-web-test bash tools/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# Every wait inside is bounded (see run.mjs); this bounds the whole run.
timeout 1200 node tests/web/run.mjs build-web-test "$native/zenthopulas-sim"
