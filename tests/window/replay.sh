# Recordings made in the real window: a whole run played with xdotool under
# --record and --trace, replayed by the runner to the same trace in every
# field but ms; the same with the close box as the ending; and --replay
# --game N in the real window, which shows that game from its first present,
# ends by itself, writes the same trace as from that present on and leaves
# zo.cfg and zo.dat as they were. Sourced by run.sh (fixed-scale build).

# Starts the game in DIR (a new folder) with ARGS, without a sound device.
start_game_with() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$BUILD/zenthopulas" "$dir/"
  (cd "$dir" && exec env SDL_AUDIODRIVER=dummy ./zenthopulas "$@" >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
  GAME_PID=$!
  GAME_TRACE="$dir/real.jsonl"
  GAME_REC="$dir/rec.txt"
}


# The runner's replay of DIR/rec.txt has DIR/real.jsonl's trace but for ms.
expect_same_replay() {
  local dir=$1
  timeout 120 "$SIM" --replay "$dir/rec.txt" --trace "$dir/sim.jsonl" >/dev/null 2>"$dir/sim-stderr.txt" ||
    fail "the runner's replay failed: $(cat "$dir/sim-stderr.txt")"
  local presents
  presents=$(query --trace "$dir/real.jsonl" last-present)
  ((presents > 100)) || fail "the real trace is short: $presents presents"
  query same-but-ms "$dir/real.jsonl" "$dir/sim.jsonl" || fail "the runner's replay differs from the real game ($dir)"
}

# Starts a new game when the last one has ended: on a busy machine the base
# may have lost its lives before the script is through.
ensure_game() {
  shows_now screen==game && return 0
  wait_trace 30 screen==title
  keys space
  wait_trace 30 screen==game
}

