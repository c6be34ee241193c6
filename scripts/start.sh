#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets gapscore up (installs what is missing, builds) and starts it. Any arguments are
# passed to the program (for example --help).
set -euo pipefail
GAPSCORE_SETUP=start source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/setup.sh"
exec "$GAPSCORE_BUILD/src/gapscore/gapscore" "$@"
