#!/usr/bin/env bash
# The Windows runner equals the Linux one: zenthopulas-sim.exe under Wine
# writes the same trace and the same --png-at pictures, byte for byte, as
# the Linux zenthopulas-sim of the same display variant, for seeded random
# scripts, the browser tests' scripts and a recording.
#
#   bash tests/windows/sim_equal.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
LINUX=$(cd "${1:?usage: sim_equal.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
WINDOWS=$(cd "${2:?usage: sim_equal.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
WORK=$(mktemp -d /tmp/zo-windows-sim.XXXXXX)
source "$here/lib.sh"
trap 'stop_wine; rm -rf "$WORK"' EXIT

variant() { grep -o '^ZO_FIXED_SCALE_DISPLAY:BOOL=.*' "$1/CMakeCache.txt" | cut -d= -f2; }
[ "$(variant "$LINUX")" = "$(variant "$WINDOWS")" ] || fail "$LINUX and $WINDOWS are not the same display variant"
echo "== the Windows runner against the Linux one, fixedScaleDisplay $(variant "$LINUX")"

start_wine

# Seeded random scripts: every key at random presents, held for a while or
# tapped, over a few thousand presents.
random_script() {
  /usr/bin/python3 - "$1" <<'PY'
import random, sys
rng = random.Random(int(sys.argv[1]))
# No Up or Down: on the title they would soon pick the menu's last line
# and end the program.
keys = ["left", "right", "space", "space", "enter"]
held, present = set(), 0
while present < 3500:
    present += rng.randint(0, 40)
    key = rng.choice(keys)
    if rng.random() < 0.4:
        print(present, "tap", key)
    elif key in held:
        held.discard(key); print(present, "up", key)
    else:
        held.add(key); print(present, "down", key)
PY
}
mkdir -p "$WORK/scripts"
for seed in 1 2 3; do random_script "$seed" >"$WORK/scripts/random-$seed.txt"; done
cp "$root"/tests/web/scripts/*.txt "$WORK/scripts/"
# A recording of a whole game, made by the Linux runner.
mkdir -p "$WORK/recorder"
"$LINUX/zenthopulas-sim" --dir "$WORK/recorder" --input "$root/tests/web/scripts/whole-game.txt" \
  --record "$WORK/recording.txt" --frames 6000 >/dev/null

# Each run: its own folder, the trace and a picture every 150 presents.
run_both() {
  local name=$1 frames=$2
  shift 2
  local pictures
  pictures=$(seq -s, 1 150 "$frames")
  for side in linux windows; do mkdir -p "$WORK/$side/$name/dir" "$WORK/$side/$name/png"; done
  "$LINUX/zenthopulas-sim" --dir "$WORK/linux/$name/dir" --frames "$frames" --trace "$WORK/linux/$name/trace" \
    --png-at "$pictures" --png-dir "$WORK/linux/$name/png" "$@" >/dev/null || fail "$name: zenthopulas-sim failed"
  local w="$WORK/windows/$name"
  win_args --dir "$w/dir" --frames "$frames" --trace "$w/trace" --png-at "$pictures" --png-dir "$w/png" "$@"
  "$WINE64" "$WINDOWS/zenthopulas-sim.exe" "${WIN_ARGS[@]}" >/dev/null ||
    fail "$name: zenthopulas-sim.exe failed"
  cmp "$WORK/linux/$name/trace" "$w/trace" || fail "$name: the traces differ"
  [ -s "$w/trace" ] || fail "$name: no trace"
  local count=0 picture
  for picture in "$WORK/linux/$name/png"/*.png; do
    cmp "$picture" "$w/png/$(basename "$picture")" || fail "$name: $(basename "$picture") differs"
    count=$((count + 1))
  done
  [ "$count" -gt 0 ] || fail "$name: no pictures"
  echo "-- $name: the same trace ($(wc -l <"$w/trace") presents) and $count pictures"
}

for script in "$WORK"/scripts/*.txt; do
  # tests/web/scripts holds a recording too, made by one display variant:
  # only that variant replays it.
  kind=--input
  if head -n1 "$script" | grep -q '^zenthopulas-recording'; then
    kind=--replay
    recorded=$(sed -n 's/^fixedScaleDisplay //p' "$script" | tr -d '\r')
    if [ "$recorded" != "$([ "$(variant "$LINUX")" = ON ] && echo 1 || echo 0)" ]; then
      echo "-- $(basename "$script"): recorded by the other display variant, left out"
      continue
    fi
  fi
  run_both "$(basename "$script" .txt)" 3600 "$kind" "$script"
done
run_both recording 6000 --replay "$WORK/recording.txt"
echo "the Windows runner equals the Linux runner"
