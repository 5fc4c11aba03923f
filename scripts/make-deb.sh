#!/usr/bin/env bash
# The Debian package, built from a copy of the tree so that nothing is written beside the
# source: dpkg-buildpackage -us -uc -b in OUT/src, the package and its .changes in OUT, then
# lintian, which must report no errors. The tests are left to make test (nocheck).
#   make-deb.sh OUT        (JOBS in the environment)
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:?usage: make-deb.sh OUT}
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
rm -rf "$out" && mkdir -p "$out/src"
out=$(cd "$out" && pwd)

tar -cf - --exclude=./.git --exclude='./build*' --exclude=./play --exclude=node_modules . |
  tar -xf - -C "$out/src"

echo "Building kavrin_${version}_${arch}.deb (log: $out/build.log) ..."
start=$SECONDS
export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" DEB_BUILD_PROFILES=nocheck
if ! (cd "$out/src" && dpkg-buildpackage -us -uc -b -j"${JOBS:-2}") >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "make deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
fi
echo "Built in $((SECONDS - start)) s: $out/kavrin_${version}_${arch}.deb"

# Errors fail; warnings are shown. Its informational tags are left out (a C++ program with no
# fortifiable call, machine code that reads as a misspelt word), and so is its advice against
# running as root.
lintian --fail-on error "$out/kavrin_${version}_${arch}.changes" \
  2> >(grep -v 'running with root privileges is not recommended' >&2) | tee "$out/lintian.log"
echo "lintian: no errors"
