#!/usr/bin/env bash
# Builds the Debian package gapscore_<version>_<arch>.deb, as a Debian package build would:
# Debian's default compiler flags (dpkg-buildflags), build type None, prefix /usr, no tests;
# then `cpack -G DEB`, which works out the dependencies from the shared libraries the program
# links (dpkg-shlibdeps). Needs Qt 6, libcups and libcsv (scripts/setup.sh installs them),
# dpkg-dev, file and binutils. The package lands in build-package/ inside the clone:
#   scripts/package.sh && sudo apt-get install ./build-package/gapscore_*.deb
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GAPSCORE_PACKAGE_BUILD:-$root_dir/build-package}"

for tool in dpkg-buildflags dpkg-shlibdeps file readelf; do
    command -v "$tool" >/dev/null ||
        { echo "package: $tool is missing (apt-get install dpkg-dev file binutils)" >&2; exit 1; }
done

# The flags are read when the build is first configured: start from a fresh cache.
rm -f "$build/CMakeCache.txt"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root_dir" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DGAPSCORE_BUILD_TESTS=OFF -DGAPSCORE_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/gapscore_*.deb
(cd "$build" && cpack -G DEB)

package="$(ls "$build"/gapscore_*.deb)"
echo
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
echo
echo "package: $package"
