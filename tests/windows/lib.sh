# Shared by the Windows tests: a Wine prefix of the test's own and one
# wineserver kept running (-p) for all of the test's programs, so each start
# takes well under a second instead of several. Sourced; needs WORK set.
# stop_wine ends the server and everything it ran; win_args gives a Windows
# program its arguments with Unix paths made Windows paths.

WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all
# No downloads of Wine's .NET and HTML engines: nothing here uses them.
export WINEDLLOVERRIDES="mscoree,mshtml="

start_wine() {
  [ -x "$WINE64" ] || { echo "FAIL: $WINE64 is missing (tools/install-deps.sh windows)" >&2; exit 1; }
  export WINEPREFIX="$WORK/wine"
  "$WINE64" wineboot --init >"$WORK/wineboot.log" 2>&1 || { cat "$WORK/wineboot.log" >&2; exit 1; }
  "$WINESERVER" -w
  "$WINESERVER" -p
  # One program kept running until stop_wine, with no output of its own:
  # Wine's own services start with it and stay, so that none of them holds
  # a later program's output pipe open (ctest would wait for it to close).
  # Its input is a pipe this shell holds open and never writes to.
  mkfifo "$WORK/wine-keeper"
  exec 9<>"$WORK/wine-keeper"
  "$WINE64" cmd /k <&9 >/dev/null 2>&1 &
  WINE_KEEPER=$!
}

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
  [ -z "${WINE_KEEPER:-}" ] || wait "$WINE_KEEPER" 2>/dev/null || true
}

# A Unix path as the Windows program sees it (Z: is the root).
winpath() { echo "Z:${1//\//\\}"; }

# The arguments into WIN_ARGS, each absolute Unix path as a Windows path.
win_args() {
  WIN_ARGS=()
  local arg
  for arg in "$@"; do [[ $arg == /* ]] && WIN_ARGS+=("$(winpath "$arg")") || WIN_ARGS+=("$arg"); done
}

# A test that has no fail of its own (the real-window tests' one grabs the
# screen) gets this one.
declare -F fail >/dev/null || fail() {
  echo "FAIL: $*" >&2
  exit 1
}
