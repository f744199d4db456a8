# Shared pieces of the real-window tests, sourced by run.sh and install.sh:
# a private X server with a window manager, the game started in a folder of
# its own, keys typed as a player types them, and waits that always end.
#
# Needs BUILD (the build folder) and WORK (a scratch folder) to be set.

SCREEN_SIZE=1280x1024
WINTOOL="$BUILD/zo_wintool"
SIM="$BUILD/zenthopulas-sim"
GAME_PID=""
XVFB_PID=""
WM_PID=""

fail() {
  echo "FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && "$WINTOOL" grab "$WORK/failure.png" 2>/dev/null && echo "  screen at the failure: $WORK/failure.png" >&2
  exit 1
}

step() { echo "-- $*"; }

# Runs the command until it succeeds or LIMIT seconds have passed.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop_pid "$GAME_PID"
  stop_pid "$WM_PID"
  stop_pid "$XVFB_PID"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# A virtual screen of SCREEN_SIZE at 24 bits with a window manager on it.
start_x() {
  local number="$WORK/display-number"
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_SIZE}x24" -nolisten tcp -ac 3>"$number" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  wait_for 15 test -s "$number" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$number")"
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 15 wm_running || fail "the window manager did not start"
}

# Copies the game into a new empty folder and starts it there. Extra
# arguments are environment settings (NAME=value).
start_game() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$BUILD/zenthopulas" "$dir/"
  (cd "$dir" && exec env "$@" ./zenthopulas >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
  GAME_PID=$!
}

# Waits up to LIMIT seconds for the game to end; fails unless its status is 0.
expect_exit_0() {
  local limit=$1
  local end=$((SECONDS + limit))
  while kill -0 "$GAME_PID" 2>/dev/null; do
    ((SECONDS < end)) || fail "the game did not quit within ${limit} s"
    sleep 0.1
  done
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$status" -eq 0 ] || fail "the game quit with status $status"
}

game_window() { xdotool search --onlyvisible --name '^ZENTHOPULAS$' 2>/dev/null | tail -n1; }

window_area() {
  local w
  w=$(game_window)
  [ -n "$w" ] && "$WINTOOL" area "$w"
}

# The game's window shows AREA ("X Y W H") and has the keyboard focus.
window_ready() {
  local w
  w=$(game_window)
  [ -n "$w" ] && [ "$("$WINTOOL" area "$w")" = "$1" ] && [ "$(xdotool getwindowfocus)" = "$w" ]
}

wait_window() {
  wait_for 15 window_ready "$1" || fail "window area '$(window_area)' (focus $(xdotool getwindowfocus)), expected '$1'"
  sleep 0.3  # the full-screen vertical-blank probe and the first frames
}

# Waits until the screen shows the runner's title picture REF, drawn at
# REF_SCALE display pixels per logical pixel, enlarged SCALE times at (X, Y),
# all but the pulsing invader: the title's frames have begun (after the
# full-screen vertical-blank probe and the key flush that follows every
# opening of the display, or after the game-over text).
wait_title() {
  local ref=$1 x=$2 y=$3 scale=$4 k=${5:-1}
  "$WINTOOL" compare --until 15 --exclude $((80 * k)) $((60 * k)) $((160 * k)) $((160 * k)) \
    "$ref" 0 0 :root "$x" "$y" $((320 * k)) $((240 * k)) "$scale" >/dev/null || fail "the title is not shown"
}

# Keys as a player types them: far enough apart to land in separate frames.
keys() { xdotool key --delay 200 "$@"; sleep 0.2; }
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Presses KEYS (xdotool key arguments), then waits until both screenshots
# were written anew; copies the PNG to OUT. Without keys, just F10.
screenshot() {
  local dir=$1 out=$2
  shift 2
  rm -f "$dir/screenshot.png" "$dir/screenshot.jpg"
  if (($#)); then xdotool key "$@"; else keys F10; fi
  wait_for 5 test -s "$dir/screenshot.png" -a -s "$dir/screenshot.jpg" || fail "F10 wrote no screenshots"
  sleep 0.2
  cp "$dir/screenshot.png" "$out"
  [ "$(head -c 3 "$dir/screenshot.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ] || fail "screenshot.jpg is no JPEG"
}

# Fires and takes a screenshot a few frames later, in one go, so that the
# shot is still on its way up in the picture.
fire_and_screenshot() { screenshot "$1" "$2" space sleep 0.15 key F10; }

expect_first_run_files() {
  local dir=$1 scale=$2
  wait_for 10 test -s "$dir/zo.dat" || fail "zo.cfg and zo.dat were not created"
  printf '16\r\n%s\r\n1\r\n1\r\n1\r\n4\r\n' "$scale" | cmp -s - "$dir/zo.cfg" || fail "zo.cfg: $(od -c "$dir/zo.cfg")"
  printf '1000\r\n' | cmp -s - "$dir/zo.dat" || fail "zo.dat: $(od -c "$dir/zo.dat")"
}

# The runner's pictures of a scripted run in a fresh folder: sim_pictures NAME
# FRAMES PNG-LIST SCRIPT-LINES...; pictures land in $WORK/NAME/frame-N.png.
sim_pictures() {
  local name=$1 frames=$2 list=$3
  shift 3
  local dir="$WORK/$name"
  mkdir -p "$dir"
  printf '%s\n' "$@" >"$dir/input.txt"
  timeout 60 "$SIM" --dir "$dir" --input "$dir/input.txt" --frames "$frames" --png-at "$list" \
    --trace "$dir/trace.jsonl" >/dev/null || fail "the runner failed for $name"
}

audio_size() { stat -c %s "$1"; }
audio_reaches() { [ "$(audio_size "$1")" -ge "$2" ]; }

# Prints the peak sample and the longest silence in bytes FROM .. TO of FILE.
audio_peak() { "$WINTOOL" audio "$1" "$2" "$3" | awk '{print $2}'; }
