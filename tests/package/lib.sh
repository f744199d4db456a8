# What both package tests do (sourced; needs fail, step and WORK).

# Copies the package NAME_VERSION_ARCH.deb out of BUILD into WORK, readable
# by everyone; sets deb to its path.
take_package() {
  local name=$1 build=$2 version
  version=$(sed -n 's/^project(zenthopulas VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  deb="$WORK/${name}_${version}_$(dpkg --print-architecture).deb"
  cp "$build/$(basename "$deb")" "$deb" || fail "no $(basename "$deb") in $build"
  chmod 644 "$deb"
}

# lintian on DEB: no error, no warning.
lintian_clean() {
  step "lintian: no error, no warning"
  # lintian refuses to run as root; the unprivileged user 65534 reads the package.
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$WORK" \
    lintian --fail-on error,warning --display-level '>=warning' "$1" >"$WORK/lintian.txt" 2>&1 ||
    { cat "$WORK/lintian.txt"; fail "lintian found faults"; }
}
