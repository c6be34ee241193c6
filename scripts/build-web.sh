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
mkdir -p "$OUT/obj"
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

# The core's C++ files, one a line (also read by web/source_stamp.py).
mapfile -t SOURCES < <(grep -v -e '^#' -e '^[[:space:]]*$' "$ROOT/web/core-sources.txt")

# The clone's folder is left out of the objects (assertions name their files), so that a
# build in any folder gives the same bytes.
CXXFLAGS=(-std=c++20 -O2 -fwasm-exceptions -Wall -Wextra -Wpedantic -Wshadow -Werror
          -I"$ROOT/src" -ffile-prefix-map="$ROOT/=")
EXPORTS='["_gapscore_filter_key","_gapscore_limit_length","_gapscore_check_fields","_gapscore_compute","_gapscore_command_line_report","_gapscore_normative_file_text","_gapscore_open_normative","_gapscore_filter_paste","_malloc","_free","_gapscore_texts","_gapscore_binary128_error"]'
LDFLAGS=(-O2 -fwasm-exceptions -sMODULARIZE=1 -sEXPORT_NAME=createGapscoreCore
         -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker,node
         -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS="$EXPORTS"
         -sEXPORTED_RUNTIME_METHODS='["ccall","cwrap","UTF8ToString","stringToUTF8","lengthBytesUTF8","writeArrayToMemory"]')

# Debian's emscripten runs its JavaScript tools (acorn) from Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Objects of another compiler or other flags are compiled anew.
compiler="$(em++ --version | sed -n 1p) ${CXXFLAGS[*]}"
if [ "$(cat "$OUT/obj/compiler" 2>/dev/null || true)" != "$compiler" ]; then
    rm -f "$OUT"/obj/*.o
    printf '%s\n' "$compiler" >"$OUT/obj/compiler"
fi
compile() { # an object appears only when complete: a stopped build leaves none half-made
    nice em++ "${CXXFLAGS[@]}" -c "$1" -o "$2.part" && mv "$2.part" "$2"
}

# Compiles what changed (two at a time: the machine is shared), then links.
objects=()
pids=()
for source in "${SOURCES[@]}"; do
    object="$OUT/obj/$(echo "$source" | tr '/' '_').o"
    objects+=("$object")
    if [ ! -f "$object" ] || [ "$ROOT/$source" -nt "$object" ] ||
       [ -n "$(find "$ROOT/src" "$ROOT/web/core" -name '*.h' -newer "$object" -print -quit)" ]; then
        compile "$ROOT/$source" "$object" &
        pids+=($!)
        if [ ${#pids[@]} -ge 2 ]; then
            wait "${pids[0]}"
            pids=("${pids[@]:1}")
        fi
    fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
nice em++ "${LDFLAGS[@]}" "${objects[@]}" -o "$OUT/gapscore-core.js"

# The page: the template with the module and the page's scripts put in place.
python3 "$ROOT/web/assemble.py" "$ROOT/web" "$OUT/gapscore-core.js" "$OUT/gapscore-core.wasm" \
    "$OUT/gapscore.html"
echo "gapscore: built $OUT/gapscore.html"
if $publish; then
    python3 "$ROOT/web/publish.py" "$OUT/gapscore.html" "$ROOT/docs"
fi
