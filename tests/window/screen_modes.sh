# The options screen's SCREEN line on the fixed-scale build: full screen to a
# 320 x 240 window whose drawing area is at (32, 32), and back, each checked
# with the window's real geometry and its picture against the runner's; then
# the close box (the window manager's WM_DELETE_WINDOW) quits with status 0.
# Sourced by run.sh.

# Rows 60 to 187 of the options screen: the menu, still while the
# demonstration moves above and below.
MENU_Y=60
MENU_H=128

screen_modes_test() {
  local dir="$WORK/modes"
  step "options, SCREEN: a 320 x 240 window at (32, 32)"
  sim_pictures sim-modes 14 1,10,13 "2 tap down" "4 tap space" "6 tap down" "8 tap space" "10 tap space"
  start_game "$dir" SDL_AUDIODRIVER=dummy
  wait_window "0 0 1280 1024"
  wait_title "$WORK/sim-modes/frame-1.png" 0 32 4
  keys Down space Down space
  wait_window "32 32 320 240"
  "$WINTOOL" compare --until 30 "$WORK/sim-modes/frame-10.png" 0 "$MENU_Y" :root 32 $((32 + MENU_Y)) 320 "$MENU_H" 1 ||
    fail "the window does not show the options screen one to one"

  step "SCREEN again: full screen, the picture enlarged 4 times between black bars"
  keys space
  wait_window "0 0 1280 1024"
  "$WINTOOL" compare --until 30 "$WORK/sim-modes/frame-13.png" 0 "$MENU_Y" :root 0 $((32 + 4 * MENU_Y)) 320 "$MENU_H" 4 ||
    fail "full screen does not show the options screen enlarged 4 times"
  "$WINTOOL" solid :root 0 0 1280 32 0 0 0 || fail "no black bar above the picture"
  "$WINTOOL" solid :root 0 992 1280 32 0 0 0 || fail "no black bar below the picture"

  step "the close box quits with status 0"
  "$WINTOOL" close "$(game_window)" || fail "the close request could not be sent"
  expect_exit_0 30
}
