#!/usr/bin/env bash
# The Debian package, as a packager and a player meet it: a Release build
# packed with `cpack -G DEB`, checked by lintian (no error, no warning),
# desktop-file-validate and appstreamcli; installed with apt-get; started by
# an ordinary user under Xvfb the way the desktop entry starts it, after
# which the game's files are in that user's ~/.local/share/zenthopulas/;
# removed with --purge, after which nothing it installed is left.
#
#   bash tests/package/run.sh [BUILD]     (as root; BUILD: build-package)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: installing a package needs root"
  exit 0
fi
BUILD=${1:-build-package}
WORK=$(mktemp -d /tmp/zo-package.XXXXXX)
chmod 755 "$WORK"
PLAYER="zo-player-$$"
source tests/window/lib.sh
source tests/package/lib.sh
installed=no
finish() {
  cleanup
  if [ "$installed" = yes ]; then
    apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 zenthopulas >/dev/null 2>&1 || true
  fi
  id "$PLAYER" >/dev/null 2>&1 && userdel -r "$PLAYER" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT

echo "== the Debian package"
step "a Release build packed by cpack"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZO_BUILD_TESTS=OFF -DZO_BUILD_SERVER=OFF -DZO_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)" >"$WORK/build.log" || { cat "$WORK/build.log"; fail "the Release build failed"; }
rm -f "$BUILD"/zenthopulas_*.deb
(cd "$BUILD" && cpack -G DEB >"$WORK/cpack.log") || { cat "$WORK/cpack.log"; fail "cpack failed"; }
take_package zenthopulas "$BUILD"
lintian_clean "$deb"
dpkg-deb -x "$deb" "$WORK/unpacked"
desktop-file-validate "$WORK/unpacked/usr/share/applications/zenthopulas.desktop" || fail "invalid desktop entry"
appstreamcli validate --no-net "$WORK"/unpacked/usr/share/metainfo/*.metainfo.xml >"$WORK/appstream.txt" 2>&1 ||
  { cat "$WORK/appstream.txt"; fail "invalid AppStream metainfo"; }
for program in zenthopulas zenthopulas-sim; do
  [ -x "$WORK/unpacked/usr/games/$program" ] || fail "no /usr/games/$program"
done
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "the library dependencies were not worked out"

step "apt-get install ./$(basename "$deb")"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log"; fail "apt-get install failed"; }
dpkg-query -L zenthopulas >"$WORK/installed.txt"

step "an ordinary user starts the game the way the desktop entry does"
useradd -m "$PLAYER"
home=$(getent passwd "$PLAYER" | cut -d: -f6)
data="$home/.local/share/zenthopulas"
read -ra command <<<"$(sed -n 's/^Exec=//p' /usr/share/applications/zenthopulas.desktop)"
start_x
start_queries
# The entry's command, with a trace and a recording to tell when the game
# reads its keys (lib.sh).
GAME_TRACE="$home/trace.jsonl"
GAME_REC="$home/rec.txt"
(cd "$home" && exec setpriv --reuid="$PLAYER" --regid="$PLAYER" --init-groups \
  env -i HOME="$home" USER="$PLAYER" DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games "${command[@]}" \
  --trace "$GAME_TRACE" --record "$GAME_REC" >"$WORK/game.txt" 2>&1) &
GAME_PID=$!
wait_for 20 test -s "$data/zo.dat" || { cat "$WORK/game.txt"; fail "no zo.dat in $data"; }
[ -s "$data/zo.cfg" ] || fail "no zo.cfg in $data"
[ "$(stat -c %U "$data/zo.cfg")" = "$PLAYER" ] || fail "zo.cfg does not belong to the player"
wait_for 20 eval '[ -n "$(game_window)" ]' || fail "no game window"
wait_present 1  # the title's frames have begun: keys count from now on
keys Escape
expect_exit_0 10
[ "$(ls /usr/games | grep -c zenthopulas)" -eq 2 ] || fail "files were written beside the program: $(ls /usr/games)"

step "apt-get remove --purge: nothing the package installed is left"
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 zenthopulas >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log"; fail "apt-get remove failed"; }
installed=no
left=()
while read -r path; do
  [ -e "$path" ] || continue
  # A folder stays when another package still owns it too.
  [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$WORK/installed.txt"
((${#left[@]} == 0)) || fail "left after removal: ${left[*]}"
echo "package tests passed"
