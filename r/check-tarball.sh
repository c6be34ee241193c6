#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the R package's tarball into the folder given and runs R CMD check --as-cran on it there
# (its testthat tests included; no PDF manual, which would need LaTeX). Fails on any ERROR or
# WARNING; prints the NOTEs. The checked package stays installed in <folder>/gapscore.Rcheck.
set -euo pipefail

FOLDER="$1"
mkdir -p "$FOLDER"
rm -rf "$FOLDER"/gapscore_*.tar.gz "$FOLDER/gapscore.Rcheck"
"$(dirname "${BASH_SOURCE[0]}")/build-tarball.sh" "$FOLDER" >/dev/null
cd "$FOLDER"
# The checks that would ask CRAN's servers over the network are left out: this runs offline.
status=0
_R_CHECK_CRAN_INCOMING_REMOTE_=FALSE _R_CHECK_CRAN_INCOMING_=FALSE MAKEFLAGS="${MAKEFLAGS:--j2}" \
    R CMD check --as-cran --no-manual gapscore_*.tar.gz >check.log 2>&1 || status=$?
grep -E "^\* checking .*(NOTE|WARNING|ERROR)|^Status:" -A4 check.log || true
if [ "$status" -ne 0 ] || grep -qE "^\* checking .*(WARNING|ERROR)$" check.log ||
   ! grep -qE "^Status: (OK|[0-9]+ NOTEs?)$" check.log; then
    echo "R CMD check found errors or warnings; see $FOLDER/check.log" >&2
    cat check.log >&2
    exit 1
fi
