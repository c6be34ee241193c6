#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One step of the browser page's tests, as ctest runs them (web/CMakeLists.txt):
#   web-test.sh build  OUT          builds OUT/gapscore.html (scripts/build-web.sh)
#   web-test.sh math   OUT          the binary128 math functions against mpmath's values
#   web-test.sh identity OUT NATIVE the page's core against the desktop --report, seeded 1,000
#   web-test.sh page   OUT          the page in Debian's chromium (Playwright, axe-core)
#   web-test.sh firefox OUT NATIVE  the page in Debian's firefox-esr (puppeteer-core, WebDriver BiDi)
#   web-test.sh webkit OUT NATIVE   the page in WebKitGTK under Xvfb (selenium-webdriver,
#                                   WebKitWebDriver)
# The page tested is GAPSCORE_PAGE when set, else OUT/gapscore.html.
# A step whose tools are missing (emscripten, node, a browser, the npm packages) is skipped
# with exit status 77 and a line saying what is missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
step="$1"
OUT="$2"

skip() {
    echo "SKIPPED: $*"
    exit 77
}
need() {
    command -v "$1" >/dev/null || skip "$1 is not installed ($2)"
}
need_npm() {
    [ -d "$ROOT/web/node_modules/$1" ] ||
        skip "web/node_modules/$1 is missing (scripts/setup.sh runs npm ci in web/)"
}

need node "Debian package nodejs"
case "$step" in
build)
    need em++ "Debian package emscripten"
    exec "$ROOT/scripts/build-web.sh" "$OUT"
    ;;
math)
    [ -f "$OUT/gapscore-core.js" ] || skip "the page was not built"
    exec node "$ROOT/web/tests/math-reference.mjs" "$OUT/gapscore-core.js"
    ;;
identity)
    [ -f "$OUT/gapscore-core.js" ] || skip "the page was not built"
    exec node "$ROOT/web/tests/identity.mjs" --native "$3" --core "$OUT/gapscore-core.js" \
        --count 1000 --seed 16 --jobs "$(nproc)"
    ;;
page)
    [ -f "$OUT/gapscore.html" ] || skip "the page was not built"
    [ -x /usr/bin/chromium ] || skip "/usr/bin/chromium is missing (Debian package chromium)"
    [ -d "$ROOT/web/node_modules/playwright-core" ] ||
        skip "web/node_modules is missing (scripts/setup.sh runs npm ci in web/)"
    GAPSCORE_PAGE="$OUT/gapscore.html" exec node --test "$ROOT/web/tests/page.test.mjs"
    ;;
firefox | webkit)
    page="${GAPSCORE_PAGE:-$OUT/gapscore.html}"
    [ -f "$page" ] || skip "the page was not built ($page)"
    if [ "$step" = firefox ]; then
        [ -x /usr/bin/firefox-esr ] || skip "/usr/bin/firefox-esr is missing (Debian package firefox-esr)"
        need_npm puppeteer-core
        wrap=()
    else
        [ -x /usr/bin/WebKitWebDriver ] ||
            skip "/usr/bin/WebKitWebDriver is missing (Debian package webkit2gtk-driver)"
        need xvfb-run "Debian package xvfb"
        need xauth "Debian package xauth"
        need_npm selenium-webdriver
        wrap=(xvfb-run -a -s "-screen 0 1280x1024x24")
    fi
    GAPSCORE_PAGE="$page" GAPSCORE_NATIVE="$3" exec "${wrap[@]}" node --test \
        "$ROOT/web/tests/$step.test.mjs"
    ;;
*)
    echo "web-test.sh: unknown step $step" >&2
    exit 2
    ;;
esac
