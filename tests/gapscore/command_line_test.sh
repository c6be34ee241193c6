#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real gapscore program the way a user does from a shell with no display, and checks
# its standard output, standard error and exit status byte for byte.
#   command_line_test.sh PROGRAM EXPECTED_REPORT CASE
set -uo pipefail

program="$1"
expected_report="$2"
case_name="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A copy of the program in a folder of its own: the data file would appear beside it.
cp "$program" "$work/gapscore"
program="$work/gapscore"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# No display, and the C locale unless a case says otherwise.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL="${RUN_LOCALE:-C}" \
        "$program" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

# With a display (offscreen): had the windows opened, the program would not end by itself.
run_with_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LC_ALL=C \
        timeout 60 "$program" "$@" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -ne 124 ] || fail "the windows opened for: $*"
}

# Starts the windows with no options, the platform chosen either by the environment or by
# Qt's own option ("environment" or "option"); no display either way.
run_windows_by() {
    if [ "$1" = environment ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LC_ALL=C \
            timeout 60 "$program" >"$work/out" 2>"$work/err"
    else
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C \
            timeout 60 "$program" -platform offscreen >"$work/out" 2>"$work/err"
    fi
    status=$?
}

hint="Try 'gapscore --help' for more information."

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

expect_empty() {
    [ ! -s "$work/$1" ] || { fail "$1 is not empty:"; cat "$work/$1" >&2; }
}

case "$case_name" in
report_worked_example)
    # A data file from an earlier run must stay exactly as it is, and no new one appears.
    printf '1 2 3 4 5 6 7 8 ' >"$work/gapscore.txt"
    run --report 100 15 100 15 0.6 30 80 104
    expect_status 0
    cmp "$work/out" "$expected_report" || { fail "report differs:"; diff "$work/out" "$expected_report" >&2; }
    expect_empty err
    [ "$(cat "$work/gapscore.txt")" = '1 2 3 4 5 6 7 8 ' ] || fail "the data file was touched"
    rm "$work/gapscore.txt"
    run --report 100 15 100 15 0.6 30 80 104
    [ ! -e "$work/gapscore.txt" ] || fail "the data file was written"
    ;;
report_negative_values)
    # Texts that begin with "-" are values, in any of the eight places.
    run --report -5 15 -.5 15 -.5 30 -80 -104
    expect_status 0
    expect_empty err
    grep -qx ' Mean of the control or normative sample on Test X= -5' "$work/out" || fail "field 1"
    grep -qx ' Correlation between Tests X and Y in normative sample= -.5' "$work/out" || fail "field 5"
    grep -qx " Individual's test score on Test Y= -104" "$work/out" || fail "field 8"
    [ "$(wc -l <"$work/out")" -eq 27 ] || fail "not 27 lines"
    ;;
report_refused)
    # The first refused field's message, carriage returns as line breaks; nothing on stdout.
    run --report 100 0 100 15 2 30 80 104
    expect_status 2
    expect_empty out
    printf 'INPUT ERROR\n(  Standard deviation for the normative sample on Test X:  0.000  )\nStandard deviations must have a positive value.\n' >"$work/want"
    cmp "$work/err" "$work/want" || { fail "message differs:"; cat -A "$work/err" >&2; }
    run --report 100 15 100 15 0.6 30 8a 104
    expect_status 2
    expect_empty out
    printf "INPUT ERROR\n(  Individual's test score on Test X:  8a  )\n\nEnter numeric data only.\n" >"$work/want"
    cmp "$work/err" "$work/want" || { fail "message differs:"; cat -A "$work/err" >&2; }
    # Fewer than eight texts: a usage error, same status.
    run --report 100 15 100
    expect_status 2
    expect_empty out
    grep -q 'eight field texts' "$work/err" || fail "no usage message"
    ;;
report_analysis_error)
    # A discrepancy of 200 standard deviations in a sample of 999999: no limits can be found.
    run --report 0 1 0 1 0 999999 200 0
    expect_status 1
    expect_empty out
    grep -q '^The confidence limits cannot be computed for these values: [a-z]' "$work/err" ||
        { fail "not a sentence in words:"; cat "$work/err" >&2; }
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "more than one line on standard error"
    # A sample size beyond the 32-bit degrees of freedom is an error of the analysis too.
    run --report 100 15 100 15 0.6 3000000000 80 104
    expect_status 1
    expect_empty out
    grep -q '^The confidence limits cannot be computed for these values: the sample size' "$work/err" ||
        { fail "not a sentence in words:"; cat "$work/err" >&2; }
    ;;
