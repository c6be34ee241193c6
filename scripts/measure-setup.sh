#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures what scripts/start.sh and scripts/test.sh install on a clean Debian 12 root: the
# packages apt-get installs (with its default recommends) and the disk space they take, as
# apt-get works them out, for the README's table. The package lists are read from
# scripts/setup.sh ("running" and "tests"). The clean root is a minimal debootstrap of bookworm
# with its updates, made once in /var/cache/gapscore-root; nothing is installed in it.
# As root; needs debootstrap and the network.
#   scripts/measure-setup.sh
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
clean="${GAPSCORE_CLEAN_ROOT:-/var/cache/gapscore-root}"
mirror="http://deb.debian.org/debian"

[ "$(id -u)" -eq 0 ] || { echo "measure-setup: run as root" >&2; exit 1; }
if [ ! -x "$clean/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null ||
        { echo "measure-setup: apt-get install debootstrap" >&2; exit 1; }
    debootstrap --variant=minbase bookworm "$clean" "$mirror"
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s-security bookworm-security main\n' \
        "$mirror" "$mirror" "${mirror%/debian}/debian" >"$clean/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$clean/etc/resolv.conf"
chroot "$clean" apt-get update -qq

# The arrays of setup.sh alone, without running it.
package_list() {
    bash -c "$(sed -n "/^$1=(/,/^)/p" "$root_dir/scripts/setup.sh"); echo \"\${$1[@]}\""
}
running="$(package_list GAPSCORE_RUNNING_PACKAGES)"
tests="$(package_list GAPSCORE_TEST_PACKAGES)"

measure() { # prints "packages | disk space" of one apt-get install, nothing installed
    local answer
    # shellcheck disable=SC2086 # the lists are words
    answer="$(chroot "$clean" apt-get install --assume-no $* 2>&1 || true)"
    printf '%s | %s\n' \
        "$(sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' <<<"$answer")" \
        "$(sed -n 's/^After this operation, \(.*\) of additional disk space.*/\1/p' <<<"$answer")"
}
echo "| \`scripts/start.sh\` | $(measure "$running") |"
echo "| \`scripts/test.sh\` | $(measure "$running $tests nodejs npm") |"
