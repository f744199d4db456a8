# No sound device at all (SDL asked for an audio driver that does not
# exist): the game starts, plays a game with movement and a shot, shows the
# game over and quits from the title with status 0, silently, having said
# so in one line. Sourced by
# run.sh after session.sh, whose runner pictures and helpers it reuses.

no_sound_test() {
  local dir="$WORK/no-sound"
  step "no sound device: start, play, game over, quit"
  start_game "$dir" SDL_AUDIODRIVER=zo-no-such-driver
  expect_first_run_files "$dir" 1.00000000
  wait_window "0 0 1280 1024"
  wait_title "$WORK/sim-title/frame-2.png" 0 32 4
  keys space
  # From x 40, where nothing is above the base for the game's first seconds.
  fire_and_screenshot "$dir" "$WORK/no-sound-play.png"
  [ "$(base_left "$WORK/no-sound-play.png")" = 41 ] || fail "the base is not at x 40"
  [ "$(shot_pixels "$WORK/no-sound-play.png" 45)" -ge 8 ] || fail "no shot above the base"
  local from
  from=$(move_and_screenshot Right 10 "$dir" "$WORK/no-sound-moved.png")
  (($(base_left "$WORK/no-sound-moved.png") >= from + 1 + 10)) || fail "the base did not move"
  keys Escape
  wait_trace 30 screen==gameover
  "$WINTOOL" compare --until 30 --bright 235 "$WORK/sim-over/frame-$((SIM_OVER - 5)).png" 110 115 :root 440 $((32 + 460)) 100 16 4 ||
    fail "GAME OVER is not shown"
  wait_trace 30 screen==title
  replay_picture "$WORK/no-sound-title.png"  # the score depends on whether the shot hit
  wait_title "$WORK/no-sound-title.png" 0 32 4
  keys Escape
  expect_exit_0 30
  [ "$(wc -l <"$dir/stderr.txt")" = 1 ] && grep -q '^zenthopulas: no sound device could be opened (.*); playing without sound$' "$dir/stderr.txt" ||
    fail "the game did not say in one line that it plays without sound: $(cat "$dir/stderr.txt")"
}
