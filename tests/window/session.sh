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

# Sound in the disk audio file, placed by the trace. While a game is played
# zo_wintool marks appends "BYTES PRESENT ." lines to MARKS: the file's size,
# read first, then the trace's last present. A sound the trace shows at a
# present above PRESENT + 1 was started after that size was read, so it lies
# wholly after BYTES; a sound shown at present L starts within two mixing
# buffers (AUDIO_LAG bytes) of any size read once the trace showed L.
AUDIO_LAG=8192
BYTES_PER_S=176400
start_marks() {
  MARKS="$WORK/marks.txt"
  : >"$MARKS"
  "$WINTOOL" marks "$1" "$GAME_TRACE" "$MARKS" &
  MARKS_PID=$!
}
stop_marks() { stop_pid "$MARKS_PID"; }

# "PRESENT NAME" for every sound the trace shows from present FROM on.
trace_sounds() {
  awk -v from="$1" '/}$/ && match($0, /"present":[0-9]+/) {
      p = substr($0, RSTART + 10, RLENGTH - 10) + 0
      if (p < from) next
      n = split($0, parts, "\"sfx/")
      for (i = 2; i <= n; i++) { name = parts[i]; sub(/\.wav.*/, "", name); print p, name }
    }' "$GAME_TRACE"
}

# The longest any sound can last, in seconds, by name (the mystery ship's
# loop, which lasts until stopped, does not come up in these tests).
SOUND_LENGTHS='shoot 0.35 invshot 0.32 boom 1.33 bonuslife 1.9 1 0.08 2 0.08 3 0.08 4 0.08 ufoshot 1.1'

# Prints "LO HI": bytes LO to HI of the audio file hold, of the sounds started
# from present FROM on, only the first one named NAME (every sound before it
# over by LO, none after it begun by HI), and at least 0.1 s of it. Prints
# "no" when another sound began too close to it to tell them apart, and
# nothing while the marks do not reach far enough yet.
sound_alone() {
  trace_sounds "$1" | awk -v name="$2" -v lag="$AUDIO_LAG" -v rate="$BYTES_PER_S" -v lengths="$SOUND_LENGTHS" '
    FILENAME == "-" { sp[NR] = $1; sn[NR] = $2; ns = NR; next }
    $3 == "." { ms[++nm] = $1; mp[nm] = $2 }
    function first_after(l,   j, b) {
      b = -1
      for (j = 1; j <= nm; j++) if (mp[j] >= l && (b < 0 || ms[j] < b)) b = ms[j]
      return b
    }
    END {
      n = split(lengths, w, " ")
      for (i = 1; i < n; i += 2) len[w[i]] = w[i + 1]
      for (i = 1; i <= ns; i++) if (sn[i] == name) { k = i; break }
      if (!k) exit
      L = sp[k]; next_l = -1
      for (i = 1; i <= ns; i++) if (i != k && sp[i] >= L && (next_l < 0 || sp[i] < next_l)) next_l = sp[i]
      lo = -1; hi = -1
      for (j = 1; j <= nm; j++) {
        if (mp[j] + 1 < L && ms[j] > lo) lo = ms[j]
        if ((next_l < 0 || mp[j] + 1 < next_l) && ms[j] > hi) hi = ms[j]
      }
      up = first_after(L)
      if (lo < 0 || up < 0) exit
      up += lag
      for (i = 1; i < k; i++) {
        end = first_after(sp[i])
        if (end < 0) exit
        end += lag + (sn[i] in len ? len[sn[i]] : 2) * rate
        if (end > lo) lo = end
      }
      if (lo >= up) { print "no"; exit }
      if (hi >= up + rate / 10) { print int(lo), int(hi); exit }
      if (next_l >= 0 && first_after(next_l) >= 0) print "no"
    }' - "$MARKS"
}

# Prints the bytes up to which nothing the trace shows from FROM on had
# started (the last size read while the trace was below the first sound's
# present less one); nothing while no mark is that early.
quiet_until() {
  trace_sounds "$1" | awk 'FILENAME == "-" { if (!first || $1 < first) first = $1; next }
    $3 == "." && (!first || $2 + 1 < first) && $1 > q { q = $1 }
    END { if (q) print q }' - "$MARKS"
}

