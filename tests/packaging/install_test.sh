#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build with `cmake --install` into a folder of its own (DESTDIR, prefix /usr), as
# a package build does, and checks one aspect of what lands there.
#   install_test.sh BUILD_DIR EXPECTED_TREE CASE LIBDIR
# (LIBDIR: the library folder under the prefix, which EXPECTED_TREE writes as @LIBDIR@)
# CASE: install_tree (the file list, the installed program runs), desktop_entry
# (desktop-file-validate), metainfo (appstreamcli validate), man_page (groff, lexgrog),
# module_beside (a module beside the installed program is not loaded).
set -uo pipefail

build="$1"
expected_tree="$2"
case_name="$3"
libdir="$4"
id=io.github.gapscore.Gapscore

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi
desktop="$root/usr/share/applications/$id.desktop"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"

# The value of KEY in the desktop entry.
desktop_key() { sed -n "s/^$1=//p" "$desktop"; }

# Width and height of a PNG, from its IHDR chunk (bytes 16 to 23, big-endian).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3*256+$4, $7*256+$8 }'; }

case "$case_name" in
install_tree)
    (cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/tree"
    sed "s|@LIBDIR@|$libdir|" "$expected_tree" >"$work/expected_tree"
    diff "$work/expected_tree" "$work/tree" >&2 ||
        fail "the installed files differ (< expected, > installed)"
    [ -x "$root/usr/bin/gapscore" ] || fail "the program is not executable"
    # The installed program runs from its place.
    version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/gapscore" --version | head -n 1)"
    [ "$version" = "gapscore $GAPSCORE_EXPECTED_VERSION" ] || fail "--version printed '$version'"
    # It finds its windows' module where it was installed: the windows open and stay open
    # until the time limit ends them (status 124), without a word about the module.
    mkdir -m 700 "$work/home"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$work/home" \
        XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
        XDG_RUNTIME_DIR="$work/home" timeout 3 "$root/usr/bin/gapscore" 2>"$work/windows.err"
    status=$?
    [ "$status" -eq 124 ] || { fail "the installed program's windows ended with status $status:"
        cat "$work/windows.err" >&2; }
    ! grep -q "^gapscore:" "$work/windows.err" ||
        { fail "the windows' module:"; cat "$work/windows.err" >&2; }
    # Each PNG is the size its folder names; the icon theme skips one that is not.
    for png in "$root"/usr/share/icons/hicolor/*x*/apps/$id.png; do
        folder="$(basename "$(dirname "$(dirname "$png")")")"
        [ "$(png_size "$png")" = "$folder" ] || fail "$png is $(png_size "$png")"
    done
    ;;
module_beside)
    # A module put beside the installed program (which only someone who may write to its
    # folder can do) is never loaded, so none of its code runs: the windows come from the
    # library folder. Without the installed module, the program says where it looked.
    cp "$GAPSCORE_LOAD_TIME_MODULE" "$root/usr/bin/gapscore-windows.so"
    mkdir -m 700 "$work/home"
    windows() {
        env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$work/home" \
            XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
            XDG_RUNTIME_DIR="$work/home" timeout 3 "$root/usr/bin/gapscore" 2>"$work/windows.err"
        status=$?
    }
    windows
    [ "$status" -eq 124 ] || { fail "the windows ended with status $status:"
        cat "$work/windows.err" >&2; }
    ! grep -q -e "constructor ran" -e "^gapscore:" "$work/windows.err" ||
        { fail "with a module beside the program:"; cat "$work/windows.err" >&2; }
    rm "$root/usr/$libdir/gapscore/gapscore-windows.so"
    windows
    printf 'gapscore: its windows are missing (%s); the command line works without them: gapscore --help\n' \
        "$root/usr/bin/../$libdir/gapscore/gapscore-windows.so" >"$work/want"
    [ "$status" -eq 1 ] || fail "without the installed module: status $status"
    cmp -s "$work/windows.err" "$work/want" ||
        { fail "without the installed module:"; cat "$work/windows.err" >&2; }
    ;;
