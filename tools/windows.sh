#!/usr/bin/env bash
# Builds the game for 64-bit Windows on a Debian 12 machine: the game and the
# runner as self-contained .exe files (every library linked in statically),
# the test suite, a zip and an installer. The libraries are cross-built from
# Debian's own source packages at the versions pinned below and kept in
# ~/.cache/zenthopulas-windows/<key> (ZO_WINDOWS_CACHE to move it), so a
# second run builds only the game.
#
#   bash tools/windows.sh            # set up, build the libraries if needed, the game, zip and installer
#   bash tools/windows.sh libs       # set up and build the libraries only
#   bash tools/windows.sh setup      # only install the packages and the deb-src entry
#
# BUILD (default build-windows) is the game's build folder; ZO_WINDOWS_TESTS=OFF
# leaves the test suite out. `windows.sh game [CMAKE OPTIONS...]` builds the
# game alone (the libraries if needed), with ZO_WINDOWS_TARGETS naming the
# targets to build when not all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD:-build-windows}
jobs=${JOBS:-$(nproc)}

# The source packages, exactly as Debian 12 ships them; where a version
# after the first is named, the first whose source can be had is used
# (libpng1.6's newest security update is listed by the security archive
# but its source files are not always there; doc/windows.md). The cross
# zlib is Debian's libz-mingw-w64-dev.
sources=(
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "libpng1.6=1.6.39-2+deb12u6 1.6.39-2+deb12u5"
  "libjpeg-turbo=1:2.1.5-2"
  "googletest=1.12.1-0.2"
)
# Bumped whenever the way the libraries are built below changes.
recipe=2
key=$(printf '%s\n' "${sources[@]}" "recipe $recipe" "$(x86_64-w64-mingw32-gcc-posix -dumpfullversion 2>/dev/null || true)" |
  sha256sum | cut -c1-16)
cache=${ZO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zenthopulas-windows}
prefix=$cache/$key

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

setup() {
  # Debian's source packages, for apt-get source.
  local list=/etc/apt/sources.list.d/zenthopulas-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    as_root tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    as_root apt-get update -qq
  fi
  bash tools/install-deps.sh windows
}

# One source package unpacked (with Debian's patches) into $cache/src; its
# folder in $unpacked.
unpack() {
  local name=${1%%=*} version
  for version in ${1#*=}; do
    local upstream=${version#*:}
    upstream=${upstream%-*}
    unpacked=$cache/src/$name-${version#*:}  # no epoch: make takes no ':' in a path
    [ -d "$unpacked" ] && return 0
    mkdir -p "$cache/src/download"
    if (cd "$cache/src/download" && apt-get source --download-only -qq "$name=$version" >/dev/null 2>&1); then
      rm -rf "$unpacked.partial"
      dpkg-source --no-check -x "$cache/src/download/${name}_${version#*:}.dsc" "$unpacked.partial" >/dev/null
      mv "$unpacked.partial" "$unpacked"
      echo "   $name $version"
      return 0
    fi
    echo "   $name $version: its source cannot be had" >&2
  done
  return 1
}

# A library's source package (a line of `sources`), cross-built by its CMake
# project and installed into the prefix.
cross_cmake() {
  local name=$1 spec=$2
  shift 2
  [ -f "$prefix/.built-$name" ] && return 0  # built by a run that stopped later
  unpack "$spec"
  local src=$unpacked dir=$cache/work/$key/$name
  rm -rf "$dir"
  cmake -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-toolchain.cmake" \
    -DZO_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$dir.log" 2>&1 || { tail -40 "$dir.log" >&2; return 1; }
  cmake --build "$dir" -j"$jobs" >>"$dir.log" 2>&1 || { tail -40 "$dir.log" >&2; return 1; }
  cmake --install "$dir" >>"$dir.log" 2>&1
  rm -rf "$dir"
  touch "$prefix/.built-$name"
}

libs() {
  if [ -f "$prefix/.complete" ]; then
    echo "== the Windows libraries, from the cache: $prefix"
    return
  fi
  echo "== cross-building the Windows libraries into $prefix"
  mkdir -p "$prefix" "$cache/work/$key"
  local zlib=(-DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)
  # SDL2 with the subsystems the game uses only: video and its renderer,
  # audio, events, the keyboard, joysticks and game controllers (with
  # HIDAPI, which many gamepads need and the tests' virtual joystick comes
  # with), timers and threads.
  cross_cmake sdl2 "${sources[0]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=ON
  # SDL2_mixer with WAVE only.
  cross_cmake sdl2-mixer "${sources[1]}" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_WAVPACK=OFF
  cross_cmake libpng "${sources[2]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF "${zlib[@]}"
  # The plain C code paths (no NASM): the same bytes, a little slower.
  cross_cmake libjpeg-turbo "${sources[3]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DCMAKE_SYSTEM_PROCESSOR=AMD64
  cross_cmake googletest "${sources[4]}" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
  cp /usr/x86_64-w64-mingw32/lib/libz.a "$prefix/lib/"
  cp -r /usr/x86_64-w64-mingw32/include/zlib.h /usr/x86_64-w64-mingw32/include/zconf.h "$prefix/include/"
  rm -rf "$cache/work/$key"
  touch "$prefix/.complete"
}

game() {
  echo "== cross-building the game into $build"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-toolchain.cmake" -DZO_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZO_WERROR=ON -DZO_BUILD_SERVER=OFF -DZO_BUILD_TESTS="${ZO_WINDOWS_TESTS:-ON}" \
    "${CMAKE_ARGS[@]}" "$@" >/dev/null
  # ZO_WINDOWS_TARGETS: only these (the runner alone, for instance).
  local targets=()
  for target in ${ZO_WINDOWS_TARGETS:-}; do targets+=(--target "$target"); done
  cmake --build "$build" -j"$jobs" "${targets[@]}"
}

CMAKE_ARGS=()
if command -v ccache >/dev/null; then
  CMAKE_ARGS+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case "${1:-all}" in
  setup) setup ;;
  libs) setup; libs ;;
  game) libs; game "${@:2}" ;;
  all) setup; libs; game; bash tools/windows_package.sh "$build" ;;
  prefix) echo "$prefix" ;;
  *) echo "usage: windows.sh [setup|libs|game|all|prefix]" >&2; exit 2 ;;
esac
