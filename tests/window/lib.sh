# Shared pieces of the real-window tests, sourced by run.sh, install.sh and
# the package test: a private X server with a window manager, the game
# started in a folder of its own, keys typed as a player types them, and
# waits that always end.
#
# No check counts on the game getting its frames in time. The game runs with
# --trace (its state at every present) and --record (every key it took in,
# stamped with the present before it), and the tests wait on those: a key is
# typed only once the one before was read in a frame of its own, a held key
# is let go once the trace shows what it was held for. trace_query.py reads
# both files with a JSON parser and answers each question; shell only starts
# and stops processes and puts the steps in order. Every wait is a poll with
# a generous limit (20 to 30 s) that only a broken game reaches.
#
# Needs BUILD (the build folder) and WORK (a scratch folder) to be set.

WINDOW_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCREEN_SIZE=1280x1024
WINTOOL="$BUILD/zo_wintool"
SIM="$BUILD/zenthopulas-sim"
# Debian's python3, before a version manager's shim earlier in PATH.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
GAME_PID=""
GAME_TRACE=""  # the running game's --trace and --record files
GAME_REC=""
XVFB_PID=""
WM_PID=""
MARKS_PID=""  # session.sh's audio marks
QUERY_PID=""  # trace_query.py answering questions (start_queries)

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
    sleep 0.05
  done
}

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop_pid "$QUERY_PID"
  stop_pid "$MARKS_PID"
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
  wait_for 30 test -s "$number" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$number")"
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 30 wm_running || fail "the window manager did not start"
}

# Copies the game into a new empty folder and starts it there, its trace and
# recording beside the folder (DIR.jsonl, DIR.rec). Extra arguments are
# environment settings (NAME=value).
start_game() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$BUILD/zenthopulas" "$dir/"
  GAME_TRACE="$dir.jsonl"
  GAME_REC="$dir.rec"
  (cd "$dir" && exec env "$@" ./zenthopulas --trace "$GAME_TRACE" --record "$GAME_REC" \
    >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
  GAME_PID=$!
}

# Questions to trace_query.py, with its command-line words; game_query asks
# about the running game's trace and recording. Conditions are FIELD OP VALUE
# in one word (screen==game, baseX>=70); see trace_query.py. One
# trace_query.py answers them all, started by start_queries: it reads each
# file on from where it left it, and a question costs no process start (a
# busy machine starts a process in tenths of a second).
start_queries() {
  coproc QUERY_SERVER { exec "$PYTHON" "$WINDOW_DIR/trace_query.py" --serve; }
  QUERY_PID=$QUERY_SERVER_PID
  # Descriptors of its own, which subshells keep (bash closes a coprocess's).
  exec {QUERY_IN}>&"${QUERY_SERVER[1]}" {QUERY_OUT}<&"${QUERY_SERVER[0]}"
}
# Prints the answer's lines up to the status line, and returns that status.
query() {
  local IFS=$'\x1f' line
  printf '%s\n' "$*" >&"$QUERY_IN"
  while IFS= read -r -t 300 line <&"$QUERY_OUT"; do
    [[ $line != $'\x1e'* ]] || return "${line:1}"
    printf '%s\n' "$line"
  done
  echo "trace_query.py gave no answer to: $*" >&2
  return 3
}
game_query() { query --trace "$GAME_TRACE" --rec "$GAME_REC" "$@"; }

# The last present in the trace (0 before the first one).
last_present() { game_query last-present; }
# Whether the last present's line has every CONDITION.
shows_now() { game_query --quiet last-has "$@"; }

# Waits up to LIMIT seconds until a present from the last one on has every
# CONDITION; SHOWN_AT is that present.
SHOWN_AT=0
wait_trace() {
  local limit=$1
  shift
  SHOWN_AT=$(game_query --until "$limit" first-present --from last "$@") || fail "the game never showed $*"
}
# Waits until the trace has reached present N, or the game has ended.
wait_present() { game_query --until 30 present-reached "$1" || fail "the game made no present $1"; }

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

# Waits until the game's window shows AREA with the focus, and then for a
# present made after that: the display's opening, the full-screen
# vertical-blank probe and the key flush that follows them are over, so keys
# typed from now on count.
wait_window() {
  wait_for 30 window_ready "$1" || fail "window area '$(window_area)' (focus $(xdotool getwindowfocus)), expected '$1'"
  wait_present $(($(last_present) + 1))
}

# Waits until the screen shows the runner's title picture REF, drawn at
# REF_SCALE display pixels per logical pixel, enlarged SCALE times at (X, Y),
# all but the pulsing invader: the title's frames have begun (after the
# full-screen vertical-blank probe and the key flush that follows every
# opening of the display, or after the game-over text).
wait_title() {
  local ref=$1 x=$2 y=$3 scale=$4 k=${5:-1}
  "$WINTOOL" compare --until 30 --exclude $((80 * k)) $((60 * k)) $((160 * k)) $((160 * k)) \
    "$ref" 0 0 :root "$x" "$y" $((320 * k)) $((240 * k)) "$scale" >/dev/null || fail "the title is not shown"
}

# How many presses (EDGE down) or releases (up) of KEY the game has taken
# in so far.
key_count() { game_query key-count "$1" "$2"; }

# Waits until the game has taken in an EDGE (down or up) of KEY beyond the
# first COUNT, and a frame has read it. KEY_STAMP is the present before that
# intake.
KEY_STAMP=0
key_taken() {
  KEY_STAMP=$(game_query --until 30 key-read "$1" "$2" "$3") || fail "the game did not take in and read $1 $2"
}

