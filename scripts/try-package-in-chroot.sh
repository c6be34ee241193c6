#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a gapscore Debian package on a clean Debian 12 root, the way a user installs a
# downloaded package, runs it there (the program, its manual page through man and whatis)
# and removes it again, leaving the same packages in the same versions as before:
#
#   scripts/try-package-in-chroot.sh [build-package/gapscore_<version>_<arch>.deb]
#
# The clean root is a minimal debootstrap of bookworm, made once and kept as a tarball
# (GAPSCORE_CHROOT_CACHE, by default /var/cache/gapscore/bookworm-minbase.tar.gz) so that
# later runs start in seconds from the same clean state. Needs root, debootstrap and network
# access to the Debian mirror (GAPSCORE_MIRROR). Not run by ctest: it takes minutes.
#   scripts/try-package-in-chroot.sh --prepare   only makes the cached clean root.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${GAPSCORE_CHROOT_CACHE:-/var/cache/gapscore/bookworm-minbase.tar.gz}"
mirror="${GAPSCORE_MIRROR:-http://deb.debian.org/debian}"

say() { printf '\n== %s\n' "$*"; }

[ "$(id -u)" -eq 0 ] || { echo "try-package-in-chroot: run as root (chroot, mount)" >&2; exit 1; }

prepare_only=false
package=""
case "${1:-}" in
--prepare) prepare_only=true ;;
"") package="$(ls "$root_dir"/build-package/gapscore_*.deb 2>/dev/null | tail -n 1 || true)" ;;
*) package="$1" ;;
esac
if ! $prepare_only; then
    [ -n "$package" ] && [ -f "$package" ] ||
        { echo "try-package-in-chroot: no package; make one with scripts/package.sh" >&2; exit 1; }
    package="$(cd "$(dirname "$package")" && pwd)/$(basename "$package")"
fi

# The clean root, made once.
if [ ! -f "$cache" ]; then
    command -v debootstrap >/dev/null ||
        { echo "try-package-in-chroot: apt-get install debootstrap" >&2; exit 1; }
    say "Making a clean Debian 12 root with debootstrap (a few minutes, once)"
    fresh="$(mktemp -d /var/tmp/gapscore-debootstrap.XXXXXX)"
    # A root directory as on an installed system: mktemp makes it 0700, and then nothing in it
    # runs as another user (apt's downloads, man-db's indexer).
    chmod 755 "$fresh"
    debootstrap --variant=minbase bookworm "$fresh" "$mirror"
    # The security and update suites too, as on an installed system.
    cat >"$fresh/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
    chroot "$fresh" apt-get clean
    mkdir -p "$(dirname "$cache")"
    tar -C "$fresh" -czf "$cache.part" .
    mv "$cache.part" "$cache"
    rm -rf "$fresh"
fi
$prepare_only && { echo "clean root ready: $cache"; exit 0; }

target="$(mktemp -d /var/tmp/gapscore-chroot.XXXXXX)"
cleanup() {
    umount "$target/proc" 2>/dev/null || true
    rm -rf "$target"
}
trap cleanup EXIT

say "Clean Debian 12 root from $cache"
tar -C "$target" -xzf "$cache"
chmod 755 "$target" # a tarball of an older cache may carry mktemp's 0700
mount -t proc proc "$target/proc"
cp /etc/resolv.conf "$target/etc/resolv.conf"
cp "$package" "$target/tmp/"
deb="/tmp/$(basename "$package")"
in_root() { chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
# The manual page reader a desktop system has; it is part of the state before the install.
# Up to date first, as an installed system is kept: otherwise the install may upgrade a base
# package that a dependency needs newer (libpcre2-8-0 for Qt's libpcre2-16-0), which the
# removal rightly leaves, and the before/after comparison of versions would show it.
in_root apt-get update -q
in_root apt-get upgrade -y -q
in_root apt-get install -y -q --no-install-recommends man-db
in_root dpkg-query -W -f='${binary:Package} ${Version}\n' >"$target/tmp/before.txt"
echo "$(wc -l <"$target/tmp/before.txt") packages installed before"

say "Package: $(basename "$package")"
dpkg-deb --field "$package" Package Version Architecture Depends

say "apt-get install ./$(basename "$package")"
in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$package")"

say "gapscore --version"
in_root gapscore --version

say "gapscore --report 100 15 100 15 0.6 30 80 104"
in_root gapscore --report 100 15 100 15 0.6 30 80 104

say "man gapscore (the start of the rendered page) and whatis gapscore"
in_root env MANWIDTH=80 man gapscore 2>"$target/tmp/man.err" | head -n 12
[ ! -s "$target/tmp/man.err" ] || { cat "$target/tmp/man.err"; echo "man complains"; exit 1; }
in_root env MANWIDTH=80 man gapscore | grep -q 'EXIT STATUS' || { echo "man gapscore is empty"; exit 1; }
in_root whatis gapscore || { echo "whatis gapscore finds nothing (man-db's index)"; exit 1; }

say "Files of the package"
in_root dpkg -L gapscore | tee "$target/tmp/files.txt"

say "The desktop menu entry's command starts the windows (offscreen, stopped after 5 s)"
command="$(sed -n 's/^Exec=//p' "$target/usr/share/applications/io.github.gapscore.Gapscore.desktop")"
echo "Exec=$command"
status=0
in_root env QT_QPA_PLATFORM=offscreen timeout 5 $command || status=$?
echo "exit status $status (124: still running when stopped)"
[ "$status" -eq 124 ]

say "An unknown option (exit status 2 expected)"
status=0
in_root gapscore --frobnicate || status=$?
echo "exit status $status"
[ "$status" -eq 2 ]

say "apt-get purge gapscore, then autoremove its dependencies"
in_root apt-get purge -y -q gapscore
in_root apt-get autoremove --purge -y -q
in_root dpkg-query -W -f='${binary:Package} ${Version}\n' >"$target/tmp/after.txt"

say "Checks after removal"
problems=0
if in_root dpkg-query -W gapscore >/dev/null 2>&1; then
    echo "gapscore is still known to dpkg"; problems=1
fi
while read -r path; do
    if [ -e "$target$path" ] && [ ! -d "$target$path" ]; then echo "left behind: $path"; problems=1; fi
done <"$target/tmp/files.txt"
if ! diff "$target/tmp/before.txt" "$target/tmp/after.txt"; then
    echo "the installed packages or their versions differ from before the install"; problems=1
else
    echo "the same $(wc -l <"$target/tmp/after.txt") packages in the same versions as before the install; nothing of gapscore left"
fi
[ "$problems" -eq 0 ] || { echo "FAILED"; exit 1; }
say "OK: installed, ran and removed cleanly"
