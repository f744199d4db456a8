#!/usr/bin/env bash
# Packs a Windows build (tools/windows.sh) for players: BUILD/dist/ gets
# zenthopulas-VERSION-windows-x64.zip (the two programs and a README, to
# unpack anywhere) and zenthopulas-VERSION-windows-x64-setup.exe (makensis,
# data/windows/zenthopulas.nsi).
#
#   bash tools/windows_package.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:?usage: windows_package.sh BUILD}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=zenthopulas-$version-windows-x64
dist=$build/dist
stage=$dist/$name
rm -rf "$stage" "$dist/$name.zip" "$dist/$name-setup.exe"
mkdir -p "$stage"
cp "$build/zenthopulas.exe" "$build/zenthopulas-sim.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
# Windows' own line ends, for Notepad.
sed 's/$/\r/' data/windows/README.txt >"$stage/README.txt"
(cd "$dist" && zip -q -r -X "$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DBUILD="$stage" -DOUT="$dist/$name-setup.exe" data/windows/zenthopulas.nsi
echo "$dist/$name.zip"
echo "$dist/$name-setup.exe"
