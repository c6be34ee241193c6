#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's picture of the browser page, data/screenshots/page-report.png: the
# published page (docs/index.html) in Debian's chromium, the worked example computed, its
# report shown (web/tests/page-screenshot.mjs). Look at it before committing it.
# Needs chromium, node and web/node_modules (scripts/setup.sh installs them).
#   scripts/take-page-screenshot.sh
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$root_dir/data/screenshots"
node "$root_dir/web/tests/page-screenshot.mjs" "$root_dir/docs/index.html" \
    "$root_dir/data/screenshots/page-report.png"
