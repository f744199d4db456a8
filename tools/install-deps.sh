#!/usr/bin/env bash
# Installs the Debian 12 packages the game needs (as root, or through sudo).
#
#   bash tools/install-deps.sh play   # building and playing only
#   bash tools/install-deps.sh        # that, and everything the tests,
#                                     # benchmarks and package checks need
#   bash tools/install-deps.sh web    # what building the browser version needs
#   bash tools/install-deps.sh windows  # cross-building for Windows and testing under Wine
#   bash tools/install-deps.sh server # building and running the score server
#   bash tools/install-deps.sh only PACKAGE...   # just these
set -euo pipefail
play_packages=(
  cmake make g++ pkg-config
  libsdl2-dev libsdl2-mixer-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libx11-dev libasound2-dev
)
test_packages=(
  clang-14 libclang-rt-14-dev llvm-14
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick openbox python3
  dpkg-dev file lintian desktop-file-utils appstream
)
# The score server (zenthopulas-scores): HTTP (Boost.Beast serves, cpp-httplib's
# client sends), JSON, SQLite, PostgreSQL's
# client library, SHA-256, and bubblewrap and libseccomp for its replays.
server_packages=(
  libboost-dev libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev bubblewrap libseccomp-dev
)
# Its tests also start a real PostgreSQL and a real nginx, and use curl.
server_test_packages=(postgresql-15 nginx curl)
web_packages=(emscripten cmake make g++ python3 libpng-dev)
# The Windows build (tools/windows.sh): the cross-compiler, Debian's cross
# zlib, dpkg-source for the libraries' source packages, Wine to test and
# NSIS for the installer.
windows_packages=(cmake make g++ python3 dpkg-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 nsis zip
  xvfb xdotool openbox x11-utils)
case "${1:-test}" in
  play) packages=("${play_packages[@]}") ;;
  server) packages=("${play_packages[@]}" "${server_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${server_packages[@]}" "${test_packages[@]}" "${server_test_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  only) packages=("${@:2}") ;;
  *) echo "usage: install-deps.sh [play|server|test|web|windows|only PACKAGE...]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