help)
    run --help
    expect_status 0
    expect_empty err
    for phrase in '--report T1 T2 T3 T4 T5 T6 T7 T8' 'Without options the program opens its windows' \
        'no display' 'is a value, not an option' 'LC_ALL=C' 'Exit status'; do
        grep -qF -- "$phrase" "$work/out" || fail "help lacks '$phrase'"
    done
    # The help up to the batch mode's part, byte for byte as the program has always printed it
    # (the options' columns and line breaks included), its usage line naming the program as
    # it was started and its example naming this build's version.
    sed -e "1s|PROGRAM|$program|" -e "s|\"gapscore_version\":\"VERSION\"|\"gapscore_version\":\"$GAPSCORE_EXPECTED_VERSION\"|" \
        "$(dirname "$expected_report")/help.txt" >"$work/want"
    head -c "$(wc -c <"$work/want")" "$work/out" | cmp -s - "$work/want" ||
        { fail "help differs:"; diff "$work/want" "$work/out" >&2; }
    # Every example of the JSON output, the batch's included, names this build's version.
    grep -o '"gapscore_version":"[^"]*"' "$work/out" >"$work/versions"
    [ -s "$work/versions" ] || fail "help shows no gapscore_version"
    ! grep -v "\"gapscore_version\":\"$GAPSCORE_EXPECTED_VERSION\"" "$work/versions" ||
        fail "help shows another version than $GAPSCORE_EXPECTED_VERSION"
    ;;
links_no_qt)
    # The command line runs without Qt: only the windows' module links it.
    readelf -d "$program" >"$work/out" || fail "readelf cannot read the program"
    grep -q 'NEEDED' "$work/out" || fail "no NEEDED entries read"
    ! grep -i 'NEEDED.*qt' "$work/out" || fail "the program links Qt"
    ;;
version)
    # The name and the project's version (GAPSCORE_EXPECTED_VERSION, from CMake).
    for runner in run run_with_display; do
        "$runner" --version
        expect_status 0
        expect_empty err
        [ "$(head -n 1 "$work/out")" = "gapscore $GAPSCORE_EXPECTED_VERSION" ] ||
            { fail "$runner: version text:"; cat "$work/out" >&2; }
        # The licence, as GNU programs state it.
        grep -qxF 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' \
            "$work/out" || fail "$runner: --version does not state the licence"
    done
    # Qt's own window options are accepted beside it.
    run -platform offscreen --version
    expect_status 0
    [ "$(head -n 1 "$work/out")" = "gapscore $GAPSCORE_EXPECTED_VERSION" ] || fail "with -platform"
    [ ! -e "$work/gapscore.txt" ] || fail "the data file was written"
    ;;
unknown_option | stray_argument)
    # Refused in one line naming the argument, then the hint; status 2; no window.
    if [ "$case_name" = unknown_option ]; then
        table=("--frobnicate|Unknown option 'frobnicate'."
            "-q|Unknown option 'q'."
            "--report 100 15 100 15 0.6 30 80 104 --frobnicate|Unknown option 'frobnicate'."
            "-q --frobnicate -z|Unknown options: q, frobnicate, z."
            "--batch|Missing value after '--batch'."
            "-report|--report needs eight field texts (T1 ... T8); it was given 0"
            "--version=1|Unexpected value after '--version'.")
    else
        table=("foo.csv|unexpected argument 'foo.csv'"
            "--report 100 15 100 15 0.6 30 80 104 104|unexpected argument '104'"
            "-- --help|unexpected argument '--help'")
    fi
    for row in "${table[@]}"; do
        read -r -a arguments <<<"${row%%|*}"
        printf 'gapscore: %s\n%s\n' "${row#*|}" "$hint" >"$work/want"
        for runner in run run_with_display; do
            "$runner" "${arguments[@]}"
            expect_status 2
            expect_empty out
            cmp -s "$work/err" "$work/want" ||
                { fail "$runner ${row%%|*}: message:"; cat "$work/err" >&2; }
        done
    done
    [ ! -e "$work/gapscore.txt" ] || fail "the data file was written"
    ;;
windows_missing)
    # Without a display, and without a platform chosen, the windows are not tried.
    run
    expect_status 1
    expect_empty out
    grep -q "^gapscore: no display found; start it from a desktop session, or without a screen as: xvfb-run -a " "$work/err" ||
        { fail "no display: message:"; cat "$work/err" >&2; }
    # The copy has no windows' module beside it nor in an installed place: with a display, or a
    # platform chosen by the environment or by Qt's option, it says so in one line, and that
    # the command line still works, instead of opening nothing.
    for way in environment option; do
        run_windows_by "$way"
        expect_status 1
        expect_empty out
        grep -q "^gapscore: its windows are missing (.*gapscore-windows.so); the command line works without them: gapscore --help$" "$work/err" ||
            { fail "$way: message:"; cat "$work/err" >&2; }
    done
    [ ! -e "$work/gapscore.txt" ] || fail "the data file was written"
    ;;
