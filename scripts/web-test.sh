#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One step of the browser page's tests, as ctest runs them (web/CMakeLists.txt):
#   web-test.sh build  OUT          builds OUT/gapscore.html (scripts/build-web.sh)
#   web-test.sh math   OUT          the binary128 math functions against mpmath's values
#   web-test.sh identity OUT NATIVE the page's core against the desktop --report, seeded 1,000
#   web-test.sh page   OUT          the page in Debian's chromium (Playwright, axe-core)
# A step whose tools are missing (emscripten, node, chromium, the npm packages) is skipped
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
*)
    echo "web-test.sh: unknown step $step" >&2
    exit 2
    ;;
esac
