#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The batch's CSV dialects, end to end through the built program.

Each dialect (delimiter, decimal mark, byte-order mark, Excel's "sep=" line, a stray quote) is
written as a spreadsheet would write it, run through `gapscore --batch`, and the output is
checked to come back in the same dialect and to be read by pandas with that dialect's
settings as numbers (float columns), not as text. The values are checked against reference
values computed here from the formulas (z scores, the t statistic of the discrepancy) and
scipy's Student t distribution; the limits, which need the non-central t search, are checked
to be the same in every dialect.

Then `--report ... --format json` and `--format csv` and `--batch ... --format json` are
parsed with Python's json and csv modules and must hold the same values as the batch row.

usage: csv_dialects_test.py PATH/TO/gapscore [--print-table]
"""
import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile

import pandas
from scipy import stats

PROGRAM = sys.argv[1]
PRINT_TABLE = "--print-table" in sys.argv[2:]

# mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y: the worked example, and one with
# fractional scores.
PATIENTS = [
    ("Case 12", ["100", "15", "100", "15", "0.6", "30", "80", "104"]),
    ("O\"Brien", ["50", "10", "20", "5", "0.35", "45", "61.5", "17.25"]),
]
COLUMNS = ["mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x", "score_y"]
RESULTS = ["z_x", "z_y", "t", "p_one_tailed", "p_two_tailed", "percent_more_extreme",
           "lower_95", "upper_95"]

# name, delimiter, decimal mark, byte-order mark, sep= line, stray quote kept unquoted
DIALECTS = [
    ("comma / point", ",", ".", False, False, False),
    ("semicolon / comma (BOM)", ";", ",", True, False, False),
    ("semicolon / point", ";", ".", False, False, False),
    ("tab / point", "\t", ".", False, False, False),
    ("tab / comma", "\t", ",", False, False, False),
    ("sep=; line / comma", ";", ",", False, True, False),
    ("sep=, line / point", ",", ".", False, True, False),
    ("stray quote / point", ",", ".", False, False, True),
]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def reference(values):
    """z scores, t, p (one- and two-tailed) and the percentage from the formulas and scipy."""
    mx, sx, my, sy, r, n, x, y = (float(v) for v in values)
    zx, zy = (x - mx) / sx, (y - my) / sy
    # The report gives t a sign of its own; its size is the reference.
    t = abs(zx - zy) / math.sqrt((2 - 2 * r) * (n + 1) / n)
    p_one = stats.t.sf(abs(t), n - 1)
    return {"z_x": zx, "z_y": zy, "t": t, "p_one_tailed": p_one, "p_two_tailed": 2 * p_one,
            "percent_more_extreme": 100 * p_one}


# The z scores and t to rounding; the probabilities come from the worksheet's own Student t
# series in double precision, whose error is absolute (about 1e-10), the percentage 100 times.
TOLERANCE = {"z_x": 1e-12, "z_y": 1e-12, "t": 1e-12, "p_one_tailed": 1e-8, "p_two_tailed": 1e-8,
             "percent_more_extreme": 1e-6}


def close(column, a, b):
    return abs(a - b) <= TOLERANCE[column] * max(1.0, abs(b))


def input_text(delimiter, mark, bom, sep_line, stray_quote):
    def cell(text):
        if stray_quote:
            return text  # written as it is: a quote inside an unquoted cell
        if any(c in text for c in (delimiter, '"', "\n")):
            return '"' + text.replace('"', '""') + '"'
        return text
    lines = []
    if sep_line:
        lines.append("sep=" + delimiter)
    lines.append(delimiter.join(["id"] + COLUMNS))
    for name, values in PATIENTS:
        lines.append(delimiter.join([cell(name)] + [v.replace(".", mark) for v in values]))
    text = "\r\n".join(lines) + "\r\n"
    return ("\ufeff" if bom else "") + text


def run(arguments, stdin=None):
    completed = subprocess.run([PROGRAM] + arguments, input=stdin, capture_output=True,
                               env=dict(os.environ, LC_ALL="C.UTF-8"))
    return completed.returncode, completed.stdout, completed.stderr.decode("utf-8", "replace")


table = []
limits_seen = {}
with tempfile.TemporaryDirectory() as folder:
    for name, delimiter, mark, bom, sep_line, stray_quote in DIALECTS:
        path = os.path.join(folder, "in.csv")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(input_text(delimiter, mark, bom, sep_line, stray_quote))
        status, out, err = run(["--batch", path])
        if status != 0:
            fail(f"{name}: exit status {status}: {err}")
            continue
        text = out.decode("utf-8")
        # The same dialect back: byte-order mark, sep= line, delimiter, decimal mark.
        if text.startswith("\ufeff") != bom:
            fail(f"{name}: byte-order mark {'missing' if bom else 'added'}")
        body = text.lstrip("\ufeff")
        if body.startswith("sep=") != sep_line or (sep_line and
                                                    not body.startswith("sep=" + delimiter + "\r\n")):
            fail(f"{name}: the sep= line is not written back as read: {body[:12]!r}")
        header_line = body.split("\r\n")[1 if sep_line else 0]
        if header_line.split(delimiter)[-9:-1] != RESULTS:
            fail(f"{name}: the header is not split by {delimiter!r}: {header_line!r}")
        frame = pandas.read_csv(io.BytesIO(out), sep=delimiter, decimal=mark,
                                encoding="utf-8-sig", skiprows=1 if sep_line else 0,
                                float_precision="round_trip")
        numeric = [c for c in COLUMNS + RESULTS if frame[c].dtype.kind != "f" and
                   frame[c].dtype.kind != "i"]
        if numeric:
            fail(f"{name}: pandas reads {numeric} as text")
        for row, (patient, values) in enumerate(PATIENTS):
            if str(frame["id"][row]) != patient:
                fail(f"{name}: id {frame['id'][row]!r} instead of {patient!r}")
            expected = reference(values)
            for column, value in expected.items():
                got = float(frame[column][row])
                if numeric or not close(column, abs(got) if column == "t" else got, value):
                    fail(f"{name}: row {row + 2} {column} = {frame[column][row]!r}, "
                         f"reference {value!r}")
            limits = tuple(float(frame[c][row]) for c in ("lower_95", "upper_95"))
            if limits_seen.setdefault(row, limits) != limits:
                fail(f"{name}: limits {limits} differ from {limits_seen[row]}")
        table.append((name, repr(delimiter), mark, "yes" if bom else "no",
                      "yes" if sep_line else "no",
                      "numbers" if not numeric else "TEXT: " + ",".join(numeric),
                      f"{frame['z_x'][0]!r} {frame['lower_95'][0]!r}"))

    # --report --format json and csv, --batch --format json: the batch row's values.
    path = os.path.join(folder, "in.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(input_text(",", ".", False, False, False))
    status, out, err = run(["--batch", path])
    batch_rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))
    status, out, err = run(["--batch", path, "--format", "json"])
    lines = out.decode("utf-8").splitlines()
    if status != 0 or len(lines) != len(PATIENTS):
        fail(f"--batch --format json: status {status}, {len(lines)} lines: {err}")
    for line, batch_row, (patient, values) in zip(lines, batch_rows, PATIENTS):
        record = json.loads(line)
        if record["inputs"] != dict(zip(["id"] + COLUMNS, [patient] + values)):
            fail(f"--batch json inputs: {record['inputs']}")
        for column in RESULTS:
            if record[column] != float(batch_row[column]):
                fail(f"--batch json {column}: {record[column]!r} != {batch_row[column]}")
        status, out, err = run(["--report"] + values + ["--format", "json"])
        report = json.loads(out)
        if status != 0 or report["inputs"] != dict(zip(COLUMNS, values)):
            fail(f"--report json: status {status}, {out!r} {err}")
        status, version, _ = run(["--version"])
        if report["gapscore_version"] != version.decode().split()[1]:
            fail(f"--report json version {report['gapscore_version']}")
        status, out, err = run(["--report"] + values + ["--format", "csv"])
        csv_row = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))[0]
        for column in RESULTS:
            if report[column] != float(batch_row[column]) or csv_row[column] != batch_row[column]:
                fail(f"--report {column}: json {report[column]!r}, csv {csv_row[column]}, "
                     f"batch {batch_row[column]}")
        if report["error"] != "" or record["error"] != "":
            fail("an error without cause")
    # A refused text: nothing on standard output, status 2, one line on standard error.
    status, out, err = run(["--report", "100", "15", "100", "15", "0.6", "30", "80", "1x4",
                            "--format", "json"])
    if status != 2 or out != b"" or err.count("\n") != 1:
        fail(f"--report json of a refused text: status {status}, {out!r}, {err!r}")

if PRINT_TABLE:
    print("| dialect | delimiter | decimal | BOM | sep= | pandas reads | z_x, lower_95 (row 2) |")
    print("|---|---|---|---|---|---|---|")
    for row in table:
        print("| " + " | ".join(row) + " |")
    print()
if failures:
    sys.exit(1)
print(f"{len(table)} dialects read and written back; json and csv agree with the batch")
