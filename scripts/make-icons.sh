#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon (data/icons/io.github.gapscore.Gapscore.svg) into the PNG sizes of
# the hicolor theme, data/icons/<size>x<size>/. Run after changing the SVG and commit the PNGs,
# so that building needs no SVG renderer. Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/data/icons"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$icons/io.github.gapscore.Gapscore.svg" \
        -o "$icons/${size}x${size}/io.github.gapscore.Gapscore.png"
done
