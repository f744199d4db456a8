#!/usr/bin/env bash
# Plants each kind of wrong include in a copy of src/ and checks that
# tools/check_includes.sh fails on it, naming the rule and the folder; the
# copy without a plant passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools"
cp "$root/tools/check_includes.sh" "$work/tools/"
cp -r "$root/src" "$work/src"

bash "$work/tools/check_includes.sh" >/dev/null 2>&1 || { echo "the tree as it is fails the check" >&2; exit 1; }

failures=0
# folder of the planted file | the include planted | what the report must say
while IFS='|' read -r folder include expected; do
  planted="$work/src/$folder/planted_include.cpp"
  mkdir -p "$(dirname "$planted")"
  printf '#include <cstdio>\n\n#include "%s"\n' "$include" >"$planted"
  if report=$(bash "$work/tools/check_includes.sh" 2>&1); then
    echo "not caught: src/$folder including \"$include\"" >&2
    failures=1
  elif ! grep -qF -- "$expected" <<<"$report" || ! grep -qF "src/$folder/" <<<"$report"; then
    echo "caught without naming it: src/$folder including \"$include\"; the report:" >&2
    echo "$report" >&2
    failures=1
  fi
  rm -f "$planted"
  rmdir "$work/src/$folder" 2>/dev/null || true
done <<'CASES'
base|program/program.h|base/ includes program/
base|platform/platform.h|base/ includes platform/
program|game/game_loop.h|program/ includes game/
program|frontend/title_screen.h|program/ includes frontend/
program|recording/recording.h|program/ includes recording/
program|shell/session.h|program/ includes shell/
game|shell/trace.h|game/ includes shell/
frontend|shell/session.h|frontend/ includes shell/
game|frontend/title_screen.h|game/ includes frontend/
frontend|game/game_loop.h|frontend/ includes game/
assets|program/program.h|assets/ includes program/
display|program/program.h|display/ includes program/
recording|program/display_mode.h|recording/ includes program/
recording|shell/session.h|recording/ includes shell/
server|shell/session.h|server/ includes shell/
shell|bench/page_bench.h|shell/ includes bench/
game|tests/game_fixture.h|game/ includes tests/
server/verify|tests/server/server_harness.h|server/ includes tests/
program|input.h|an include without its folder
annex|base/text.h|src/annex/ is on no floor
platform/sdl|game/game_loop.h|a backend includes past the seam
game|platform/sdl/sdl_platform.h|a file above the seam includes a backend
CASES
[ "$failures" -eq 0 ] && echo "every planted include is caught"
exit "$failures"
