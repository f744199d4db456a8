#!/usr/bin/env bash
# The Windows installer under Wine: a silent install (/S) puts both programs
# in Program Files with a Start-menu entry and an uninstaller; the installed
# runner plays; the silent uninstall removes all of it and leaves the
# player's files in %APPDATA%\zenthopulas.
#
#   bash tests/windows/installer.sh WINDOWS_BUILD   (after tools/windows_package.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: installer.sh WINDOWS_BUILD}" && pwd)
WORK=$(mktemp -d /tmp/zo-windows-installer.XXXXXX)
source "$here/lib.sh"
trap 'stop_wine; rm -rf "$WORK"' EXIT

setup=$(ls "$BUILD"/dist/zenthopulas-*-windows-x64-setup.exe | head -n1)
[ -f "$setup" ] || fail "no installer in $BUILD/dist (tools/windows_package.sh)"
echo "== the Windows installer under Wine ($setup)"
start_wine
program="$WINEPREFIX/drive_c/Program Files/ZENTHOPULAS"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZENTHOPULAS.lnk"
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n1)

# An installer waits for nothing: /S returns once it is done.
"$WINE64" "$setup" /S
for file in zenthopulas.exe zenthopulas-sim.exe README.txt uninstall.exe; do
  [ -f "$program/$file" ] || fail "$file is not in Program Files: $(ls "$program")"
done
[ -f "$start_menu" ] || fail "no Start-menu entry"

# The installed runner plays and the player's files go to their own folder.
mkdir -p "$appdata/zenthopulas"
printf '4990\r\n' >"$appdata/zenthopulas/zo.dat"
"$WINE64" "$program/zenthopulas-sim.exe" --frames 5 --dir "$(winpath "$WORK")" --trace "$(winpath "$WORK/trace")"
[ "$(wc -l <"$WORK/trace")" = 5 ] || fail "the installed runner did not play 5 presents"

# The uninstaller copies itself away and returns before it is through; the
# folder's disappearance is its end.
"$WINE64" "$program/uninstall.exe" /S
for _ in $(seq 1 1200); do [ -e "$program" ] || break; sleep 0.1; done
[ ! -e "$program" ] || fail "Program Files still holds: $(ls "$program")"
[ ! -e "$start_menu" ] || fail "the Start-menu entry is still there"
[ "$(cat "$appdata/zenthopulas/zo.dat")" = $'4990\r' ] || fail "the player's best score did not stay"
echo "the Windows installer installs and uninstalls"
