#!/usr/bin/env bash
# zenthopulas.exe in a real Wine window on a private X server: it opens,
# replays a recording to the runner's trace, takes keys typed with xdotool
# and records them (the Linux runner replays that recording to the same
# trace), keeps zo.cfg, zo.dat and its screenshots in %APPDATA%\zenthopulas,
# and with no sound device says so in one line and plays on.
#
#   bash tests/windows/window.sh WINDOWS_BUILD LINUX_BUILD
# LINUX_BUILD gives the runner, zo_wintool and the real-window tests' helpers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
WINBUILD=$(cd "${1:?usage: window.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
BUILD=$(cd "${2:?usage: window.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
WORK=$(mktemp -d /tmp/zo-windows-window.XXXXXX)
source "$root/tests/window/lib.sh"
source "$here/lib.sh"
# WORK goes once Wine has stopped writing to its prefix; a failure keeps it,
# with its screen grab, to look at.
trap 'status=$?; cleanup; stop_wine; [ "$status" -ne 0 ] || rm -rf "$WORK"' EXIT

# Starts the game under Wine with ARGS (Unix paths as Windows paths), its
# output in DIR.
start_windows_game() {
  local dir=$1
  shift
  mkdir -p "$dir"
  win_args "$@"
  "$WINE64" "$WINBUILD/zenthopulas.exe" "${WIN_ARGS[@]}" >"$dir/stdout.txt" 2>"$dir/stderr.txt" &
  GAME_PID=$!
}

window_focused() {
  local w
  w=$(game_window)
  [ -n "$w" ] && [ "$(xdotool getwindowfocus)" = "$w" ]
}

echo "== the Windows game in a real Wine window ($WINBUILD)"
start_x
start_queries
start_wine
export SDL_RENDER_DRIVER=software
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n1)
data="$appdata/zenthopulas"

step "a recording replayed in the window ends by itself with the runner's trace"
replay="$WORK/replay"
mkdir -p "$replay/sim"
cat >"$replay/script.txt" <<'SCRIPT'
20 tap space
40 down right
90 up right
95 tap space
130 tap escape
SCRIPT
"$SIM" --dir "$replay/sim" --input "$replay/script.txt" --record "$replay/rec.txt" --frames 400 >/dev/null
SDL_AUDIODRIVER=dummy start_windows_game "$replay" --replay "$replay/rec.txt" --trace "$replay/real.jsonl"
expect_exit_0 120
"$SIM" --replay "$replay/rec.txt" --trace "$replay/sim.jsonl" >/dev/null
presents=$(query --trace "$replay/real.jsonl" last-present)
((presents > 100)) || fail "the replay's trace is short: $presents presents"
query same-but-ms "$replay/real.jsonl" "$replay/sim.jsonl" || fail "the window's replay differs from the runner's"

step "no sound device: keys typed, recorded, saved in the data folder"
play="$WORK/play"
rm -rf "$data"
GAME_TRACE="$play/real.jsonl"
GAME_REC="$play/rec.txt"
SDL_AUDIODRIVER=zo-no-such-driver start_windows_game "$play" --trace "$GAME_TRACE" --record "$GAME_REC"
wait_for 30 window_focused || fail "no focused window named ZENTHOPULAS"
wait_trace 30 screen==title
keys space
wait_trace 30 screen==game
hold_until Right 'baseX>=70'
keys space F10
wait_for 30 test -s "$data/screenshot.png" || fail "no screenshot.png in $data"
keys Escape
wait_trace 30 screen==title
keys Escape
expect_exit_0 30
for file in zo.cfg zo.dat screenshot.png screenshot.jpg; do
  [ -s "$data/$file" ] || fail "$file is not in $data: $(ls "$data")"
done
[ "$(wc -l <"$play/stderr.txt")" = 1 ] && grep -q '^zenthopulas: no sound device could be opened (.*); playing without sound' "$play/stderr.txt" ||
  fail "the game did not say in one line that it plays without sound: $(cat "$play/stderr.txt")"
"$SIM" --replay "$GAME_REC" --trace "$play/sim.jsonl" >/dev/null
query same-but-ms "$GAME_TRACE" "$play/sim.jsonl" || fail "the runner's replay of the window's recording differs"
echo "the Windows game's window tests passed"
