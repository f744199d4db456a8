#!/usr/bin/env bash
# The real program in a real window: starts a private X server with a window
# manager and plays the game built in BUILD as a player would, with xdotool.
# The fixed-scale build runs the first-run session, the screen-mode switch,
# the close box, a run without a sound device and recordings and replays; the scaled build runs the
# resolution steps.
#
#   bash tests/window/run.sh BUILD
#   ZO_WINDOW_ONLY=NAME bash tests/window/run.sh BUILD   # one scenario alone
#
# NAME is one of the scenarios listed below for the build's display variant
# (session_test, screen_modes_test, no_sound_test, replay_test,
# closed_game_test; scaled_modes_test for the scaled build); any other name
# stops the run with the list.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: run.sh BUILD}" && pwd)
WORK=$(mktemp -d /tmp/zo-window.XXXXXX)
source "$here/lib.sh"
source "$here/session.sh"
source "$here/screen_modes.sh"
source "$here/no_sound.sh"
source "$here/scaled_modes.sh"
source "$here/replay.sh"
trap cleanup EXIT

for tool in Xvfb openbox xdotool xprop "$PYTHON"; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done
[ -x "$WINTOOL" ] || fail "$WINTOOL was not built (libx11-dev missing?)"

if grep -q '^ZO_FIXED_SCALE_DISPLAY:BOOL=OFF' "$BUILD/CMakeCache.txt"; then
  variant=scaled
  scenarios=(scaled_modes_test)
else
  variant=fixed-scale
  scenarios=(session_test screen_modes_test no_sound_test replay_test closed_game_test)
fi
if [ -n "${ZO_WINDOW_ONLY:-}" ] && [[ " ${scenarios[*]} " != *" $ZO_WINDOW_ONLY "* ]]; then
  fail "ZO_WINDOW_ONLY=$ZO_WINDOW_ONLY names no scenario of the $variant build; its scenarios: ${scenarios[*]}"
fi

start_x
start_queries
echo "== real window, $variant display ($BUILD)"
[ "$variant" = scaled ] || session_references
for scenario in "${scenarios[@]}"; do
  [ -z "${ZO_WINDOW_ONLY:-}" ] || [ "$ZO_WINDOW_ONLY" = "$scenario" ] || continue
  "$scenario"
done
rm -rf "$WORK"
echo "real-window tests passed"