# Prints "LO HI": two seconds of audio from when the game had ended at
# present OVER and every sound started before it was over; nothing while the
# marks do not reach that far.
silence_after() {
  trace_sounds 1 | awk -v over="$1" -v lag="$AUDIO_LAG" -v rate="$BYTES_PER_S" '
    FILENAME == "-" { if ($1 < over) sp[++ns] = $1; next }
    $3 == "." { ms[++nm] = $1; mp[nm] = $2 }
    END {
      lo = -1; hi = 0
      for (j = 1; j <= nm; j++) {
        if (mp[j] >= over && (lo < 0 || ms[j] < lo)) lo = ms[j]
        if (ms[j] > hi) hi = ms[j]
      }
      if (lo < 0) exit
      for (i = 1; i <= ns; i++) {
        end = -1
        for (j = 1; j <= nm; j++) if (mp[j] >= sp[i] && (end < 0 || ms[j] < end)) end = ms[j]
        if (end < 0) exit
        end += lag + 2 * rate
        if (end > lo) lo = end
      }
      if (hi >= lo + 2 * rate) print lo, lo + 2 * rate
    }' - "$MARKS"
}

# The first present that showed SCREEN (each line of the trace is one present).
first_present() { grep -m1 -n "\"screen\":\"$1\"" "$GAME_TRACE" | cut -d: -f1; }

# The runner's pictures this file and no_sound.sh compare with: the title
# and the last frames of the game-over text.
session_references() {
  sim_pictures sim-title 2 2 ""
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
  local title_end game_start
  title_end=$(audio_size "$audio")
  [ "$title_end" -gt 44100 ] || fail "the disk audio file holds only $title_end bytes"
  [ "$(audio_peak "$audio" 0 "$title_end")" -eq 0 ] || fail "sound on the title, where nothing plays"
  start_marks "$audio"
  wait_for 5 eval '[ "$(quiet_until 1)" -gt "$title_end" ]' || fail "the disk audio file stopped growing"
  keys space
  wait_trace 20 screen == game
  game_start=$(first_present game)
  fire_and_screenshot "$dir" "$WORK/play-1.png"
  local quiet window="" from=$game_start tries
  quiet=$(quiet_until "$game_start")
  [ "$(audio_peak "$audio" "$title_end" "$quiet")" -eq 0 ] || fail "sound before the game started one"
  # A march note may begin too close to the shot to tell the two apart; then
  # another shot is fired as soon as a note has begun, the longest way from
  # the next one (50 frames).
  for tries in 1 2 3 4 5; do
    wait_for 20 eval '[ -n "$(sound_alone "$from" shoot)" ]' || fail "the shot's sound could not be placed in the audio"
    window=$(sound_alone "$from" shoot)
    [ "$window" = no ] || break
    wait_trace 20 playerShotActive == false
    from=$(trace_present)
    wait_for 20 eval '[ -n "$(trace_sounds $((from + 1)))" ]' || fail "the march went quiet"
    from=$(trace_present)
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
  local over
  wait_trace 20 screen == gameover
  over=$(first_present gameover)
  "$WINTOOL" compare --until 20 --bright 235 "$WORK/sim-over/frame-$((SIM_OVER - 5)).png" 110 115 :root 440 $((PIC_Y + 460)) 100 16 4 ||
    fail "GAME OVER is not shown"
  # Two seconds of audio from when every sound of the game is over, and no
  # sound started since the game ended.
  wait_for 30 eval '[ -n "$(silence_after "$over")" ]' || fail "the audio never ran two seconds past the game's sounds"
  stop_marks
  local late
  late=$(trace_sounds "$over" | sed -n 1p)
  [ -z "$late" ] || fail "a sound started after the game ended: $late"
  # shellcheck disable=SC2086
  [ "$(audio_peak "$audio" $(silence_after "$over"))" -eq 0 ] || fail "sound during the game-over text"

  step "back on the title, Down twice and Space quit with status 0"
  wait_trace 30 screen == title
  replay_picture "$WORK/title-after.png"  # the score depends on whether a shot hit
  wait_title "$WORK/title-after.png" 0 "$PIC_Y" 4
  keys Down Down space
  expect_exit_0 10
  # SDL's disk driver announces itself; the game itself writes nothing.
  ! grep -v -e 'SDL disk i/o audio driver' -e 'Writing to file' "$dir/stderr.txt" ||
    fail "the game wrote to standard error"
}
