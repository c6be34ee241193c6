#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the R package's source tarball, gapscore_<version>.tar.gz, into the folder given (the
# current folder by default). An R package must stand alone, so the core's C++ sources are copied
# into its src/core/: which ones, CMake says (the root CMakeLists.txt with GAPSCORE_CORE_ONLY
# writes them by target into core-sources.txt), so that no second list of them exists; the
# headers of their folders come along. src/Makevars is written from the same list.
set -euo pipefail

R_FOLDER="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$R_FOLDER/.." && pwd)"
mkdir -p "${1:-.}"
OUT="$(cd "${1:-.}" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$WORK/cmake" -DGAPSCORE_CORE_ONLY=ON -DGAPSCORE_BUILD_PYTHON=OFF \
    -DGAPSCORE_BUILD_TESTS=OFF >/dev/null

STAGE="$WORK/gapscore"
mkdir -p "$STAGE"
cp -R "$R_FOLDER/DESCRIPTION" "$R_FOLDER/NAMESPACE" "$R_FOLDER/R" "$R_FOLDER/man" \
    "$R_FOLDER/src" "$R_FOLDER/tests" "$R_FOLDER/README.md" "$STAGE/"
rm -f "$STAGE"/src/*.o "$STAGE"/src/*.so "$STAGE/src/Makevars"

objects="gapscore_r.o"
while IFS= read -r line; do
    [ -n "$line" ] || continue
    folder="${line%%:*}"
    relative="${folder#"$ROOT/src/"}"
    mkdir -p "$STAGE/src/core/$relative"
    cp "$folder"/*.h "$STAGE/src/core/$relative/"
    for source in ${line#*: }; do
        cp "$folder/$source" "$STAGE/src/core/$relative/$source"
        objects+=" core/$relative/${source%.cpp}.o"
    done
done <"$WORK/cmake/core-sources.txt"

cat >"$STAGE/src/Makevars" <<MAKEVARS
# Written by r/build-tarball.sh from the core's CMake targets.
CXX_STD = CXX20
PKG_CPPFLAGS = -Icore
PKG_LIBS = -lpthread
OBJECTS = $objects
MAKEVARS

(cd "$WORK" && R CMD build --no-manual gapscore >/dev/null)
cp "$WORK"/gapscore_*.tar.gz "$OUT/"
ls "$OUT"/gapscore_*.tar.gz
