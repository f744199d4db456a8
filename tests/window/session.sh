# A first run in an empty folder, played through the real window: the files
# of a first run, the title's screenshot against the runner's picture, the
# full-screen picture, a game with movement, a shot and its sound, the game
# over, and quitting from the menu. Sourced by run.sh (fixed-scale build).

# Full screen on SCREEN_SIZE: the 320 x 240 picture enlarged 4 times, with
# black bars above and below.
FULL_AREA="0 0 1280 1024"
PIC_Y=32  # top of the enlarged picture
PULSE="80 60 160 160"  # the title's pulsing invader

# The base's pixels in a screenshot: cyan over the backdrop at alpha 0.8.
base_left() { "$WINTOOL" count "$1" 0 215 320 9 0 70 190 255 190 255 | awk '{print $2}'; }
# Cyan pixels of the player's shot in the column above the base.
shot_pixels() { "$WINTOOL" count "$1" "$2" 0 4 212 0 70 190 255 190 255 | awk '{print $1}'; }

# Sound in the disk audio file, placed by the trace: while a game is played,
# trace_query.py marks notes the audio file's size beside the trace's last
# present every 10 ms, and its sound questions tell from those marks which
# bytes hold which sound (trace_query.py explains how). The marks are taken
# by a child of this shell, so that stop_marks ends it.
start_marks() {
  MARKS="$WORK/marks.txt"
  : >"$MARKS"
  "$PYTHON" "$WINDOW_DIR/trace_query.py" --trace "$GAME_TRACE" --marks "$MARKS" marks "$1" &
  MARKS_PID=$!
}
stop_marks() { stop_pid "$MARKS_PID"; }
audio_query() { game_query --marks "$MARKS" "$@"; }

# The runner's pictures this file and no_sound.sh compare with: the title
# and the last frames of the game-over text.
session_references() {
  sim_pictures sim-title 2 2 ""
  sim_pictures sim-over 700 1 "1 tap space" "20 tap escape"
  SIM_OVER=$(query --trace "$WORK/sim-over/trace.jsonl" last-present screen==gameover) ||
    fail "the runner shows no game over"
  sim_pictures sim-over 700 $((SIM_OVER - 5)) "1 tap space" "20 tap escape"
}

