#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the browser page: the program's analysis core (the same C++ the desktop program
# compiles) as WebAssembly, inlined with the page's script into one self-contained file,
# <clone>/build-web/gapscore.html. Also writes build-web/gapscore-core.js, the module alone,
# for the Node identity check. Needs Debian's emscripten; works from any folder.
#   scripts/build-web.sh [OUTPUT_FOLDER]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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

SOURCES=(
    src/distrib/ChiMixtureT.cpp
    src/distrib/Distribution.cpp
    src/distrib/FloatingPointGuard.cpp
    src/distrib/GammaDistribution.cpp
    src/distrib/MathFunctions.cpp
    src/distrib/NonCentralTDistribution.cpp
    src/distrib/NormalDistribution.cpp
    src/distrib/QuantileSearch.cpp
    src/distrib/StandardNormal.cpp
    src/distrib/TDistribution.cpp
    src/distrib/UniformRandom.cpp
    src/Metrics_Papers/AnalysisDistributions.cpp
    src/Metrics_Papers/ApplicationTexts.cpp
    src/Metrics_Papers/ConsoleDialogs.cpp
    src/Metrics_Papers/Dialogs.cpp
    src/Metrics_Papers/FieldValidation.cpp
    src/Metrics_Papers/KeystrokeFilters.cpp
    src/Metrics_Papers/NumberFormat.cpp
    src/Metrics_Papers/ReportInputLine.cpp
    src/gapscore_Form/Analysis/Analysis.cpp
    src/gapscore_Form/Analysis/NoncentralityErrorBudget.cpp
    src/gapscore_Form/Analysis/NoncentralityRoot.cpp
    src/gapscore_Form/Analysis/NoncentralitySearch.cpp
    src/gapscore_Form/Analysis/NormativeDataText.cpp
    web/core/Binary128Math.cpp
    web/core/WebEntry.cpp
)

CXXFLAGS=(-std=c++20 -O2 -fwasm-exceptions -Wall -Wextra -Wpedantic -Wshadow -Werror
          -I"$ROOT/src")
EXPORTS='["_gapscore_filter_key","_gapscore_limit_length","_gapscore_check_fields","_gapscore_compute","_gapscore_command_line_report","_gapscore_normative_file_text","_gapscore_read_normative","_gapscore_texts","_gapscore_binary128_error"]'
LDFLAGS=(-O2 -fwasm-exceptions -sMODULARIZE=1 -sEXPORT_NAME=createGapscoreCore
         -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker,node
         -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS="$EXPORTS"
         -sEXPORTED_RUNTIME_METHODS='["ccall","cwrap","UTF8ToString"]')

# Debian's emscripten runs its JavaScript tools (acorn) from Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Compiles what changed (two at a time: the machine is shared), then links.
objects=()
pids=()
for source in "${SOURCES[@]}"; do
    object="$OUT/obj/$(echo "$source" | tr '/' '_').o"
    objects+=("$object")
    if [ ! -f "$object" ] || [ "$ROOT/$source" -nt "$object" ] ||
       [ -n "$(find "$ROOT/src" "$ROOT/web/core" -name '*.h' -newer "$object" -print -quit)" ]; then
        nice em++ "${CXXFLAGS[@]}" -c "$ROOT/$source" -o "$object" &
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