windows_stale)
    # A module of another build beside the program (an older copy left in the folder) is
    # refused in one line, status 1, before its entry runs; so is one that names no build,
    # as modules did before the check. With an environment's platform and with Qt's option.
    module_path="$(realpath "$work")/gapscore-windows.so"
    for module in "$GAPSCORE_STALE_MODULE" "$GAPSCORE_UNVERSIONED_MODULE"; do
        cp "$module" "$work/gapscore-windows.so"
        if [ "$module" = "$GAPSCORE_STALE_MODULE" ]; then
            from="gapscore 0.9 (windows interface 1)"
        else
            from="an older gapscore"
        fi
        printf 'gapscore: its windows (%s) are from %s, not from this gapscore %s (windows interface 1); install or copy the program and its windows together\n' \
            "$module_path" "$from" "$GAPSCORE_EXPECTED_VERSION" >"$work/want"
        for way in environment option; do
            run_windows_by "$way"
            expect_status 1
            expect_empty out
            cmp -s "$work/err" "$work/want" ||
                { fail "$(basename "$module") $way: message:"; cat "$work/err" >&2; }
        done
    done
    [ ! -e "$work/gapscore.txt" ] || fail "the data file was written"
    ;;
report_locale_separator)
    # A locale with a decimal comma, built here from the system's locale sources.
    if ! localedef -i de_DE -f UTF-8 "$work/de_DE.UTF-8" >/dev/null 2>&1; then
        echo "SKIP: cannot build the de_DE.UTF-8 locale here (localedef)"
        exit 0
    fi
    LOCPATH="$work" RUN_LOCALE=de_DE.UTF-8 run --report 100 15 100 15 0.6 30 80 104
    expect_status 0
    grep -qx " Individual's score on Test X expressed as z score = -1,333" "$work/out" || fail "z score"
    grep -qx ' One-tailed probability = 0,0445' "$work/out" || fail "probability"
    grep -qx ' 95% upper confidence limits on the percentage = 11,479%' "$work/out" || fail "limit"
    # The field texts stay as typed: input takes only ".".
    grep -qx ' Correlation between Tests X and Y in normative sample= 0.6' "$work/out" || fail "field 5"
    ;;
standard_streams)
    # Closed (>&-, <&-) or full (/dev/full) standard streams: refused in words with status 2,
    # never written into whatever descriptor took the closed one's number.
    raw() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C "$program" "$@"; }
    expect_err() {
        printf '%s\n' "$1" >"$work/want"
        cmp -s "$work/err" "$work/want" || { fail "$2: message:"; cat "$work/err" >&2; }
    }
    report=(--report 100 15 100 15 0.6 30 80 104)
    for arguments in "--help" "--version" "${report[*]}"; do
        read -r -a words <<<"$arguments"
        if [ "${words[0]}" = --report ]; then
            closed='The report could not be written to standard output: it is closed.'
            full='The report could not be written to standard output: No space left on device.'
        else
            closed='gapscore: cannot write to standard output: it is closed'
            full='gapscore: cannot write to standard output: No space left on device'
        fi
        raw "${words[@]}" >&- 2>"$work/err"
        status=$?
        expect_status 2
        expect_err "$closed" "${words[0]} >&-"
        raw "${words[@]}" >/dev/full 2>"$work/err"
        status=$?
        expect_status 2
        expect_err "$full" "${words[0]} >/dev/full"
    done

    printf 'id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\na,100,15,100,15,0.6,30,80,104\n' >"$work/in.csv"
    cp "$work/in.csv" "$work/original.csv"
    raw --batch - <&- >"$work/out" 2>"$work/err"
    status=$?
    expect_status 2
    expect_empty out
    expect_err 'gapscore --batch: standard input is closed: give a CSV file, or pipe one in' '<&-'
    raw --batch "$work/in.csv" >&- 2>"$work/err"
    status=$?
    expect_status 2
    expect_err 'gapscore --batch: cannot write the results: standard output is closed (give --output OUT.csv, or redirect standard output to a file)' '>&-'
    raw --batch "$work/in.csv" >/dev/full 2>"$work/err"
    status=$?
    expect_status 2
    expect_err 'gapscore --batch: cannot write the results to standard output: No space left on device' '>/dev/full'
    # Appending the results to the input would read them back as rows.
    raw --batch "$work/in.csv" >>"$work/in.csv" 2>"$work/err"
    status=$?
    expect_status 2
    expect_err "gapscore --batch: cannot write the results: standard output is the input file '$work/in.csv' itself (give --output with another name)" '>>input'
    cmp -s "$work/in.csv" "$work/original.csv" || fail "the input was changed"
    # Standard error closed: the results are still written, and the status tells the outcome.
    raw --batch "$work/in.csv" >"$work/out" 2>&-
    status=$?
    expect_status 0
    grep -q '^a,100,15,100,15,0.6,30,80,104,-1.33' "$work/out" || { fail "2>&-: results:"; cat "$work/out" >&2; }
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $case_name"
