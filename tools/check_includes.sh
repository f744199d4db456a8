#!/usr/bin/env bash
# The seam's rule, checked on every include line: a backend of the platform
# (src/platform/sdl, web, headless) includes only the seam's own headers
# (src/platform/*.h), the image helpers (src/platform/image) and its own
# folder; no game, front-end or display file includes a backend.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for backend in sdl web headless; do
  while IFS= read -r line; do
    echo "a backend includes past the seam: $line" >&2
    status=1
  done < <(grep -Hn '#include "' src/platform/"$backend"/* |
           grep -vE "#include \"(platform/[a-z_]+\.h|platform/image/[a-z_]+\.h|platform/$backend/[a-z_]+\.h)\"" || true)
done
while IFS= read -r line; do
  echo "a file above the seam includes a backend: $line" >&2
  status=1
done < <(grep -Hn '#include "platform/\(sdl\|web\|headless\)/' src/game src/frontend src/display src/assets -r || true)
[ "$status" -eq 0 ] && echo "includes keep to the seam"
exit "$status"
