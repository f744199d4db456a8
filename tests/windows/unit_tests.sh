#!/usr/bin/env bash
# The Windows build's unit tests under Wine, through ctest (the toolchain
# names Wine as the emulator), in a Wine prefix of their own.
#
#   bash tests/windows/unit_tests.sh WINDOWS_BUILD [ctest options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: unit_tests.sh WINDOWS_BUILD}" && pwd)
shift
WORK=$(mktemp -d /tmp/zo-windows-unit.XXXXXX)
source "$here/lib.sh"
trap 'stop_wine; rm -rf "$WORK"' EXIT
echo "== the Windows unit tests under Wine ($BUILD)"
start_wine
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" "$@")
