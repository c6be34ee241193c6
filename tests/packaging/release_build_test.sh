#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a Release build (-O3, where GCC's optimiser sees the most and warns the most)
# with warnings as errors: the program and its windows' module only, no tests, in a build
# folder of its own that later runs reuse. Through ccache where it is installed.
#   release_build_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail

source_dir="$1"
build_dir="$2"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$build_dir"
log="$build_dir/release-build.log"
if ! cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DGAPSCORE_WERROR=ON \
    -DGAPSCORE_BUILD_TESTS=OFF -DGAPSCORE_BUILD_BENCHMARKS=OFF "${launcher[@]}" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "FAIL: the Release build cannot be configured" >&2
    exit 1
fi
if ! cmake --build "$build_dir" --target gapscore gapscore_windows -j 2 >>"$log" 2>&1; then
    grep -E -A 6 'warning:|error:' "$log" | head -n 80 >&2
    echo "FAIL: the Release build with warnings as errors failed (log: $log)" >&2
    exit 1
fi
echo "OK: the Release build of gapscore and its windows has no warning"
