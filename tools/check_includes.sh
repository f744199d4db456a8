#!/usr/bin/env bash
# The floors of src/, checked on every include line of ours: a folder
# includes only itself and the floors below it, so includes only go down.
#
#   shell/                     the top: session, trace, the screen loop, mains
#   server/                    the score server, beside the shell
#   game/  frontend/           the screens, neither including the other
#   recording/                 recordings and scripts
#   program/                   the run's state and its services
#   display/                   the drawing
#   assets/                    the built-in images and sounds
#   platform/                  the machine's seam and its backends
#   base/                      plain utilities
#
# Nothing under src/ includes bench/ or tests/; an include of ours always
# names its folder. And the platform seam's rule: a backend (platform/sdl,
# web, headless) includes only the seam's own headers (platform/*.h), the
# image helpers (platform/image) and its own folder; nothing outside the
# platform and the top includes a backend.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder of src/ may include besides itself.
declare -A below=(
  [base]=""
  [platform]="base"
  [assets]="base platform"
  [display]="base platform assets"
  [program]="base platform assets display"
  [recording]="base platform"
  [game]="base platform assets display program"
  [frontend]="base platform assets display program"
  [server]="base platform assets display program recording"
  [shell]="base platform assets display program recording game frontend"
)

status=0
fail() {
  echo "$1" >&2
  status=1
}

for dir in src/*/; do
  floor=$(basename "$dir")
  if [ -z "${below[$floor]+set}" ]; then
    fail "src/$floor/ is on no floor: give it its place in tools/check_includes.sh"
    continue
  fi
  # One pass over the folder's include lines: those that name no folder,
  # and those whose folder is neither this one nor one below it.
  while IFS= read -r line; do
    fail "$line"
  done < <(grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" |
           awk -v floor="$floor" -v allowed=" $floor ${below[$floor]} " '{
             target = $0
             sub(/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", target)
             sub(/".*/, "", target)
             slash = index(target, "/")
             if (slash == 0) { print "an include without its folder: " $0; next }
             to = substr(target, 1, slash - 1)
             if (index(allowed, " " to " ") == 0) print floor "/ includes " to "/, which is not below it: " $0
           }')
done

for backend in sdl web headless; do
  while IFS= read -r line; do
    fail "a backend includes past the seam: $line"
  done < <(grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src/platform/"$backend" |
           grep -vE "#[[:space:]]*include[[:space:]]*\"(platform/[a-z_]+\.h|platform/image/[a-z_]+\.h|platform/$backend/[a-z_]+\.h)\"" || true)
done
while IFS= read -r line; do
  fail "a file above the seam includes a backend: $line"
done < <(grep -rHnE '#[[:space:]]*include[[:space:]]*"platform/(sdl|web|headless)/' \
           src/base src/assets src/display src/program src/recording src/game src/frontend src/server || true)

[ "$status" -eq 0 ] && echo "includes only go down the floors and keep to the seam"
exit "$status"