# Keys as a player types them, each press read in a frame after the one
# before (xdotool sends a key's press and release before it returns).
keys() {
  local k before
  for k in "$@"; do
    before=$(key_count "$k" down)
    xdotool key "$k"
    key_taken "$k" down "$before"
  done
}

# Holds KEY down until the trace shows every CONDITION, then lets it go and
# waits until the release was read.
hold_until() {
  local key=$1 before
  shift
  before=$(key_count "$key" up)
  xdotool keydown "$key"
  wait_trace 30 "$@"
  xdotool keyup "$key"
  key_taken "$key" up "$before"
}

# Presses F10 and waits until the frame that read it is over; both
# screenshots are then written. Copies the PNG to OUT.
screenshot() {
  local dir=$1 out=$2
  rm -f "$dir/screenshot.png" "$dir/screenshot.jpg"
  keys F10
  keep_screenshot "$dir" "$out"
}
# Checks the screenshots in DIR that F10 wrote and copies the PNG to OUT.
keep_screenshot() {
  local dir=$1 out=$2
  [ -s "$dir/screenshot.png" ] && [ -s "$dir/screenshot.jpg" ] || fail "F10 wrote no screenshots"
  cp "$dir/screenshot.png" "$out"
  [ "$(head -c 3 "$dir/screenshot.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ] || fail "screenshot.jpg is no JPEG"
}

# Holds KEY until the trace shows the base DISTANCE pixels further (Right) or
# back (Left), then takes a screenshot to OUT in which the base is to be
# seen: the trace shows it standing (no death sequence) and at least that
# far from where it started in every frame F10 may have captured. An
# invader's bomb may hit the base meanwhile; then it is moved again from
# where it stands anew. Prints the x it started from.
move_and_screenshot() {
  local key=$1 distance=$2 dir=$3 out=$4 x target op
  for _ in 1 2 3 4 5; do
    wait_trace 30 deathTimer==0
    x=$(game_query field baseX --at "$SHOWN_AT")
    x=${x%.*}
    if [ "$key" = Right ]; then target=$((x + distance)) op='>='; else target=$((x - distance)) op='<='; fi
    hold_until "$key" "baseX$op$target" deathTimer==0
    screenshot "$dir" "$out"
    if game_query --quiet every-present "$KEY_STAMP" $((KEY_STAMP + 2)) deathTimer==0 "baseX$op$target"; then
      echo "$x"
      return 0
    fi
  done
  fail "the base was hit every time it was moved"
}

# Fires, and as soon as the trace shows the shot clear of the base (8 of its
# pixels above row 212) takes a screenshot to OUT. The picture is that of a
# frame from the present before F10's intake to two presents later; the
# shot must be in flight and clear of the base, the base standing still
# and the score unchanged in all of them. The shot flies for about a
# second; F10 is typed as soon as the trace shows the shot clear, with all
# else asked before. When F10 reaches the game later than that (a busy
# machine), the shot is fired again, up to five times. SHOT_PRESENT is the
# last of those presents.
SHOT_PRESENT=0
fire_and_screenshot() {
  local dir=$1 out=$2 before before_f10 x score
  for _ in 1 2 3 4 5; do
    wait_trace 30 playerShotActive==false deathTimer==0
    before=$(key_count space down)
    before_f10=$(key_count F10 down)
    rm -f "$dir/screenshot.png" "$dir/screenshot.jpg"
    xdotool key space
    game_query --until 30 first-present --from "$SHOWN_AT" playerShotActive==true 'playerShotY<=204' >/dev/null ||
      fail "the shot never climbed clear of the base"
    xdotool key F10
    key_taken F10 down "$before_f10"
    keep_screenshot "$dir" "$out"
    SHOT_PRESENT=$((KEY_STAMP + 2))
    x=$(game_query field baseX --at "$KEY_STAMP")
    score=$(game_query field score --at "$KEY_STAMP")
    game_query --quiet every-present "$KEY_STAMP" "$SHOT_PRESENT" playerShotActive==true 'playerShotY<=204' \
      'playerShotY>=0' deathTimer==0 "baseX==$x" "score==$score" && return 0
    (($(key_count space down) > before)) || fail "the game did not take in space"
  done
  fail "F10 was never read while a shot was in flight"
}

expect_first_run_files() {
  local dir=$1 scale=$2
  wait_for 30 test -s "$dir/zo.dat" || fail "zo.cfg and zo.dat were not created"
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

# The runner's picture of the running game's present P (default: the last
# one), drawn from the game's recording up to it: what the window shows at
# that present whatever the game's course (a shot that hit or missed).
# Copied to OUT.
replay_picture() {
  local out=$1 p=${2:-$(last_present)} dir="$WORK/replay-picture"
  mkdir -p "$dir"
  rm -f "$dir"/frame-*.png
  game_query recording-until "$p" >"$dir/rec.txt"
  timeout 120 "$SIM" --replay "$dir/rec.txt" --png-at "$p" --png-dir "$dir" >/dev/null 2>"$dir/stderr.txt" ||
    fail "the runner could not replay the recording so far: $(cat "$dir/stderr.txt")"
  cp "$dir/frame-$p.png" "$out"
}

audio_size() { stat -c %s "$1"; }
audio_reaches() { [ "$(audio_size "$1")" -ge "$2" ]; }

# Prints the peak sample and the longest silence in bytes FROM .. TO of FILE.
audio_peak() { "$WINTOOL" audio "$1" "$2" "$3" | awk '{print $2}'; }
