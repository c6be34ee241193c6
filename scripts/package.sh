#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package gapscore_<version>_<arch>.deb with Debian's own tools, from the
# source package in debian/ (debhelper with CMake: Debian's compiler flags, prefix /usr, no
# tests, dependencies from the shared libraries the program links). The source tree is copied
# to build-package/gapscore-<version>/ first, so the clone stays clean; the package lands in
# build-package/. Needs dpkg-dev and debhelper (scripts/setup.sh installs them) and the
# build dependencies of debian/control.
#   scripts/package.sh && sudo apt-get install ./build-package/gapscore_*.deb
# GAPSCORE_PACKAGE_BUILD names another folder for the build.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GAPSCORE_PACKAGE_BUILD:-$root_dir/build-package}"

for tool in dpkg-buildpackage dpkg-parsechangelog dh; do
    command -v "$tool" >/dev/null ||
        { echo "package: $tool is missing (apt-get install dpkg-dev debhelper)" >&2; exit 1; }
done

version="$(dpkg-parsechangelog -l "$root_dir/debian/changelog" -S Version)"
tree="$build/gapscore-$version"
mkdir -p "$build"
rm -rf "$tree" "$build"/gapscore_* "$build"/gapscore-dbgsym_*
mkdir "$tree"
# The sources without builds, version control and what an earlier package build left behind.
tar -C "$root_dir" --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
    --exclude=./debian/.debhelper --exclude=./debian/gapscore --exclude=./debian/files \
    --exclude='./debian/*.substvars' --exclude=./debian/debhelper-build-stamp -cf - . |
    tar -C "$tree" -xf -

# Only the package (no test programs), on every core, without a debug-symbols package.
(cd "$tree" &&
    DEB_BUILD_OPTIONS="nocheck noddebs parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc -b)
rm -rf "$tree"

package="$(ls "$build"/gapscore_"$version"_*.deb)"
echo
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
echo
echo "package: $package"