session_test() {
  local dir="$WORK/session" audio="$WORK/session/audio.raw"
  step "first run in an empty folder"
  start_game "$dir" SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$audio"
  expect_first_run_files "$dir" 1.00000000
  wait_window "$FULL_AREA"
  wait_title "$WORK/sim-title/frame-2.png" 0 "$PIC_Y" 4

  step "F10 on the title: both screenshots, texts where the runner draws them"
  screenshot "$dir" "$WORK/title.png"
  "$WINTOOL" compare --exclude $PULSE "$WORK/sim-title/frame-2.png" 0 0 "$WORK/title.png" 0 0 320 240 1 ||
    fail "the title's screenshot differs from the runner's title"

  step "full screen: the picture enlarged 4 times between black bars"
  "$WINTOOL" solid :root 0 0 1280 "$PIC_Y" 0 0 0 || fail "no black bar above the picture"
  "$WINTOOL" solid :root 0 $((PIC_Y + 960)) 1280 $((1024 - PIC_Y - 960)) 0 0 0 || fail "no black bar below"
  "$WINTOOL" compare --exclude $PULSE "$WORK/title.png" 0 0 :root 0 "$PIC_Y" 320 240 4 ||
    fail "the screen does not show the title enlarged 4 times"

  step "silence on the title; Space starts a game, Space fires and the shot is heard"
  local title_end game_start
  wait_for 30 audio_reaches "$audio" 44101 || fail "the disk audio file holds only $(audio_size "$audio") bytes"
  title_end=$(audio_size "$audio")
  [ "$(audio_peak "$audio" 0 "$title_end")" -eq 0 ] || fail "sound on the title, where nothing plays"
  start_marks "$audio"
  audio_query --until 30 quiet-audio 1 --past "$title_end" >/dev/null || fail "the disk audio file stopped growing"
  keys space
  wait_trace 30 screen==game
  game_start=$(game_query first-present screen==game)
  fire_and_screenshot "$dir" "$WORK/play-1.png"
  local quiet window="" from=$game_start
  quiet=$(audio_query quiet-audio "$game_start") || fail "no audio was marked before the game's first sound"
  [ "$(audio_peak "$audio" "$title_end" "$quiet")" -eq 0 ] || fail "sound before the game started one"
  # A march note may begin too close to the shot to tell the two apart; then
  # another shot is fired as soon as a note has begun, the longest way from
  # the next one (50 frames).
  for _ in 1 2 3 4 5; do
    window=$(audio_query --until 30 sound-alone "$from" shoot) || fail "the shot's sound could not be placed in the audio"
    [ "$window" = no ] || break
    wait_trace 30 playerShotActive==false
    from=$(last_present)
    game_query --until 30 first-present --from $((from + 1)) 'sounds!=[]' >/dev/null || fail "the march went quiet"
    from=$(last_present)
    keys space
  done
  [ "$window" != no ] || fail "no shot could be heard apart from the march"
  # shellcheck disable=SC2086
  [ "$(audio_peak "$audio" $window)" -gt 1000 ] || fail "the shot is not heard (bytes $window)"

  step "F10 during play captures the game: the base at x 40 and its shot"
  # The score header as the runner draws it at the shot's frames (the shot
  # may be passing through it).
  replay_picture "$WORK/play-ref.png" "$SHOT_PRESENT"
  "$WINTOOL" compare --exclude 44 0 6 28 "$WORK/play-ref.png" 0 0 "$WORK/play-1.png" 0 0 320 28 1 ||
    fail "the play screenshot's score header differs from the runner's"
  [ "$(base_left "$WORK/play-1.png")" = 41 ] || fail "the base is not at x 40"
  [ "$(shot_pixels "$WORK/play-1.png" 45)" -ge 8 ] || fail "no shot above the base"

  step "the arrow keys move the base"
  local from right left
  from=$(move_and_screenshot Right 20 "$dir" "$WORK/play-2.png")
  right=$(base_left "$WORK/play-2.png")
  ((right >= from + 1 + 20)) || fail "Right moved the base only from x $from to x $((right - 1))"
  from=$(move_and_screenshot Left 10 "$dir" "$WORK/play-3.png")
  left=$(base_left "$WORK/play-3.png")
  ((left <= from + 1 - 10)) || fail "Left moved the base only from x $from to x $((left - 1))"

  step "Escape ends the game and GAME OVER is typed; silence while it is typed"
  keys Escape
  local over silence late
  wait_trace 30 screen==gameover
  over=$(game_query first-present --from "$KEY_STAMP" screen==gameover)
  "$WINTOOL" compare --until 30 --bright 235 "$WORK/sim-over/frame-$((SIM_OVER - 5)).png" 110 115 :root 440 $((PIC_Y + 460)) 100 16 4 ||
    fail "GAME OVER is not shown"
  # Two seconds of audio from when every sound of the game is over, and no
  # sound started since the game ended.
  silence=$(audio_query --until 30 silence-after "$over") || fail "the audio never ran two seconds past the game's sounds"
  stop_marks
  if late=$(game_query --quiet first-present --from "$over" 'sounds!=[]'); then
    fail "a sound started after the game ended, at present $late: $(game_query field sounds --at "$late")"
  fi
  # shellcheck disable=SC2086
  [ "$(audio_peak "$audio" $silence)" -eq 0 ] || fail "sound during the game-over text"

  step "back on the title, Down twice and Space quit with status 0"
  wait_trace 30 screen==title
  replay_picture "$WORK/title-after.png"  # the score depends on whether a shot hit
  wait_title "$WORK/title-after.png" 0 "$PIC_Y" 4
  keys Down Down space
  expect_exit_0 30
  # SDL's disk driver announces itself; the game itself writes nothing.
  ! grep -v -e 'SDL disk i/o audio driver' -e 'Writing to file' "$dir/stderr.txt" ||
    fail "the game wrote to standard error"
}
