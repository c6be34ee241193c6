#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One step of the browser page's tests, as ctest runs them (web/CMakeLists.txt). SITE is the
# published site, <clone>/docs: the tests check the page users get.
#   web-test.sh current  SITE           the site is current: the page's source stamp is the
#                                       clone's, the site's files as published, its size budget
#   web-test.sh rebuild  SITE OUT       builds the page from the clone into OUT
#                                       (scripts/build-web.sh) and compares it with SITE's, byte for byte
#   web-test.sh math     SITE           the binary128 math functions against mpmath's values
#   web-test.sh identity SITE NATIVE    the page's core against the desktop --report, seeded 1,000
#   web-test.sh page     SITE           the page in Debian's chromium (Playwright, axe-core)
#   web-test.sh served   SITE           the site served on 127.0.0.1 in chromium: installable,
#                                       offline, no request leaves it
#   web-test.sh firefox  SITE NATIVE    the page in Debian's firefox-esr (puppeteer-core, WebDriver BiDi)
#   web-test.sh webkit   SITE NATIVE    the page in WebKitGTK under Xvfb (selenium-webdriver,
#                                       WebKitWebDriver)
# The firefox and webkit steps test GAPSCORE_PAGE when set, else SITE/gapscore.html.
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
need_page() {
    [ -f "$OUT/gapscore.html" ] || { echo "$OUT/gapscore.html is missing: scripts/build-web.sh --publish"; exit 1; }
}
need_npm() {
    [ -d "$ROOT/web/node_modules/$1" ] ||
        skip "web/node_modules/$1 is missing (scripts/setup.sh runs npm ci in web/)"
}
need_chromium() {
    [ -x /usr/bin/chromium ] || skip "/usr/bin/chromium is missing (Debian package chromium)"
    [ -d "$ROOT/web/node_modules/playwright-core" ] ||
        skip "web/node_modules is missing (scripts/setup.sh runs npm ci in web/)"
}

case "$step" in
current)
    exec python3 "$ROOT/web/tests/published_site.py" "$OUT"
    ;;
rebuild)
    need node "Debian package nodejs"
    need em++ "Debian package emscripten"
    need_page
    "$ROOT/scripts/build-web.sh" "$3"
    if ! cmp "$3/gapscore.html" "$OUT/index.html"; then
        echo "FAIL: the page built from the clone ($3/gapscore.html) differs from $OUT/index.html;"
        echo "      rebuild the published site: scripts/build-web.sh --publish"
        exit 1
    fi
    echo "the page built from the clone is $OUT/index.html, byte for byte"
    ;;
math)
    need node "Debian package nodejs"
    need_page
    exec node "$ROOT/web/tests/math-reference.mjs" "$OUT/gapscore.html"
    ;;
identity)
    need node "Debian package nodejs"
    need_page
    exec node "$ROOT/web/tests/identity.mjs" --native "$3" --core "$OUT/gapscore.html" \
        --count 1000 --seed 16 --jobs "$(nproc)"
    ;;
page)
    need node "Debian package nodejs"
    need_page
    need_chromium
    GAPSCORE_PAGE="$OUT/gapscore.html" exec node --test "$ROOT/web/tests/page.test.mjs"
    ;;
served)
    need node "Debian package nodejs"
    need_page
    need_chromium
    GAPSCORE_SITE="$OUT" exec node --test "$ROOT/web/tests/served-site.test.mjs"
    ;;
firefox | webkit)
    need node "Debian package nodejs"
    page="${GAPSCORE_PAGE:-$OUT/gapscore.html}"
    [ -f "$page" ] || { echo "$page is missing: scripts/build-web.sh --publish"; exit 1; }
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
