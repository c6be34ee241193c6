#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's --format json example is what the program prints: every "$ gapscore --report ...
# --format json" line of the README is run as written (with the built program and no display)
# and its output must be the README's next line, byte for byte.
#   readme_json_example_test.sh PROGRAM README
set -uo pipefail

program="$1"
readme="$2"

examples=0
failures=0
while IFS= read -r command_line && IFS= read -r expected; do
    examples=$((examples + 1))
    read -r -a words <<<"${command_line#*\$ gapscore }"
    actual="$(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C "$program" "${words[@]}")"
    expected="${expected#"${expected%%[![:space:]]*}"}"
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: the README's example differs from the program's output for: ${words[*]}" >&2
        echo "README:  $expected" >&2
        echo "program: $actual" >&2
        failures=$((failures + 1))
    fi
done < <(grep -A1 -E '^ +\$ gapscore --report .*--format json$' "$readme" | grep -v '^--$')

[ "$examples" -gt 0 ] || { echo "FAIL: no --format json example found in $readme" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "$examples README example(s) match the program's output"
