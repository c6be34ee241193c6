#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as Debian's tools build it (scripts/package.sh: dpkg-buildpackage on the
# source package in debian/), checked by lintian, which must find no error and no warning,
# and by its contents: the licence and the changelog where Debian keeps them, the version of
# the project.
#   debian_package_test.sh SOURCE_DIR EXPECTED_VERSION
# Skipped (77) where dpkg-buildpackage, debhelper or lintian are missing.
set -uo pipefail

source_dir="$1"
expected_version="$2"
for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null ||
        { echo "SKIP: $tool is missing (apt-get install dpkg-dev debhelper lintian)"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0

GAPSCORE_PACKAGE_BUILD="$work" bash "$source_dir/scripts/package.sh" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; echo "FAIL: the package build failed" >&2; exit 1; }
deb="$(ls "$work"/gapscore_*.deb)"

echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info "$deb" 2>&1 | tee "$work/lintian"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || fail "lintian reports an error or a warning (status $status)"

[ "$(dpkg-deb -f "$deb" Version)" = "$expected_version" ] ||
    fail "the package's version is $(dpkg-deb -f "$deb" Version), the project's $expected_version"
dpkg-deb --contents "$deb" >"$work/contents"
for path in ./usr/bin/gapscore ./usr/share/doc/gapscore/copyright \
    ./usr/share/doc/gapscore/changelog.gz ./usr/share/man/man1/gapscore.1.gz \
    ./usr/share/metainfo/io.github.gapscore.Gapscore.metainfo.xml; do
    grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
[ "$failed" -eq 0 ] && echo "OK: $(basename "$deb"), lintian clean of errors and warnings"
exit "$failed"
