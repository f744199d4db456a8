#!/usr/bin/env bash
# The installed game: `cmake --install` puts the program, the desktop entry
# and the icons in their standard places under a prefix; the installed game
# never writes into its bin folder, even one its player could write: it
# keeps its settings and best score in that user's data folder and finds them
# again the next time, and keeps using the files of the older doubled folder
# when only that folder holds any.
#
#   bash tests/window/install.sh BUILD     (the fixed-scale build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: install.sh BUILD}" && pwd)
WORK=$(mktemp -d /tmp/zo-install.XXXXXX)
chmod 755 "$WORK"
source "$here/lib.sh"
PREFIX="$WORK/prefix"
PLAYER_HOME="$WORK/home"
DATA="$PLAYER_HOME/.local/share/zenthopulas"
trap 'cleanup; chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT

echo "== installed game ($BUILD)"
step "cmake --install: program, desktop entry and icons under the prefix"
timeout 120 cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || fail "cmake --install failed"
for program in zenthopulas zenthopulas-sim; do [ -x "$PREFIX/bin/$program" ] || fail "no bin/$program"; done
entry="$PREFIX/share/applications/zenthopulas.desktop"
[ -f "$entry" ] || fail "no desktop entry"
for line in '[Desktop Entry]' 'Type=Application' 'Exec=zenthopulas' 'Icon=zenthopulas' 'Categories=Game;ArcadeGame;'; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "invalid desktop entry"; fi
for size in 32 48 64 128 256; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/zenthopulas.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # PNG signature, then the header's width and height as 32-bit numbers.
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "the ${size} icon is no PNG"
  [ "$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4, $7*256+$8}')" = "$size $size" ] ||
    fail "the ${size} icon is not ${size} x ${size}"
  # The invader spans five eighths of the tile at every size, centred: the
  # same margin everywhere (the tile's blue and the clear corners trimmed).
  span=$(convert "$icon" -background black -alpha remove -fuzz 20% -fill black -opaque '#0B1430' -trim \
    -format '%w %h %X %Y' info:)
  [ "$span" = "$((size * 5 / 8)) $((size * 5 / 8)) +$((size * 3 / 16)) +$((size * 3 / 16))" ] ||
    fail "the invader in the ${size} icon spans $span"
done

# The player: as root the unprivileged user 65534, otherwise this user; in
# both cases the player may write the installed bin folder.
mkdir -p "$PLAYER_HOME"
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$PLAYER_HOME" "$PREFIX/bin"
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
  as_player=()
fi
"${as_player[@]}" test -w "$PREFIX/bin" || fail "the player cannot write the installed folder"

# The installed game, with its trace and recording in the player's home
# (lib.sh waits on them).
start_installed() {
  GAME_TRACE="$PLAYER_HOME/trace-$1.jsonl"
  GAME_REC="$PLAYER_HOME/rec-$1.txt"
  (cd "$PLAYER_HOME" && exec env -i DISPLAY="$DISPLAY" HOME="$PLAYER_HOME" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy \
    "${as_player[@]}" "$PREFIX/bin/zenthopulas" --trace "$GAME_TRACE" --record "$GAME_REC" >"$WORK/game-$1.txt" 2>&1) &
  GAME_PID=$!
}

start_x
start_queries

step "first run: the files of a first run in the per-user data folder"
sim_pictures sim-first 2 2 ""
start_installed 1
expect_first_run_files "$DATA" 1.00000000
wait_window "0 0 1280 1024"
wait_title "$WORK/sim-first/frame-2.png" 0 32 4
[ "$(ls "$PREFIX/bin" | tr "\n" " ")" = "zenthopulas zenthopulas-sim " ] || fail "files were written beside the programs: $(ls "$PREFIX/bin")"

step "options: SCREEN windowed, BUNKERS 0; the settings are saved there"
keys Down space Down space
wait_window "32 32 320 240"
keys Down Down Down Down space Escape
wait_for 30 grep -q '^0' "$DATA/zo.cfg" || fail "zo.cfg was not saved"
printf '0\r\n1.00000000\r\n1\r\n1\r\n1\r\n0\r\n' | cmp -s - "$DATA/zo.cfg" || fail "zo.cfg: $(od -c "$DATA/zo.cfg")"
keys Escape
expect_exit_0 30

step "second run: the saved window and no bunkers; a game beats a best score of 0"
printf '0\r\n' >"$DATA/zo.dat"
mkdir -p "$WORK/sim-second" && cp "$DATA/zo.cfg" "$DATA/zo.dat" "$WORK/sim-second/"
sim_pictures sim-second 2 2 ""
start_installed 2
wait_window "32 32 320 240"
wait_title "$WORK/sim-second/frame-2.png" 32 32 1
keys space
# Under the formation's second column, then shots until one hits.
hold_until Right 'baseX>=120'
for _ in $(seq 20); do
  keys space
  wait_trace 30 playerShotActive==false
  ! shows_now 'score>0' || break
done
shows_now 'score>0' || fail "twenty shots hit nothing"
keys Escape
wait_for 30 grep -qv '^0' "$DATA/zo.dat" || fail "the best score was not saved: $(od -c "$DATA/zo.dat")"
grep -qE '^[1-9][0-9]*'$'\r''$' "$DATA/zo.dat" || fail "zo.dat: $(od -c "$DATA/zo.dat")"
wait_trace 30 screen==title
keys Escape
expect_exit_0 30

step "third run: the title shows the kept best score"
mkdir -p "$WORK/sim-third" && cp "$DATA/zo.cfg" "$DATA/zo.dat" "$WORK/sim-third/"
sim_pictures sim-third 2 2 ""
start_installed 3
wait_window "32 32 320 240"
wait_title "$WORK/sim-third/frame-2.png" 32 32 1
screenshot "$DATA" "$WORK/third-title.png"
"$WINTOOL" compare --exclude 80 60 160 160 "$WORK/sim-third/frame-2.png" 0 0 "$WORK/third-title.png" 0 0 320 240 1 ||
  fail "the title does not show the kept best score"
keys Down Down space
expect_exit_0 30
[ "$(ls "$PREFIX/bin" | tr "\n" " ")" = "zenthopulas zenthopulas-sim " ] || fail "files were written beside the programs: $(ls "$PREFIX/bin")"

step "the older doubled folder: its files, alone, stay in use where they are"
"${as_player[@]}" mkdir "$DATA/zenthopulas"
"${as_player[@]}" mv "$DATA/zo.cfg" "$DATA/zo.dat" "$DATA/zenthopulas/"
start_installed 4
wait_window "32 32 320 240"
wait_title "$WORK/sim-third/frame-2.png" 32 32 1
keys Down Down space
expect_exit_0 30
[ ! -e "$DATA/zo.cfg" ] && [ ! -e "$DATA/zo.dat" ] || fail "new files were made beside the older folder: $(ls "$DATA")"
cmp -s "$WORK/sim-third/zo.cfg" "$DATA/zenthopulas/zo.cfg" || fail "the older zo.cfg changed"
echo "installed-game tests passed"
