#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets gapscore up (installs what is missing, builds) and runs every test through ctest.
set -euo pipefail
GAPSCORE_SETUP=test source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/setup.sh"
cd "$GAPSCORE_BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 1500
