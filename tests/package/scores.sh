#!/usr/bin/env bash
# The score server's Debian package, as an operator meets it: packed by the
# zo_scores_package target, checked by lintian (no error, no warning) and
# by systemd-analyze verify; installed with apt-get, which makes the system
# user and the data folder; the server started as that user the way the
# unit starts it (its ExecStart, User, StateDirectory and options file,
# without systemd), sent a game that it verifies; removed with --purge,
# after which nothing it installed or made is left.
#
#   bash tests/package/scores.sh [BUILD]     (as root; BUILD: build-package-scores)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ]; then
  echo "server package test skipped: installing a package needs root"
  exit 0
fi
BUILD=${1:-build-package-scores}
WORK=$(mktemp -d /tmp/zo-scores-package.XXXXXX)
chmod 755 "$WORK"
USER_NAME=zenthopulas-scores
installed=no
server=
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "-- $*"; }
finish() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  if [ "$installed" = yes ]; then
    apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 zenthopulas-scores >/dev/null 2>&1 || true
  fi
  rm -rf "$WORK"
}
trap finish EXIT
source tests/package/lib.sh
if getent passwd "$USER_NAME" >/dev/null || dpkg-query -W zenthopulas-scores >/dev/null 2>&1; then
  fail "zenthopulas-scores is installed already: this test would remove it"
fi

echo "== the score server's Debian package"
step "a Release build packed by the zo_scores_package target"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZO_BUILD_TESTS=OFF -DZO_WERROR=ON >/dev/null
rm -f "$BUILD"/zenthopulas-scores_*.deb
cmake --build "$BUILD" -j"$(nproc)" --target zo_scores_package >"$WORK/build.log" 2>&1 ||
  { tail -50 "$WORK/build.log"; fail "the build or cpack failed"; }
take_package zenthopulas-scores "$BUILD"
lintian_clean "$deb"

step "apt-get install ./$(basename "$deb")"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log"; fail "apt-get install failed"; }
dpkg-query -L zenthopulas-scores >"$WORK/installed.txt"
getent passwd "$USER_NAME" >/dev/null || fail "no system user $USER_NAME"
uid=$(id -u "$USER_NAME")
((uid < 1000)) || fail "$USER_NAME is not a system user (uid $uid)"
[ "$(getent passwd "$USER_NAME" | cut -d: -f7)" = /usr/sbin/nologin ] || fail "$USER_NAME can log in"
[ "$(stat -c '%U %a' /var/lib/zenthopulas-scores)" = "$USER_NAME 700" ] ||
  fail "/var/lib/zenthopulas-scores: $(stat -c '%U %a' /var/lib/zenthopulas-scores)"
unit=/lib/systemd/system/zenthopulas-scores.service
systemd-analyze verify --man=no "$unit" >"$WORK/verify.txt" 2>&1 || { cat "$WORK/verify.txt"; fail "systemd-analyze verify"; }
[ ! -s "$WORK/verify.txt" ] || { cat "$WORK/verify.txt"; fail "systemd-analyze verify has remarks"; }
for hardening in NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes PrivateDevices=yes \
  CapabilityBoundingSet= MemoryDenyWriteExecute=yes "User=$USER_NAME" StateDirectory=zenthopulas-scores; do
  grep -qx "$hardening" "$unit" || fail "the unit lost $hardening"
done

step "the server started as $USER_NAME the way the unit starts it"
# The operator's options, in the package's options file: any free port.
sed -i 's/^ZO_SCORES_OPTIONS=.*/ZO_SCORES_OPTIONS=--listen 127.0.0.1:0/' /etc/zenthopulas-scores/scores.env
# Read as systemd reads an EnvironmentFile: the rest of the line, spaces and all.
ZO_SCORES_OPTIONS=$(sed -n 's/^ZO_SCORES_OPTIONS=//p' /etc/zenthopulas-scores/scores.env)
read -ra exec_start <<<"$(sed -n 's/^ExecStart=//p' "$unit" | sed "s|\$ZO_SCORES_OPTIONS|$ZO_SCORES_OPTIONS|")"
[ -x "${exec_start[0]}" ] || fail "ExecStart names ${exec_start[0]}, which is not there"
(cd / && exec setpriv --reuid="$USER_NAME" --regid="$USER_NAME" --init-groups \
  env -i STATE_DIRECTORY=/var/lib/zenthopulas-scores PATH=/usr/bin:/bin "${exec_start[@]}" \
  >"$WORK/server.out" 2>"$WORK/server.log") &
server=$!
for _ in $(seq 600); do
  grep -q '^listening on ' "$WORK/server.out" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
url=$(sed -n 's/^listening on \(http:[^ ]*\)\/$/\1/p' "$WORK/server.out")
[ -n "$url" ] || { cat "$WORK/server.log"; fail "the server did not start"; }

step "a game sent with zenthopulas-scores submit is verified"
/usr/lib/zenthopulas-scores/zenthopulas-sim --input tests/web/scripts/whole-game.txt --record "$WORK/game.rec" \
  --frames 3000 --dir "$WORK" >/dev/null
zenthopulas-scores submit "$WORK/game.rec" --server "$url" --initials PKG --timeout 120 >"$WORK/submit.txt" 2>&1 ||
  { cat "$WORK/submit.txt" "$WORK/server.log"; fail "the game was not verified"; }
[ -s /var/lib/zenthopulas-scores/scores.sqlite ] || fail "no table in /var/lib/zenthopulas-scores"
[ "$(stat -c %U /var/lib/zenthopulas-scores/scores.sqlite)" = "$USER_NAME" ] || fail "the table is not $USER_NAME's"
kill "$server"
wait "$server" || fail "the server did not stop cleanly on SIGTERM"
server=

step "apt-get remove --purge: nothing the package installed or made is left"
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 zenthopulas-scores \
  >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get remove failed"; }
installed=no
left=()
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$WORK/installed.txt"
for made in /var/lib/zenthopulas-scores /etc/zenthopulas-scores \
  /etc/systemd/system/multi-user.target.wants/zenthopulas-scores.service \
  /var/lib/systemd/deb-systemd-helper-enabled/zenthopulas-scores.service.dsh-also; do
  [ -e "$made" ] && left+=("$made")
done
getent passwd "$USER_NAME" >/dev/null && left+=("the user $USER_NAME")
getent group "$USER_NAME" >/dev/null && left+=("the group $USER_NAME")
((${#left[@]} == 0)) || fail "left after purging: ${left[*]}"
echo "server package tests passed"
