#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what gapscore needs and is missing (Debian 12, apt-get), then configures and
# builds it in <clone>/build. Sourced by start.sh and test.sh; works from any folder.
set -euo pipefail

GAPSCORE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAPSCORE_BUILD="$GAPSCORE_ROOT/build"

# Everything the build, the tests and the benchmarks use.
GAPSCORE_PACKAGES=(
    cmake make g++ pkg-config locales
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev googletest libbenchmark-dev libboost-math-dev libcsv-dev
    libcups2-dev poppler-utils cups cups-client printer-driver-cups-pdf
    xvfb xauth dbus-daemon at-spi2-core python3-pyatspi python3-dbus
    desktop-file-utils appstream python3-pandas python3-scipy python3-mpmath python3-gmpy2
    dpkg-dev debhelper lintian
    emscripten chromium
    pybind11-dev python3-dev python3-pybind11 python3-numpy python3-pytest python3-setuptools
    r-base-dev r-cran-rcpp r-cran-testthat r-cran-roxygen2
)
# Node.js and npm for the browser page's tests, from Debian unless a node is already there
# (a node from elsewhere brings its own npm, and Debian's npm would conflict with it).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    GAPSCORE_PACKAGES+=(nodejs npm)
fi

install_missing_packages() {
    local missing=() pkg
    for pkg in "${GAPSCORE_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "gapscore: installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "gapscore: run as root or install sudo" >&2; exit 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

configure_and_build() {
    # The tests and the benchmarks, with warnings as errors (as CI builds).
    cmake -S "$GAPSCORE_ROOT" -B "$GAPSCORE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DGAPSCORE_WERROR=ON -DGAPSCORE_BUILD_TESTS=ON -DGAPSCORE_BUILD_BENCHMARKS=ON
    cmake --build "$GAPSCORE_BUILD" -j "$(nproc)"
}

# The browser page's test tools from npm, exactly as web/package-lock.json pins them; never a
# browser download (the tests drive Debian's chromium).
install_web_test_packages() {
    [ -f "$GAPSCORE_ROOT/web/package-lock.json" ] || return 0
    if [ -d "$GAPSCORE_ROOT/web/node_modules/playwright-core" ] &&
       [ -d "$GAPSCORE_ROOT/web/node_modules/axe-core" ] &&
       [ "$GAPSCORE_ROOT/web/node_modules/.package-lock.json" -nt "$GAPSCORE_ROOT/web/package-lock.json" ]; then
        return 0
    fi
    (cd "$GAPSCORE_ROOT/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
}

install_missing_packages
install_web_test_packages
configure_and_build
