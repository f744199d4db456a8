# The scaled build: a first run opens full screen at scale 2 (the 640 x 480
# picture enlarged twice between black bars, F10 capturing its top-left
# 320 x 240 pixels); on the options screen SCREEN gives a window and
# RESOLUTION steps it through 640 x 480, 800 x 600, 1024 x 768, 320 x 240 and
# back to 640 x 480, each checked with the window's real geometry and its
# picture stretched over the whole window. Sourced by run.sh.

# Compares the window at (32, 32) with the runner's picture REF of the
# options screen at SCALE10 tenths, except the rows where the demonstration
# moves (logical y 36 to 59 and 212 to 225).
expect_options_window() {
  local ref=$1 w=$2 h=$3 s10=$4
  local a0=$((36 * s10 / 10)) a1=$(((60 * s10 + 9) / 10)) b0=$((212 * s10 / 10)) b1=$(((226 * s10 + 9) / 10))
  wait_window "32 32 $w $h"
  "$WINTOOL" compare --until 30 --exclude 0 "$a0" "$w" $((a1 - a0)) --exclude 0 "$b0" "$w" $((b1 - b0)) \
    "$ref" 0 0 :root 32 32 "$w" "$h" 1 || fail "the ${w} x ${h} window does not show the whole options screen"
}

scaled_modes_test() {
  local dir="$WORK/scaled" sim="$WORK/sim-scaled"
  sim_pictures sim-scaled 24 1,10,14,17,20,23 "2 tap down" "4 tap space" "6 tap down" "8 tap space" \
    "11 tap up" "12 tap space" "15 tap space" "18 tap space" "21 tap space"
  local sizes
  sizes=$(for p in 10 14 17 20 23; do query --trace "$sim/trace.jsonl" field DWidth --at "$p"; done | tr '\n' ' ')
  [ "$sizes" = "640 800 1024 320 640 " ] || fail "the runner's display widths are $sizes"

  step "first run of the scaled build: full screen, the 640 x 480 picture enlarged twice"
  start_game "$dir" SDL_AUDIODRIVER=dummy
  expect_first_run_files "$dir" 2.00000000
  wait_window "0 0 1280 1024"
  wait_title "$sim/frame-1.png" 0 32 2 2
  "$WINTOOL" solid :root 0 0 1280 32 0 0 0 || fail "no black bar above the picture"
  "$WINTOOL" solid :root 0 992 1280 32 0 0 0 || fail "no black bar below the picture"

  step "F10 captures the top-left 320 x 240 display pixels"
  screenshot "$dir" "$WORK/scaled-title.png"
  "$WINTOOL" compare --exclude 160 120 320 320 "$sim/frame-1.png" 0 0 "$WORK/scaled-title.png" 0 0 320 240 1 ||
    fail "the screenshot is not the picture's top-left corner"

  step "options, SCREEN: a 640 x 480 window"
  keys Down space Down space
  expect_options_window "$sim/frame-10.png" 640 480 20
  keys Up
  local step_frames=(14 17 20 23) widths=(800 1024 320 640) heights=(600 768 240 480) scales=(25 32 10 20)
  for i in 0 1 2 3; do
    step "RESOLUTION: ${widths[i]} x ${heights[i]}"
    keys space
    expect_options_window "$sim/frame-${step_frames[i]}.png" "${widths[i]}" "${heights[i]}" "${scales[i]}"
  done

  step "Escape saves the settings, Escape on the title quits"
  keys Escape
  wait_for 30 grep -q '^0' "$dir/zo.cfg" || fail "zo.cfg was not saved"
  printf '0\r\n2.00000000\r\n1\r\n1\r\n1\r\n4\r\n' | cmp -s - "$dir/zo.cfg" || fail "zo.cfg: $(od -c "$dir/zo.cfg")"
  keys Escape
  expect_exit_0 30
}
