#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser page: the program's analysis core (the same C++ the desktop program
# compiles) as WebAssembly, inlined with the page's script into one self-contained file,
# <clone>/build-web/gapscore.html. Also writes build-web/gapscore-core.js, the module alone,
# for the Node identity check. Needs Debian's emscripten; works from any folder.
# With --publish it then writes the published site, <clone>/docs/ (web/publish.py): the page
# as index.html and gapscore.html, its manifest, service worker and icons. Run it after any
# change to the page's sources; the test web_published_site_current fails until then.
# The page's bytes depend only on the sources (not on the folders or the time of the build).
#   scripts/build-web.sh [--publish] [OUTPUT_FOLDER]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
publish=false
if [ "${1:-}" = "--publish" ]; then
    publish=true
    shift
fi
OUT="${1:-$ROOT/build-web}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

# The module is linked as gapscore-core.js and gapscore-core.wasm; the page carries the .wasm
# inlined as base64 and hands its bytes to the loader, which then fetches nothing.

# Emscripten fills its system-library cache on the first build. Its default place
# (/usr/share/emscripten/cache) is writable only by root; anyone else gets one in the build folder.
if [ -z "${EM_CACHE:-}" ]; then
    default_cache="$(em-config CACHE 2>/dev/null || true)"
    if [ -z "$default_cache" ] || ! [ -w "$default_cache" ]; then
        export EM_CACHE="$OUT/emscripten-cache"
    fi
fi

# Debian's emscripten runs its JavaScript tools (acorn) from Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The core is CMake's build with emscripten's toolchain: the same library targets the desktop
# program links and the page's module over them (web/core/CMakeLists.txt, where its link flags
# and exports are; the compile flags are in the root CMakeLists.txt). CMake compiles what changed,
# two at a time (the machine is shared); another emscripten starts the build folder anew.
CORE="$OUT/core-build"
compiler="$(em++ --version | sed -n 1p)"
if [ "$(cat "$CORE/compiler" 2>/dev/null || true)" != "$compiler" ]; then
    rm -rf "$CORE"
    mkdir -p "$CORE"
    printf '%s\n' "$compiler" >"$CORE/compiler"
fi
nice emcmake cmake -S "$ROOT" -B "$CORE" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$OUT" >/dev/null
nice cmake --build "$CORE" --target gapscore_web_core -j 2

# The page: the template with the module and the page's scripts put in place.
python3 "$ROOT/web/assemble.py" "$ROOT/web" "$OUT/gapscore-core.js" "$OUT/gapscore-core.wasm" \
    "$OUT/gapscore.html"
echo "gapscore: built $OUT/gapscore.html"
if $publish; then
    python3 "$ROOT/web/publish.py" "$OUT/gapscore.html" "$ROOT/docs"
fi
