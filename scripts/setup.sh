#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what gapscore needs and is missing (Debian 12, apt-get), then configures and
# builds it in <clone>/build. Sourced by start.sh (GAPSCORE_SETUP=start: what building and
# starting the program needs) and test.sh (GAPSCORE_SETUP=test, the default: also everything
# the tests, the benchmarks, the browser page and the Debian package use); works from any folder.
set -euo pipefail

GAPSCORE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAPSCORE_BUILD="$GAPSCORE_ROOT/build"
GAPSCORE_SETUP="${GAPSCORE_SETUP:-test}"

# Running: what building and starting the program needs (scripts/start.sh).
GAPSCORE_RUNNING_PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev libcsv-dev
)
# Tests: everything else the tests, the benchmarks, the browser page, the screen-reader and
# print tests and the Debian package use (scripts/test.sh), one group a line.
GAPSCORE_TEST_PACKAGES=(
    locales
    libgtest-dev googletest libbenchmark-dev libboost-math-dev
    poppler-utils cups cups-client printer-driver-cups-pdf
    xvfb xauth dbus-daemon at-spi2-core python3-pyatspi python3-dbus
    desktop-file-utils appstream
    python3-pandas python3-scipy python3-mpmath python3-gmpy2
    dpkg-dev debhelper lintian
    emscripten chromium firefox-esr webkit2gtk-driver
    pybind11-dev python3-dev python3-pybind11 python3-numpy python3-pytest python3-setuptools
    r-base-dev r-cran-rcpp r-cran-testthat r-cran-roxygen2
)
GAPSCORE_PACKAGES=("${GAPSCORE_RUNNING_PACKAGES[@]}")
if [ "$GAPSCORE_SETUP" = test ]; then
    GAPSCORE_PACKAGES+=("${GAPSCORE_TEST_PACKAGES[@]}")
    # Node.js and npm for the browser page's tests, from Debian unless a node is already there
    # (a node from elsewhere brings its own npm, and Debian's npm would conflict with it).
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        GAPSCORE_PACKAGES+=(nodejs npm)
    fi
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
    if [ "$GAPSCORE_SETUP" = test ]; then
        # The tests and the benchmarks, with warnings as errors (as CI builds).
        cmake -S "$GAPSCORE_ROOT" -B "$GAPSCORE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DGAPSCORE_WERROR=ON -DGAPSCORE_BUILD_TESTS=ON -DGAPSCORE_BUILD_BENCHMARKS=ON
    elif [ ! -f "$GAPSCORE_BUILD/CMakeCache.txt" ]; then
        # The program alone; a build folder set up by test.sh keeps its settings.
        cmake -S "$GAPSCORE_ROOT" -B "$GAPSCORE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DGAPSCORE_BUILD_TESTS=OFF -DGAPSCORE_BUILD_BENCHMARKS=OFF
    fi
    cmake --build "$GAPSCORE_BUILD" -j "$(nproc)"
}

# The browser page's test tools from npm, exactly as web/package-lock.json pins them; never a
# browser download (the tests drive Debian's chromium, firefox-esr and WebKitGTK).
install_web_test_packages() {
    [ -f "$GAPSCORE_ROOT/web/package-lock.json" ] || return 0
    if [ -d "$GAPSCORE_ROOT/web/node_modules/playwright-core" ] &&
       [ -d "$GAPSCORE_ROOT/web/node_modules/axe-core" ] &&
       [ -d "$GAPSCORE_ROOT/web/node_modules/puppeteer-core" ] &&
       [ -d "$GAPSCORE_ROOT/web/node_modules/selenium-webdriver" ] &&
       [ "$GAPSCORE_ROOT/web/node_modules/.package-lock.json" -nt "$GAPSCORE_ROOT/web/package-lock.json" ]; then
        return 0
    fi
    (cd "$GAPSCORE_ROOT/web" &&
        PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
}

install_missing_packages
if [ "$GAPSCORE_SETUP" = test ]; then
    install_web_test_packages
fi
configure_and_build