replay_test() {
  local dir="$WORK/replay" again="$WORK/replay-close" watch="$WORK/replay-watch"
  step "a whole run recorded in the real window"
  mkdir -p "$dir"
  printf '10\r\n' >"$dir/zo.dat"  # a best score any hit beats
  start_game_with "$dir" --record rec.txt --trace real.jsonl
  wait_window "0 0 1280 1024"
  keys Down space  # the options screen
  keys Down Down space Down space Down space Down space space Escape
  keys Up space  # a game
  hold_until Right 'baseX>=70'  # out from behind the first bunker
  local before_left before_space before_right
  before_left=$(key_count Left up)
  xdotool keydown Left keyup Left  # a press shorter than one frame
  key_taken Left up "$before_left"
  before_left=$(key_count Left up)
  before_space=$(key_count space up)
  xdotool keydown Left keydown space  # two keys changing within one frame
  wait_present $(($(last_present) + 15))
  xdotool keyup Left keyup space
  key_taken Left up "$before_left"
  key_taken space up "$before_space"
  before_right=$(key_count Right up)
  # Presses this close together may reach the game as one press and key
  # repeats (SDL's reading of equal X11 time stamps); at least one is read.
  xdotool key --delay 0 Right Right Right
  key_taken Right up "$before_right"
  local shot_present
  for _ in 1 2 3; do
    ensure_game
    keys F10  # read in a game (the game-over text takes no screenshot)
    shot_present=$(last_present)
    [ ! -s "$dir/screenshot.png" ] || break
  done
  # Shots until a score beats the best score of 10.
  for _ in $(seq 30); do
    ensure_game
    keys space
    wait_trace 30 playerShotActive==false
    ! shows_now 'score>10' || break
    ! shows_now 'hiScore>10' || break  # scored in a game that has ended
  done
  shows_now 'score>10' || shows_now 'hiScore>10' || fail "thirty shots did not score more than 10"
  ensure_game
  keys Escape  # ends the game: GAME OVER is typed, then the title
  wait_trace 30 screen==title
  keys Down Down space  # QUIT
  expect_exit_0 30
  [ "$(game_query exit-status)" = 0 ] || fail "the real trace has no exit line with status 0"
  for screen in options game gameover; do
    game_query first-present "screen==$screen" >/dev/null || fail "the run never showed $screen"
  done
  [ -s "$dir/screenshot.png" ] || fail "F10 wrote no screenshot"
  [ "$(tr -d '\r\n' <"$dir/zo.dat")" -gt 10 ] || fail "no new best score: zo.dat $(od -c "$dir/zo.dat")"
  game_query recording-has down escape || fail "the recording holds no Escape"

  step "the runner replays the recording to the same trace"
  expect_same_replay "$dir"

  step "the close box as the ending, replayed alike"
  start_game_with "$again" --record rec.txt --trace real.jsonl
  wait_window "0 0 1280 1024"
  keys space
  hold_until Left 'baseX<=30'
  keys space
  # Thirty presents more, and at least 120 in all: a trace long enough to
  # compare however quickly the keys above were read.
  local until
  until=$(($(last_present) + 30))
  wait_present $((until > 120 ? until : 120))
  "$WINTOOL" close "$(game_window)" || fail "the close request could not be sent"
  expect_exit_0 30
  game_query recording-has close || fail "the recording holds no close request"
  expect_same_replay "$again"

  step "--replay --game N in the real window shows game N from its start, ends by itself, leaves zo.cfg and zo.dat alone"
  mkdir -p "$watch"
  cp "$dir/rec.txt" "$watch/rec.txt"
  printf '16\r\n1.00000000\r\n2\r\n2\r\n0\r\n1\r\n' >"$watch/zo.cfg"
  printf '77\r\n' >"$watch/zo.dat"
  cp "$watch/zo.cfg" "$watch/zo.cfg.before"
  cp "$watch/zo.dat" "$watch/zo.dat.before"
  local presents game start
  presents=$(query --trace "$dir/real.jsonl" last-present)
  # The game F10 was pressed in, by the runner's account of the recording's games.
  read -r game start < <(timeout 120 "$SIM" --replay "$dir/rec.txt" --summary | "$PYTHON" -c '
import json, sys
for line in sys.stdin:
    g = json.loads(line)
    if g["start"] <= int(sys.argv[1]) < g["end"]:
        print(g["game"], g["start"])' "$shot_present")
  [ -n "$start" ] || fail "no game of the recording holds present $shot_present, where F10 was pressed"
  tail -n "+$start" "$dir/real.jsonl" >"$watch/expected.jsonl"
  start_game_with "$watch" --replay rec.txt --game "$game" --trace real.jsonl
  # The recording's own length at a quarter of 60 presents a second, and a
  # minute more.
  expect_exit_0 $((presents / 15 + 60))
  cmp -s "$watch/zo.cfg" "$watch/zo.cfg.before" || fail "the replay changed zo.cfg"
  cmp -s "$watch/zo.dat" "$watch/zo.dat.before" || fail "the replay changed zo.dat"
  [ -s "$watch/screenshot.png" ] || fail "F10 during the replay wrote no screenshot to the data folder"
  query same-but-ms "$watch/expected.jsonl" "$watch/real.jsonl" ||
    fail "the real replay's trace differs from the recorded run's from present $start on"
}

# The window closed in the middle of a game that has beaten the best score:
# the best is saved as title entry would save it, and the game so far is
# kept, marked unfinished: it replays to the same trace, and none of its
# games is one a score table would take.
closed_game_test() {
  local dir="$WORK/closed"
  step "the window closed in a game that has beaten the best score"
  mkdir -p "$dir"
  printf '0\r\n' >"$dir/zo.dat"  # a best score any hit beats
  start_game_with "$dir" --record rec.txt --trace real.jsonl
  wait_window "0 0 1280 1024"
  keys space
  wait_trace 30 screen==game
  hold_until Right 'baseX>=70'  # out from behind the first bunker
  for _ in $(seq 30); do
    ensure_game
    keys space
    wait_trace 30 playerShotActive==false
    ! shows_now 'score>0' screen==game || break
  done
  shows_now 'score>0' 'hiScore==0' screen==game || fail "thirty shots did not beat the best score of 0 in one game"
  "$WINTOOL" close "$(game_window)" || fail "the close request could not be sent"
  expect_exit_0 30
  local score kept
  score=$(game_query field score)
  [ "$(game_query field screen)" = game ] || fail "the game had ended before the window closed"
  [ "$(tr -d '\r\n' <"$dir/zo.dat")" = "$score" ] || fail "zo.dat holds $(od -c "$dir/zo.dat") after a closed game of $score"
  kept=$(find "$dir/recordings" -name 'game-*-unfinished.txt')
  [ "$(echo "$kept" | wc -w)" = 1 ] || fail "kept as unfinished: ${kept:-nothing} ($(ls "$dir/recordings"))"
  [ ! -e "$dir/recordings/best.txt" ] || fail "an unfinished game was kept as the best"
  timeout 120 "$SIM" --replay "$kept" --summary --trace "$dir/sim.jsonl" >"$dir/summary.txt" 2>"$dir/sim-stderr.txt" ||
    fail "the runner's replay of $kept failed: $(cat "$dir/sim-stderr.txt")"
  query same-but-ms "$dir/real.jsonl" "$dir/sim.jsonl" || fail "the unfinished game's recording replays otherwise"
  ! grep -q '"kept":true' "$dir/summary.txt" || fail "a table would take a game of it: $(cat "$dir/summary.txt")"
}
