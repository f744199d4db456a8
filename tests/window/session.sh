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

# The runner's pictures this file and no_sound.sh compare with: the title,
# a game's first frames and the last frames of the game-over text.
session_references() {
  sim_pictures sim-title 2 2 ""
  sim_pictures sim-play 40 30 "1 tap space"
  sim_pictures sim-over 700 1 "1 tap space" "20 tap escape"
  SIM_OVER=$(grep -n '"screen":"gameover"' "$WORK/sim-over/trace.jsonl" | tail -n1 | cut -d: -f1)
  [ -n "$SIM_OVER" ] || fail "the runner shows no game over"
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
  local title_end shot_start shot_end
  title_end=$(audio_size "$audio")
  [ "$title_end" -gt 44100 ] || fail "the disk audio file holds only $title_end bytes"
  [ "$(audio_peak "$audio" 0 "$title_end")" -eq 0 ] || fail "sound on the title, where nothing plays"
  keys space
  sleep 0.2
  shot_start=$(audio_size "$audio")
  fire_and_screenshot "$dir" "$WORK/play-1.png"
  sleep 0.2
  shot_end=$((shot_start + 176400 * 3 / 10))  # the shot's first 0.3 s
  wait_for 5 audio_reaches "$audio" "$shot_end" || fail "the disk audio file stopped growing"
  [ "$(audio_peak "$audio" "$title_end" "$shot_start")" -eq 0 ] || fail "sound before the first shot"
  [ "$(audio_peak "$audio" "$shot_start" "$shot_end")" -gt 1000 ] || fail "the shot is not heard"

  step "F10 during play captures the game: the base at x 40 and its shot"
  # The score header as the runner draws it (the shot may be passing through it).
  "$WINTOOL" compare --exclude 44 0 6 28 "$WORK/sim-play/frame-30.png" 0 0 "$WORK/play-1.png" 0 0 320 28 1 ||
    fail "the play screenshot's score header differs from the runner's"
  [ "$(base_left "$WORK/play-1.png")" = 41 ] || fail "the base is not at x 40"
  [ "$(shot_pixels "$WORK/play-1.png" 45)" -ge 8 ] || fail "no shot above the base"

  step "the arrow keys move the base"
  hold Right 0.6
  screenshot "$dir" "$WORK/play-2.png"
  local right left
  right=$(base_left "$WORK/play-2.png")
  ((right >= 41 + 20)) || fail "Right moved the base only to x $((right - 1))"
  hold Left 0.3
  screenshot "$dir" "$WORK/play-3.png"
  left=$(base_left "$WORK/play-3.png")
  ((left <= right - 10)) || fail "Left moved the base only from $((right - 1)) to $((left - 1))"

  step "Escape ends the game and GAME OVER is typed; silence while it is typed"
  keys Escape
  "$WINTOOL" compare --until 20 --bright 235 "$WORK/sim-over/frame-$((SIM_OVER - 5)).png" 110 115 :root 440 $((PIC_Y + 460)) 100 16 4 ||
    fail "GAME OVER is not shown"
  local typed_end
  typed_end=$(audio_size "$audio")
  [ "$(audio_peak "$audio" $((typed_end - 2 * 176400)) "$typed_end")" -eq 0 ] || fail "sound during the game-over text"

  step "back on the title, Down twice and Space quit with status 0"
  wait_title "$WORK/title.png" 0 "$PIC_Y" 4
  keys Down Down space
  expect_exit_0 5
  # SDL's disk driver announces itself; the game itself writes nothing.
  ! grep -v -e 'SDL disk i/o audio driver' -e 'Writing to file' "$dir/stderr.txt" ||
    fail "the game wrote to standard error"
}
