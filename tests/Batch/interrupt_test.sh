#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A batch ended from outside while it writes its results: the real program on a real table of
# 200,000 rows, replacing an earlier out.csv, ended by a signal once its temporary file holds
# rows. Nothing of the partial table may stay behind, and the earlier file stays as it was.
#   interrupt_test.sh PROGRAM CASE
# CASE: INT, TERM, HUP or PIPE (the process ends as that signal ends it, its temporary file
# removed); KILL (SIGKILL cannot be caught: the temporary file stays, and the next run with the
# same output name removes it, but not one that a running batch holds, nor the user's own
# files); HUP_IGNORED (a hang-up ignored by the caller, as under nohup, stays ignored).
set -uo pipefail

program="$(realpath "$1")"
case_name="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

awk 'BEGIN {
    print "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y"
    for (i = 1; i <= 200000; i++)
        printf "Patient %d,100,15,100,15,0.6,30,%d,%d\n", i, 60 + i % 50, 110 - i % 40
}' >big.csv
printf 'id,score_x,score_y\nA,80,104\n' >small.csv
earlier='the results of an earlier run'
printf '%s\n' "$earlier" >out.csv

# The names in the folder besides the tables, one a line.
others() { ls -A | grep -v -x -e big.csv -e small.csv -e out.csv -e err -e want; }

# Starts the batch of big.csv into out.csv (the signals at their default actions, whatever
# this shell was given, unless a case says otherwise) and waits until its temporary file
# holds rows.
start_batch() {
    env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C "$@" --batch big.csv --output out.csv 2>err &
    batch=$!
    for _ in $(seq 600); do
        [ -n "$(find . -maxdepth 1 -name '.out.csv.gapscore.??????' -size +0)" ] && return 0
        kill -0 "$batch" 2>/dev/null || break
        sleep 0.05
    done
    fail "no temporary file with rows appeared"
    return 1
}

case "$case_name" in
INT | TERM | HUP | PIPE)
    start_batch env --default-signal "$program" || exit 1
    kill -s "$case_name" "$batch"
    wait "$batch" 2>/dev/null
    status=$?
    want=$((128 + $(kill -l "$case_name")))
    [ "$status" -eq "$want" ] || fail "exit status $status, expected $want (ended by SIG$case_name)"
    [ -z "$(others)" ] || fail "left behind: $(others | tr '\n' ' ')"
    [ "$(cat out.csv)" = "$earlier" ] || fail "the earlier out.csv changed"
    [ ! -s err ] || { fail "messages:"; cat err >&2; }
    ;;
KILL)
    start_batch env --default-signal "$program" || exit 1
    kill -s KILL "$batch"
    wait "$batch" 2>/dev/null
    stale="$(find . -maxdepth 1 -name '.out.csv.gapscore.??????' -printf '%f\n')"
    [ -n "$stale" ] || fail "SIGKILL left no temporary file (the case tests nothing)"
    [ "$(cat out.csv)" = "$earlier" ] || fail "the earlier out.csv changed"
    # Kept: a temporary file that a running batch holds locked (as each run holds its own), the
    # user's own files of other names.
    printf 'rows\n' >.out.csv.gapscore.Held42
    exec 9>>.out.csv.gapscore.Held42
    flock -x 9 || fail "cannot lock .out.csv.gapscore.Held42"
    printf 'mine\n' >.out.csv.backup1
    printf 'mine\n' >.out.csv.gapscore.toolong7
    printf 'mine\n' >.other.csv.gapscore.Ab12Cd
    env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C "$program" --batch small.csv \
        --controls 100,15,100,15,0.6,30 --output out.csv 2>err
    status=$?
    [ "$status" -eq 0 ] || fail "the next run: exit status $status"
    printf "gapscore --batch: removed '%s' beside 'out.csv': the partial table of an earlier run that did not finish\n" \
        "$stale" >want
    cmp -s err want || { fail "the next run's messages:"; cat err >&2; }
    printf '%s\n' .other.csv.gapscore.Ab12Cd .out.csv.backup1 .out.csv.gapscore.Held42 \
        .out.csv.gapscore.toolong7 >want
    others | LC_ALL=C sort | cmp -s - want || fail "left: $(others | tr '\n' ' ')"
    grep -q '^A,80,104,' out.csv || fail "the next run did not write out.csv"
    ;;
HUP_IGNORED)
    start_batch env --ignore-signal=HUP "$program" || exit 1
    kill -s HUP "$batch"
    sleep 0.5
    kill -0 "$batch" 2>/dev/null || fail "an ignored SIGHUP ended the batch"
    kill -s TERM "$batch"
    wait "$batch"
    [ -z "$(others)" ] || fail "left behind: $(others | tr '\n' ' ')"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $case_name"