desktop_entry)
    desktop-file-validate "$desktop" >"$work/validate" 2>&1 || fail "desktop-file-validate failed"
    [ ! -s "$work/validate" ] || { fail "desktop-file-validate says:"; cat "$work/validate" >&2; }
    # The menu entry starts the installed program and shows the installed icon.
    exec_program="$(desktop_key Exec | cut -d' ' -f1)"
    [ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not in /usr/bin"
    [ "$(desktop_key Icon)" = "$id" ] || fail "Icon= is not $id"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$(desktop_key Icon).svg" ] ||
        fail "no scalable icon for Icon="
    [ "$(desktop_key Terminal)" = false ] || fail "Terminal= is not false"
    ;;
metainfo)
    appstreamcli validate --pedantic --no-net "$metainfo" >"$work/validate" 2>&1 ||
        { fail "appstreamcli validate failed:"; cat "$work/validate" >&2; }
    grep -q "<id>$id</id>" "$metainfo" || fail "the component id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" &&
        [ -f "$desktop" ] || fail "the launchable is not the installed desktop entry"
    grep -q "<release version=\"$GAPSCORE_EXPECTED_VERSION\"" "$metainfo" ||
        fail "no release entry for version $GAPSCORE_EXPECTED_VERSION"
    # What app stores ask for beyond the validator: a short summary, the licence, the
    # developer, links, and screenshots whose files are in the source tree at the size stated.
    summary="$(sed -n 's|.*<summary>\(.*\)</summary>.*|\1|p' "$metainfo")"
    [ "${#summary}" -le 35 ] || fail "the summary has ${#summary} characters (at most 35)"
    for element in '<project_license>GPL-3.0-or-later</project_license>' '<developer id=' \
        '<url type="bugtracker">' '<url type="vcs-browser">' '<content_rating type="oars-1.1"'; do
        grep -qF "$element" "$metainfo" || fail "the metainfo lacks $element"
    done
    source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
    shots=0
    while read -r width height path; do
        shots=$((shots + 1))
        [ -f "$source_dir/$path" ] || { fail "no screenshot $path in the source tree"; continue; }
        [ "$(png_size "$source_dir/$path")" = "${width}x$height" ] ||
            fail "$path is $(png_size "$source_dir/$path"), the metainfo says ${width}x$height"
    done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">https://raw.githubusercontent.com/gapscore/gapscore/main/\(.*\)</image>.*|\1 \2 \3|p' "$metainfo")
    [ "$shots" -ge 2 ] || fail "the metainfo shows $shots screenshots (both windows expected)"
    ;;
man_page)
    page="$root/usr/share/man/man1/gapscore.1.gz"
    zcat "$page" >"$work/gapscore.1" || fail "the manual page is not gzip"
    groff -man -ww -z "$work/gapscore.1" >"$work/groff" 2>&1
    [ ! -s "$work/groff" ] || { fail "groff warns:"; cat "$work/groff" >&2; }
    grep -q "^\.TH GAPSCORE 1 .* \"gapscore $GAPSCORE_EXPECTED_VERSION\"" "$work/gapscore.1" ||
        fail "the manual page's header does not name version $GAPSCORE_EXPECTED_VERSION"
    # The NAME line as man -k and whatis read it.
    lexgrog "$page" | grep -q ': "gapscore - ' || fail "lexgrog finds no NAME line"
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/\x08.//g' >"$work/text"
    for phrase in '--report T1 T2 T3 T4 T5 T6 T7 T8' '--batch INPUT.csv' '--version' 'WINDOWS' \
        'EXIT STATUS' 'gapscore.txt' '~/.local/share/gapscore/gapscore.txt' 'beside' '--excel' \
        '--decimal-comma' '--format text|csv|json' 'JSON Lines' 'carried through' 'sep=X' \
        'gapscore-windows.so' 'GPL version 3 or later'; do
        grep -qF -- "$phrase" "$work/text" || fail "the manual page lacks '$phrase'"
    done
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $case_name"
