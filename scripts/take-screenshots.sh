#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots that the AppStream metainfo shows: the worksheet with the worked
# example typed in, and the results window with its report, from the real program on a private
# X server (Xvfb, with the twm window manager), driven with xdotool and captured with
# ImageMagick's import. Writes data/screenshots/worksheet.png and results.png; commit them
# after looking at them.
#   scripts/take-screenshots.sh [BUILD_FOLDER]      (default: build)
# Needs xvfb, twm, xdotool and imagemagick (apt-get install xvfb twm xdotool imagemagick).
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root_dir/build}"
out="$root_dir/data/screenshots"
for tool in Xvfb twm xdotool import; do
    command -v "$tool" >/dev/null || { echo "take-screenshots: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The program as installed (bin beside share), so that it keeps its data file in the private
# home made here; the file restores the control sample, as for a returning user.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/home/.local/share/gapscore"
printf '100 15 100 15 0.6 30 80 104 \n' >"$work/home/.local/share/gapscore/gapscore.txt"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
twm >/dev/null 2>&1 &
pids+=($!)

env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$work/home" LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR="$work/home" "$work/prefix/bin/gapscore" >"$work/program.log" 2>&1 &
pids+=($!)

window_named() { # waits for a visible window whose title matches, prints its id
    local id=""
    for _ in $(seq 100); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "take-screenshots: no window '$1' appeared" >&2
    cat "$work/program.log" >&2
    return 1
}

worksheet="$(window_named 'GAPSCORE')"
xdotool windowactivate --sync "$worksheet" 2>/dev/null || xdotool windowfocus --sync "$worksheet"
sleep 1
# The cursor waits in the patient's first score; type both scores.
xdotool type --delay 50 "80"
xdotool key Tab
xdotool type --delay 50 "104"
sleep 0.5
mkdir -p "$out"
import -window "$worksheet" "$out/worksheet.png"

xdotool key alt+c
results="$(window_named '^Output|Results')"
sleep 1
import -window "$results" "$out/results.png"
echo "take-screenshots: wrote $out/worksheet.png and $out/results.png"
